// The status bar at the foot of the main window: the file shown (or that no
// file is), its number of partitions, and the layout check's totals. It
// follows the document and the findings of every check.
#pragma once

#include <memory>

#include "window_part.h"

class PitDocument;
class QLabel;
class QStatusBar;
class QWidget;
class RowFindings;

class StatusLinePart : public WindowPart {
    Q_OBJECT
public:
    // `window` is the parent of the bar.
    StatusLinePart(PitDocument& document, QWidget* window);

    QStatusBar* Bar() const { return m_bar; }
    QLabel* FileLabel() const { return m_file; }
    QLabel* CountLabel() const { return m_count; }
    QLabel* TotalsLabel() const { return m_totals; }

    // The totals of the last check (null: nothing checked).
    void SetFindings(std::shared_ptr<const RowFindings> findings);

private:
    void ShowDocument();

    PitDocument& m_document;
    QStatusBar* m_bar = nullptr;
    QLabel* m_file = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_totals = nullptr;
};
