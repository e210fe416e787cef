/*
 * Runs each box with exec(), so a call returns only once the user has answered, and the result is
 * the button chosen. AskSaveChanges sets up a box of its own because ShowMessage picks the
 * question icon by a Yes button, which Save/Discard/Cancel lacks.
 */
#include "message_box.h"

#include <cerrno>
#include <cstring>

QMessageBox::StandardButton ShowMessage(QWidget* parent, const QString& text,
                                        QMessageBox::StandardButtons buttons) {
    const bool question = buttons.testFlag(QMessageBox::Yes);
    // The texts of the core end their lines with CR LF; a label wants LF.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Warning,
                    QString::fromLatin1(kMessageCaption), shown, buttons, parent);
    // Qt would otherwise guess the format from the text, and a message with tags in it would be
    // shown as markup.
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton AskSaveChanges(QWidget* parent, const QString& name) {
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kMessageCaption),
                    QStringLiteral("Save changes to %1?").arg(name),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void ShowOutOfMemory(QWidget* parent) {
    ShowMessage(parent, QString::fromLocal8Bit(std::strerror(ENOMEM)));
}
