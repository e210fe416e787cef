// What every part of the main window has in common. A part is one feature of
// the window (the list, the file commands, the layout check, ...): it owns
// its state and its controls, follows the document's signals, and never
// reaches into another part. The dialog builds the parts, lays out their
// controls and connects what one part announces to the parts that follow it.
#pragma once

#include <QObject>

class WindowPart : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Edit mode shows the table as XML text in the list's place, and the
    // table does not change under the text: each part disables the controls
    // that would act on the table while `editing` is true, and enables them
    // again when it ends.
    virtual void SetEditing(bool editing) { Q_UNUSED(editing); }
};
