// The comparison in the window, below the partition list: a line naming the
// other file with the totals, the list of differences (header fields,
// partitions only in the other file or only in this one, changed and moved
// partitions) and a button that leaves the comparison. A double click (or
// Enter) on a partition of this table selects its row; Escape leaves.
#pragma once

#include <QFrame>
#include <cstddef>
#include <vector>

#include "core/pit_records.h"

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class RowComparison;

class ComparisonPanel : public QFrame {
    Q_OBJECT
public:
    // Differences listed one by one; more are counted in a last line.
    static constexpr std::size_t kMaxListed = 500;

    explicit ComparisonPanel(QWidget* parent = nullptr);

    // Shows the comparison of `shown` (the window's table) with the file
    // named `other_name`.
    void ShowComparison(const RowComparison& comparison, const PitTable& shown,
                        const QString& other_name);

    QLabel* Summary() const { return m_summary; }
    QTreeWidget* List() const { return m_list; }
    QPushButton* LeaveButton() const { return m_leave; }

    // Laid out with six lines of differences.
    QSize sizeHint() const override;

signals:
    // Rows of the window's table to select.
    void RowsChosen(const std::vector<std::size_t>& rows);
    void LeaveRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Choose(QTreeWidgetItem* item);

    QLabel* m_summary = nullptr;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_leave = nullptr;
    int m_listLaidOutHeight = 0;
};
