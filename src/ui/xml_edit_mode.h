// The XML edit mode of the main window: the table shown as XML text in the
// list's place, parsed back and applied (one undo step) on leaving. One
// button enters and leaves it. The part owns the mode, the editor, the text
// and the reader's last parse, and announces every change of the mode, so
// that each other part rests its own controls meanwhile.
#pragma once

#include <memory>

#include "window_part.h"

class PitDocument;
class QAction;
class QFont;
class QKeyEvent;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QWidget;
struct PitXml;
struct XmlPosition;

// The captions of the mode button, with their mnemonics (Alt+D, Alt+V).
inline constexpr const char* kEditModeCaption = "E&dit Mode";
inline constexpr const char* kViewModeCaption = "&View Mode";

class XmlEditMode : public WindowPart {
    Q_OBJECT
public:
    // `list` is the widget the editor takes the place of; `window` is the
    // parent of the controls and of the questions.
    XmlEditMode(PitDocument& document, QWidget* list, const QFont& font, QWidget* window);
    ~XmlEditMode() override;

    // The list, or the editor in its place.
    QStackedWidget* Area() const { return m_area; }
    QPlainTextEdit* Editor() const { return m_editor; }
    QPushButton* ModeButton() const { return m_button; }
    // The mode button as an entry of the View menu (its text follows the mode).
    QAction* ModeAction() const { return m_action; }

    bool IsEditing() const { return m_editing; }
    // The mode button: enters edit mode, or leaves it (asking first).
    void OnEditMode();

signals:
    // Edit mode began (true) or ended (false).
    void EditingChanged(bool editing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Enter();
    void Leave();
    void ApplyParsedTable();
    void ReturnToViewMode();
    // Puts the cursor on the place the reader refused and highlights its line.
    void ShowFault(const XmlPosition& at);
    // The editor's own keys: Escape stays in it, Ctrl+C copies with CR LF.
    bool FilterEditorKey(const QKeyEvent* key);

    PitDocument& m_document;
    QWidget* m_window;
    QWidget* m_list;
    bool m_editing = false;
    std::unique_ptr<PitXml> m_xml;  // the table as text, and the reader's last parse
    QStackedWidget* m_area = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QPushButton* m_button = nullptr;
    QAction* m_action = nullptr;
};
