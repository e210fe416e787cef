/*
 * Shows the totals of a check on a tool button and its findings in a dialog made on the first
 * click. The button keeps the current findings and the commands, so that the late dialog can be
 * given both; from then on each change is passed straight on to it. Both hold the same report
 * through a shared const pointer, and a list item stores its finding's index into it. A chosen
 * item travels back as a signal with its rows, while a command button runs its callback on the
 * current finding when the codes match.
 */
#include "findings_panel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "finding_marks.h"

namespace {

enum ListColumn { kSeverityColumn, kCodeColumn, kRowsColumn, kMessageColumn, kColumnCount };

// Rows named in the list's rows column; the finding keeps them all.
constexpr std::size_t kMaxShownRows = 10;

// The finding's index in the report, kept on its item.
constexpr int kFindingIndexRole = Qt::UserRole;

// Twelve rows give the first ten numbers, separated by commas, and then "and 2 more"; an empty
// vector gives an empty text.
QString RowsText(const std::vector<std::size_t>& rows) {
    QString text;
    for (std::size_t i = 0; i < rows.size() && i < kMaxShownRows; ++i) {
        if (i > 0) text += QStringLiteral(", ");
        text += QString::number(rows[i]);
    }
    if (rows.size() > kMaxShownRows) {
        text += QStringLiteral(" and %1 more").arg(rows.size() - kMaxShownRows);
    }
    return text;
}

}  // namespace

FindingsListDialog::FindingsListDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Layout check"));
    setObjectName(QStringLiteral("findingsList"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("findingsTree"));
    m_list->setAccessibleName(QStringLiteral("Findings"));
    m_list->setAccessibleDescription(QStringLiteral(
        "The findings of the layout check; Enter or a double click selects their rows"));
    m_list->setColumnCount(kColumnCount);
    m_list->setHeaderLabels({QStringLiteral("Severity"), QStringLiteral("Code"),
                             QStringLiteral("Rows"), QStringLiteral("Message")});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setWordWrap(false);
    m_list->header()->setStretchLastSection(true);
    // A double click and Enter both choose the finding.
    connect(m_list, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { Choose(item); });
    connect(m_list, &QTreeWidget::currentItemChanged, this, [this] { UpdateButtons(); });
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { OpenMenu(position); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->addStretch(1);
    layout->addLayout(m_buttonRow);
    resize(900, 320);
}

// A command and its button get the same index in m_commands and m_buttons, which UpdateButtons()
// relies on to pair them. The click handler keeps the index and not a reference, because a later
// push_back may move the vector's elements.
void FindingsListDialog::AddCommand(const FindingCommand& command) {
    m_commands.push_back(command);
    auto* button = new QPushButton(command.text, this);
    // Push buttons in a dialog are auto-default otherwise, and Enter in the list could then press
    // one besides activating the item.
    button->setAutoDefault(false);
    button->setObjectName(QStringLiteral("findingCommand%1").arg(m_buttons.size()));
    const std::size_t index = m_commands.size() - 1;
    connect(button, &QPushButton::clicked, this, [this, index] {
        const Finding* finding = Current();
        // The command may change the table, which refills this list: the
        // finding is copied first.
        if (finding != nullptr && finding->code == m_commands[index].code) {
            const Finding chosen = *finding;
            m_commands[index].run(chosen);
        }
    });
    m_buttons.push_back(button);
    m_buttonRow->addWidget(button);
    UpdateButtons();
}

// The pointer leads into the report held by m_findings, so it must not be kept past a
// SetFindings() that drops that report. It is null without a current item, without findings, or
// when the stored index is past the end of the report.
const Finding* FindingsListDialog::Current() const {
    const QTreeWidgetItem* item = m_list->currentItem();
    if (item == nullptr || !m_findings) return nullptr;
    const auto index = item->data(kSeverityColumn, kFindingIndexRole).value<std::size_t>();
    return index < m_findings->All().size() ? &m_findings->All()[index] : nullptr;
}

void FindingsListDialog::UpdateButtons() {
    const Finding* finding = Current();
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setEnabled(finding != nullptr && finding->code == m_commands[i].code);
}

// Making the item under the pointer current first runs UpdateButtons() through currentItemChanged,
// so the enabled buttons are the commands that fit this finding. Each entry clicks its button and
// so passes the same code check as a direct click.
void FindingsListDialog::OpenMenu(const QPoint& position) {
    QTreeWidgetItem* item = m_list->itemAt(position);
    if (item == nullptr) return;
    m_list->setCurrentItem(item);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("findingMenu"));
    for (QPushButton* button : m_buttons) {
        if (!button->isEnabled()) continue;
        menu.addAction(button->text(), button, &QPushButton::click);
    }
    if (!menu.isEmpty()) menu.exec(m_list->viewport()->mapToGlobal(position));
}

