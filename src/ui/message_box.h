// The program's message boxes: caption "varn_pit_viewer", and an icon chosen
// by the buttons (OK and OK/Cancel the exclamation, Yes/No and Yes/No/Cancel
// the question).
#pragma once

#include <QMessageBox>
#include <QString>

inline constexpr const char* kMessageCaption = "varn_pit_viewer";

QMessageBox::StandardButton ShowMessage(QWidget* parent, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// "Save changes to NAME?" with Save, Discard and Cancel (Escape answers
// Cancel), asked before unsaved changes would be dropped.
QMessageBox::StandardButton AskSaveChanges(QWidget* parent, const QString& name);

// Tells that a command ran out of memory (the system's text for ENOMEM).
// The commands that do heavy work catch std::bad_alloc themselves and show
// this, so no exception crosses Qt's event delivery.
void ShowOutOfMemory(QWidget* parent);
