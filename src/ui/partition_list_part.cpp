/*
 * Wires the list's model, view, number boxes and menu entries together and keeps them in step with
 * the document. A click on a box, or on the menu entry that stands for it, ends in
 * UpdateNumberFormat, which changes the model's format and then refits the columns; a table reset
 * refits them as well. The number format lives in the model alone, and copying, column fitting and
 * the popup read it through Format() at the moment they run.
 */
#include "partition_list_part.h"

#include <QAction>
#include <QCheckBox>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <algorithm>
#include <array>

#include "cell_delegate.h"
#include "clipboard_commands.h"
#include "message_box.h"
#include "partition_model.h"
#include "partition_view.h"
#include "pit_document.h"

PartitionListPart::PartitionListPart(PitDocument& document, const QFont& font, QWidget* window)
    : WindowPart(window), m_document(document), m_window(window) {
    m_model = new PartitionListModel(m_document, this);
    m_view = new PartitionListView(window);
    m_view->setObjectName(QStringLiteral("partitionList"));
    m_view->setAccessibleName(QStringLiteral("Partitions"));
    m_view->setAccessibleDescription(QStringLiteral(
        "The partitions of the table, one a row; Ctrl+C copies, the context menu edits"));
    m_view->SetListFont(font);
    m_view->setModel(m_model);
    m_view->setItemDelegate(new CellEditDelegate(m_view));
    m_view->SetUpColumns();
    // Key presses of the view reach eventFilter() before the view handles them, which lets Ctrl+C
    // open the popup.
    m_view->installEventFilter(this);

    // Mnemonics: Alt+H and Alt+B.
    m_hexBox = new QCheckBox(QStringLiteral("&Hex"), window);
    m_hexBox->setObjectName(QStringLiteral("hexBox"));
    // These first states are set before the connections below exist and do not reach the model,
    // which starts with its own default NumberFormat; the two have to agree.
    m_hexBox->setChecked(false);
    m_mbBox = new QCheckBox(QStringLiteral("M&B"), window);
    m_mbBox->setObjectName(QStringLiteral("mbBox"));
    m_mbBox->setChecked(true);
    m_hexBox->setToolTip(QStringLiteral("Numbers in hexadecimal"));
    m_mbBox->setToolTip(QStringLiteral("Block lengths with their size in MB"));
    // clicked() is not emitted by setChecked(), so code that changes a box that way must also
    // update the format itself. A click() from the menu entry does emit it.
    connect(m_hexBox, &QCheckBox::clicked, this, [this] { UpdateNumberFormat(); });
    connect(m_mbBox, &QCheckBox::clicked, this, [this] { UpdateNumberFormat(); });
    m_hexAction = MakeBoxAction(m_hexBox, "&Hex", "hexAction");
    m_mbAction = MakeBoxAction(m_mbBox, "&MB", "mbAction");

    m_copyTextAction = new QAction(QStringLiteral("Copy as &text"), this);
    m_copyTextAction->setObjectName(QStringLiteral("copyTextAction"));
    // The rows and the format are taken when the entry is triggered, so the copy follows the
    // selection and boxes of that moment.
    connect(m_copyTextAction, &QAction::triggered, this, [this] {
        CopyTableText(m_document.Table(), CopyRows(*m_view, m_document.Table()), Format());
    });
    m_copyXmlAction = new QAction(QStringLiteral("Copy as &XML"), this);
    m_copyXmlAction->setObjectName(QStringLiteral("copyXmlAction"));
    connect(m_copyXmlAction, &QAction::triggered, this,
            [this] { CopyTableXml(m_document.Table(), CopyRows(*m_view, m_document.Table())); });
    m_copyPictureAction = new QAction(QStringLiteral("Copy as &picture"), this);
    m_copyPictureAction->setObjectName(QStringLiteral("copyPictureAction"));
    connect(m_copyPictureAction, &QAction::triggered, this, [this] { CopyListPicture(*m_view); });

    // The model resets first (it connected at its construction), then the
    // columns fit the new rows.
    connect(&m_document, &PitDocument::TableReset, this, [this] { FitColumns(); });
    connect(&m_document, &PitDocument::RowsToSelect, this,
            [this](const QList<int>& rows) { SelectHintedRows(rows); });
    // The message waits until the cell's editor has closed.
    connect(
        m_model, &PartitionListModel::EditRefused, this,
        [this](const QString& message) { ShowMessage(m_window, message); }, Qt::QueuedConnection);
}

NumberFormat PartitionListPart::Format() const { return m_model->Format(); }

