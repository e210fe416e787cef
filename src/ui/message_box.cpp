#include "message_box.h"

QMessageBox::StandardButton ShowMessage(QWidget* parent, const QString& text,
                                        QMessageBox::StandardButtons buttons) {
    const bool question = buttons.testFlag(QMessageBox::Yes);
    // The texts of the core end their lines with CR LF; a label wants LF.
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QMessageBox box(question ? QMessageBox::Question : QMessageBox::Warning,
                    QString::fromLatin1(kMessageCaption), shown, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}