// The report is replaced before the list is cleared, so a slot that runs meanwhile looks indices
// up in the new report, where Current() checks their bounds. Both ways out call UpdateButtons(),
// which disables the commands when no item is current.
void FindingsListDialog::SetFindings(std::shared_ptr<const RowFindings> findings) {
    m_findings = std::move(findings);
    m_list->clear();
    if (!m_findings) {
        UpdateButtons();
        return;
    }
    QList<QTreeWidgetItem*> items;
    const auto& all = m_findings->All();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Finding& finding = all[i];
        auto* item = new QTreeWidgetItem;
        item->setIcon(kSeverityColumn, SeverityIcon(finding.severity));
        item->setText(kSeverityColumn, QString::fromLatin1(SeverityName(finding.severity)));
        item->setText(kCodeColumn, QString::fromLatin1(FindingCodeName(finding.code)));
        item->setText(kRowsColumn, RowsText(finding.rows));
        const QString message = QString::fromStdU16String(finding.message);
        item->setText(kMessageColumn, message);
        item->setToolTip(kMessageColumn, message);
        item->setData(kSeverityColumn, kFindingIndexRole, QVariant::fromValue(i));
        items.append(item);
    }
    // The items were made without a parent; the tree owns them from here on.
    m_list->addTopLevelItems(items);
    // The message column is left out, as it is last and stretches over the remaining width.
    for (int column = 0; column < kMessageColumn; ++column) m_list->resizeColumnToContents(column);
    UpdateButtons();
}

void FindingsListDialog::Choose(QTreeWidgetItem* item) {
    if (!item || !m_findings) return;
    const auto index = item->data(kSeverityColumn, kFindingIndexRole).value<std::size_t>();
    if (index >= m_findings->All().size()) return;
    const std::vector<std::size_t>& rows = m_findings->All()[index].rows;
    // A finding that names no rows emits nothing, so listeners do not get an empty vector from
    // here.
    if (!rows.empty()) emit RowsChosen(rows);
}

FindingsPanel::FindingsPanel(QWidget* parent) : QToolButton(parent) {
    setObjectName(QStringLiteral("findingsLine"));
    setAccessibleName(QStringLiteral("Layout check"));
    setAccessibleDescription(QStringLiteral("The totals of the layout check; opens its findings"));
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setToolTip(QStringLiteral("Show the findings of the layout check"));
    setEnabled(false);
    connect(this, &QToolButton::clicked, this, &FindingsPanel::ShowList);
}

void FindingsPanel::SetFindings(std::shared_ptr<const RowFindings> findings) {
    m_findings = std::move(findings);
    if (!m_findings) {
        setText(QString());
        setIcon(QIcon());
        setEnabled(false);
    } else {
        const FindingTotals& totals = m_findings->Totals();
        setText(QString::fromStdU16String(FindingTotalsText(totals)));
        // The icon follows the worst severity present: 0 errors, 1 warning and 3 notes show the
        // warning icon. A report with no findings has no icon, but the button stays enabled.
        if (totals.errors > 0) {
            setIcon(SeverityIcon(Severity::Error));
        } else if (totals.warnings > 0) {
            setIcon(SeverityIcon(Severity::Warning));
        } else if (totals.notes > 0) {
            setIcon(SeverityIcon(Severity::Note));
        } else {
            setIcon(QIcon());
        }
        setEnabled(true);
    }
    // A null report is passed on too, and empties the list.
    if (m_dialog) m_dialog->SetFindings(m_findings);
}

void FindingsPanel::ShowNote(const QString& note) {
    // This has to come first, because SetFindings(nullptr) clears the text; it also disables the
    // button, so a note cannot be clicked.
    SetFindings(nullptr);
    setText(note);
}

// The copy kept here lets ShowList() add the command to a dialog not made yet; an existing dialog
// gets it at once.
void FindingsPanel::AddFindingCommand(const FindingCommand& command) {
    m_commands.push_back(command);
    if (m_dialog) m_dialog->AddCommand(command);
}

void FindingsPanel::ShowList() {
    if (!m_dialog) {
        // The top-level window is the parent and so destroys the dialog. The signal is connected
        // once, here, and the stored commands and findings are replayed; later calls just show the
        // dialog, which SetFindings() and AddFindingCommand() have kept up to date.
        m_dialog = new FindingsListDialog(window());
        connect(m_dialog, &FindingsListDialog::RowsChosen, this, &FindingsPanel::RowsChosen);
        for (const FindingCommand& command : m_commands) m_dialog->AddCommand(command);
        m_dialog->SetFindings(m_findings);
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}