std::vector<std::size_t> PartitionListPart::SelectedRows() const {
    std::vector<std::size_t> rows;
    for (int row : m_view->SelectedRows()) rows.push_back(static_cast<std::size_t>(row));
    return rows;
}

// The view's current index wins even when its row is not selected; the selection is asked only
// when there is no current index.
std::optional<std::size_t> PartitionListPart::CurrentRow() const {
    const QModelIndex current = m_view->currentIndex();
    if (current.isValid()) return static_cast<std::size_t>(current.row());
    const std::vector<std::size_t> selected = SelectedRows();
    if (!selected.empty()) return selected.back();
    return std::nullopt;
}

void PartitionListPart::ChooseRows(const std::vector<std::size_t>& rows) {
    m_view->SelectRowList(rows);
    m_view->setFocus();
}

QImage PartitionListPart::Picture() { return ListPicture(*m_view); }

void PartitionListPart::SetEditing(bool editing) {
    // Boxes and menu entries are switched separately, since disabling a box does not disable the
    // action that clicks it.
    for (QWidget* box : {static_cast<QWidget*>(m_hexBox), static_cast<QWidget*>(m_mbBox)})
        box->setEnabled(!editing);
    for (QAction* action :
         {m_hexAction, m_mbAction, m_copyTextAction, m_copyXmlAction, m_copyPictureAction})
        action->setEnabled(!editing);
}

QAction* PartitionListPart::MakeBoxAction(QCheckBox* box, const char* text, const char* name) {
    auto* action = new QAction(QString::fromLatin1(text), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setCheckable(true);
    action->setChecked(box->isChecked());
    // The entry clicks the box, so both run the box's command; the entry
    // shows the box's state whoever changed it.
    connect(action, &QAction::triggered, box, [box, action] {
        // Qt has already toggled the action when triggered() arrives, so that is undone first.
        // With both off, a trigger turns the action on, this line turns it off, click() turns the
        // box on, and the box's toggled() turns the action on again. setChecked() does not emit
        // triggered(), so the two do not loop. A disabled box ignores click(), and the entry then
        // still shows the box's state.
        action->setChecked(!action->isChecked());  // the box decides
        box->click();
    });
    connect(box, &QCheckBox::toggled, action, &QAction::setChecked);
    return action;
}

void PartitionListPart::UpdateNumberFormat() {
    // The format must be set before the columns are fitted, because FitColumns() measures the
    // texts in the model's current format.
    m_model->SetFormat(NumberFormat{m_hexBox->isChecked(), m_mbBox->isChecked()});
    FitColumns();
}

void PartitionListPart::FitColumns() {
    const auto texts = LongestColumnTexts(m_document.Table(), Format());
    std::array<QString, kListColumnCount> longest;
    // The index into `longest` is not checked, so LongestColumnTexts may give at most
    // kListColumnCount texts.
    for (std::size_t c = 0; c < texts.size(); ++c) longest[c] = QString::fromStdU16String(texts[c]);
    m_view->FitColumns(longest);
    // Sent after the view has its new widths, so a receiver can size the window by them.
    emit ColumnsFitted();
}

void PartitionListPart::SelectHintedRows(const QList<int>& rows) {
    QItemSelectionModel* selection = m_view->selectionModel();
    if (rows.isEmpty() || selection == nullptr) return;
    // With no current cell the column is -1, which becomes 0; otherwise the user stays in the
    // column they were in.
    const int column = std::max(m_view->currentIndex().column(), 0);
    QItemSelection chosen;
    // One cell for each row is enough, as the Rows flag below widens it to the full row.
    for (int row : rows) chosen.select(m_model->index(row, 0), m_model->index(row, 0));
    // The current cell moves first and with NoUpdate, so that the move leaves the selection alone;
    // the next call then replaces the selection in one step. For rows 4 and 5, row 4 becomes
    // current and both end up selected.
    selection->setCurrentIndex(m_model->index(rows.front(), column), QItemSelectionModel::NoUpdate);
    selection->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(m_model->index(rows.front(), column));
}

bool PartitionListPart::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_view || event->type() != QEvent::KeyPress || !m_view->isEnabled())
        return WindowPart::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The modifiers must be exactly Ctrl, so Ctrl+Shift+C, for one, goes on to the view.
    if (key->key() != Qt::Key_C || key->modifiers() != Qt::ControlModifier)
        return WindowPart::eventFilter(watched, event);
    // The popup replaces the view's own copy of the current cell, so the key
    // is consumed; a held key opens the popup only once.
    if (!key->isAutoRepeat()) OpenCopyPopup(m_window, *m_view, m_document.Table(), Format());
    return true;
}
