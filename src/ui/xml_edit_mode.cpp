/*
 * Switches the window between the list and an editor that shows the same table as XML. Enter()
 * copies the table into m_xml, renders it and shows the text; Leave() parses the text back into
 * m_xml, asks the user, and replaces the document's table through the undo stack only after a Yes.
 * Cancel in either of its questions keeps the editor open. m_editing decides which way
 * OnEditMode() goes, and it changes together with the captions, the shown page and the
 * EditingChanged signal.
 */
#include "xml_edit_mode.h"

#include <QAction>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <algorithm>
#include <new>

#include "clipboard_commands.h"
#include "message_box.h"
#include "pit_document.h"
#include "render/pit_xml.h"
#include "render/xml_reader.h"
#include "render/xml_writer.h"
#include "table_commands.h"

XmlEditMode::XmlEditMode(PitDocument& document, QWidget* list, const QFont& font, QWidget* window)
    : WindowPart(window),
      m_document(document),
      m_window(window),
      m_list(list),
      m_xml(std::make_unique<PitXml>()) {
    m_editor = new QPlainTextEdit(window);
    m_editor->setObjectName(QStringLiteral("xmlEdit"));
    m_editor->setAccessibleName(QStringLiteral("XML text"));
    m_editor->setAccessibleDescription(
        QStringLiteral("The table as XML; View Mode applies it to the list"));
    m_editor->setFont(font);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setTabChangesFocus(false);
    m_editor->setTabStopDistance(4 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
    m_editor->installEventFilter(this);
    // The highlighted line of a refused text goes with the next change.
    connect(m_editor, &QPlainTextEdit::textChanged, this,
            [this] { m_editor->setExtraSelections({}); });

    m_area = new QStackedWidget(window);
    m_area->addWidget(list);
    m_area->addWidget(m_editor);
    m_area->setCurrentWidget(list);

    m_button = new QPushButton(QString::fromLatin1(kEditModeCaption), window);
    m_button->setObjectName(QStringLiteral("editModeButton"));
    m_button->setToolTip(QStringLiteral("Edit the table as XML text, or apply the text"));
    m_button->setAutoDefault(false);  // no default button: the window handles Enter
    connect(m_button, &QPushButton::clicked, this, [this] { OnEditMode(); });

    m_action = new QAction(QString::fromLatin1(kEditModeCaption), this);
    m_action->setObjectName(QStringLiteral("editModeAction"));
    connect(m_action, &QAction::triggered, this, [this] { OnEditMode(); });
}

// Defined here, where PitXml is a complete type, as deleting m_xml requires.
XmlEditMode::~XmlEditMode() = default;

void XmlEditMode::OnEditMode() {
    if (m_editing)
        Leave();
    else
        Enter();
}

void XmlEditMode::Enter() {
    const PitTable& table = m_document.Table();
    QString text;
    // The copy and the text are built before m_editing or any widget changes, so running out of
    // memory here needs no way back other than emptying m_xml, which may be half filled.
    try {
        m_xml->header = table.Header();
        m_xml->items = table.Rows();
        text = QString::fromStdU16String(ProcessXmlMake(*m_xml));
    } catch (const std::bad_alloc&) {
        // The table stays in the list; what was built is freed by now.
        *m_xml = PitXml{};
        ShowOutOfMemory(m_window);
        return;
    }
    m_editing = true;
    emit EditingChanged(true);
    // Replaces what an earlier visit left in the editor; the textChanged it emits also clears an
    // old fault highlight.
    m_editor->setPlainText(text);
    m_button->setText(QString::fromLatin1(kViewModeCaption));
    m_action->setText(QString::fromLatin1(kViewModeCaption));
    m_area->setCurrentWidget(m_editor);
}

void XmlEditMode::Leave() {
    try {
        const std::u16string text = m_editor->toPlainText().toStdU16String();
        XmlPosition fault;
        if (ProcessXmlParse(*m_xml, text, fault)) {
            // Yes applies the table and leaves, No leaves without applying it, and any other
            // answer stays in the editor.
            const auto answer =
                ShowMessage(m_window, QStringLiteral("Update list?"),
                            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            if (answer != QMessageBox::Yes && answer != QMessageBox::No) return;  // stay
            if (answer == QMessageBox::Yes) ApplyParsedTable();
        } else {
            // The fault is marked before the question opens, so the user can see the place while
            // deciding. Ok gives up the text, and the table stays as it was.
            ShowFault(fault);
            const QString question = QString::fromStdU16String(m_xml->diagnostics) +
                                     QStringLiteral("Continue? (will be lost your modification)");
            if (ShowMessage(m_window, question, QMessageBox::Ok | QMessageBox::Cancel) !=
                QMessageBox::Ok)
                return;  // back to the text as the user left it, the cursor on the fault
        }
    } catch (const std::bad_alloc&) {
        // The text stays in the editor and the table as it was.
        ShowOutOfMemory(m_window);
        return;
    }
    ReturnToViewMode();
}

void XmlEditMode::ApplyParsedTable() {
    // A successful parse holds exactly `count` entries of the kept types.
    PitTable table;
    table.SetHeader(m_xml->header);
    // The smaller number bounds the loop, so no index passes the end of the items: a count of 5
    // with 3 items would read 3.
    const std::size_t count = std::min<std::size_t>(m_xml->header.count, m_xml->items.size());
    for (std::size_t i = 0; i < count; ++i)
        if (IsKeptImageType(m_xml->items[i].image_type)) table.AppendRow(m_xml->items[i]);
    // An equal table pushes nothing, as a push would add a step without effect and drop the steps
    // that could still be redone. Otherwise push() runs the command at once, which is what changes
    // the document, and the stack then owns the command.
    const PitTable& shown = m_document.Table();
    if (table.Header() == shown.Header() && table.Rows() == shown.Rows()) return;  // no step
    m_document.UndoStack().push(
        new ReplaceTableCommand(m_document, std::move(table), tr("Apply XML edit")));
}

void XmlEditMode::ReturnToViewMode() {
    m_editing = false;
    emit EditingChanged(false);
    m_button->setText(QString::fromLatin1(kEditModeCaption));
    m_action->setText(QString::fromLatin1(kEditModeCaption));
    m_area->setCurrentWidget(m_list);
}

void XmlEditMode::ShowFault(const XmlPosition& at) {
    // The fault's lines and columns count from 1, the editor's blocks and offsets from 0; a line
    // of 0 or less means there is no place to show.
    if (at.line <= 0) return;
    const QTextDocument* text = m_editor->document();
    QTextBlock block = text->findBlockByNumber(at.line - 1);
    if (!block.isValid()) block = text->lastBlock();
    // A fault without a column (a refused element) is shown where the
    // line's text starts; a column past the line's end, at its end.
    const QString line = block.text();
    // In the line "  <item>", 8 characters long, column 3 gives offset 2, column 20 gives min(19,
    // 8) = 8, and column 0 gives 2, past the two spaces.
    int column = 0;
    if (at.column > 0) {
        column = std::min<int>(at.column - 1, static_cast<int>(line.size()));
    } else {
        while (column < line.size() && line.at(column).isSpace()) ++column;
    }
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + column);
    m_editor->setTextCursor(cursor);
    m_editor->ensureCursorVisible();

    QTextEdit::ExtraSelection highlight;
    highlight.format.setBackground(QColor(0xff, 0xd8, 0xd8));  // a pale red
    // The cursor selects no text; this property is what makes the colour fill the whole line.
    highlight.format.setProperty(QTextFormat::FullWidthSelection, true);
    highlight.cursor = cursor;
    m_editor->setExtraSelections({highlight});
    m_editor->setFocus();
}

bool XmlEditMode::eventFilter(QObject* watched, QEvent* event) {
    // Returning true keeps the key from the editor. The type is tested before the cast, which is
    // valid for key events only.
    if (watched == m_editor && event->type() == QEvent::KeyPress &&
        FilterEditorKey(static_cast<QKeyEvent*>(event)))
        return true;
    return WindowPart::eventFilter(watched, event);
}

bool XmlEditMode::FilterEditorKey(const QKeyEvent* key) {
    // The editor keeps Escape away from the window, and copies its selection
    // with CR LF line ends like every other text copy.
    if (key->key() == Qt::Key_Escape) return true;
    if (key->key() != Qt::Key_C || key->modifiers() != Qt::ControlModifier) return false;
    const QTextCursor cursor = m_editor->textCursor();
    if (cursor.hasSelection()) {
        // This call ends lines with "\n"; the cursor's selectedText() would give U+2029 instead,
        // and the replacement below would find nothing.
        QString text = cursor.selection().toPlainText();
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        CopyTextToClipboard(text);
    }
    // Ctrl+C is consumed without a selection too, and the clipboard then keeps what it held.
    return true;
}
