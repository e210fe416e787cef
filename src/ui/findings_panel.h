// The layout check in the window, below the partition list: a line with the
// totals ("2 errors, 1 warning, 3 notes") that opens the list of findings,
// where a double click (or Enter) selects the rows a finding concerns, and
// the commands given for a kind of finding ("Grow to fit" for an image too
// large) act on the finding chosen.
#pragma once

#include <QDialog>
#include <QString>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

#include "layout/row_findings.h"

class QHBoxLayout;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// A command of the list of findings for the findings of one code.
struct FindingCommand {
    FindingCode code;
    QString text;  // its button's and menu entry's caption
    std::function<void(const Finding&)> run;
};

// The list of findings: severity, code, rows and message, in report order.
class FindingsListDialog : public QDialog {
    Q_OBJECT
public:
    explicit FindingsListDialog(QWidget* parent = nullptr);

    void SetFindings(std::shared_ptr<const RowFindings> findings);
    QTreeWidget* List() const { return m_list; }
    // Adds a button under the list (and an entry of its context menu),
    // enabled while the current finding has the command's code.
    void AddCommand(const FindingCommand& command);
    // The buttons of the commands, in the order added.
    const std::vector<QPushButton*>& CommandButtons() const { return m_buttons; }

signals:
    // The rows of the finding that was double-clicked or chosen with Enter.
    void RowsChosen(const std::vector<std::size_t>& rows);

private:
    void Choose(QTreeWidgetItem* item);
    // The finding of the current item, if any.
    const Finding* Current() const;
    void UpdateButtons();
    void OpenMenu(const QPoint& position);

    QTreeWidget* m_list = nullptr;
    std::shared_ptr<const RowFindings> m_findings;
    std::vector<FindingCommand> m_commands;
    std::vector<QPushButton*> m_buttons;
    QHBoxLayout* m_buttonRow = nullptr;
};

// The totals line. Clicking it shows the list of findings.
class FindingsPanel : public QToolButton {
    Q_OBJECT
public:
    explicit FindingsPanel(QWidget* parent = nullptr);

    // The findings of the last check; null when there is no table to check.
    void SetFindings(std::shared_ptr<const RowFindings> findings);
    // No findings, and `note` in their place: "Checking the layout...".
    void ShowNote(const QString& note);
    // Shows the list of findings (made on first use) and brings it to the front.
    void ShowList();
    FindingsListDialog* ListDialog() const { return m_dialog; }
    // A command of the list of findings (see FindingsListDialog::AddCommand).
    void AddFindingCommand(const FindingCommand& command);

signals:
    void RowsChosen(const std::vector<std::size_t>& rows);

private:
    std::shared_ptr<const RowFindings> m_findings;
    std::vector<FindingCommand> m_commands;
    FindingsListDialog* m_dialog = nullptr;
};
