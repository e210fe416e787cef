// The layout check in the window, below the partition list: a line with the
// totals ("2 errors, 1 warning, 3 notes") that opens the list of findings,
// where a double click (or Enter) selects the rows a finding concerns.
#pragma once

#include <QDialog>
#include <QToolButton>
#include <memory>
#include <vector>

#include "layout/row_findings.h"

class QTreeWidget;
class QTreeWidgetItem;

// The list of findings: severity, code, rows and message, in report order.
class FindingsListDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindingsListDialog(QWidget* parent = nullptr);

    void SetFindings(std::shared_ptr<const RowFindings> findings);
    QTreeWidget* List() const { return m_list; }

signals:
    // The rows of the finding that was double-clicked or chosen with Enter.
    void RowsChosen(const std::vector<std::size_t>& rows);

private:
    void Choose(QTreeWidgetItem* item);

    QTreeWidget* m_list = nullptr;
    std::shared_ptr<const RowFindings> m_findings;
};

// The totals line. Clicking it shows the list of findings.
class FindingsPanel : public QToolButton {
    Q_OBJECT
public:
    explicit FindingsPanel(QWidget* parent = nullptr);

    // The findings of the last check; null when there is no table to check.
    void SetFindings(std::shared_ptr<const RowFindings> findings);
    // Shows the list of findings (made on first use) and brings it to the front.
    void ShowList();
    FindingsListDialog* ListDialog() const { return m_dialog; }

signals:
    void RowsChosen(const std::vector<std::size_t>& rows);

private:
    std::shared_ptr<const RowFindings> m_findings;
    FindingsListDialog* m_dialog = nullptr;
};
