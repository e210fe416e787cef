/*
 * Keeps a warning bar in step with the document: both of its change signals lead to Update, which
 * compares the table's signature with PIT_MAGIC and shows or hides the bar. The bar is built
 * hidden and is only given a parent here, not a place in a layout.
 */
#include "signature_warning_part.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

#include "core/pit_records.h"
#include "pit_document.h"

// Eight hex digits padded with zeros, so 0x1234 reads 0x00001234 and both values line up.
QString SignatureWarningText(uint32_t signature) {
    return QStringLiteral("not a PIT table: its signature is 0x%1, a PIT table's is 0x%2")
        .arg(signature, 8, 16, QLatin1Char('0'))
        .arg(PIT_MAGIC, 8, 16, QLatin1Char('0'));
}

SignatureWarningPart::SignatureWarningPart(PitDocument& document, QWidget* window)
    : WindowPart(window), m_document(document) {
    m_bar = new QFrame(window);
    m_bar->setObjectName(QStringLiteral("signatureWarning"));
    m_bar->setFrameShape(QFrame::StyledPanel);
    m_bar->setAutoFillBackground(true);
    QPalette palette = m_bar->palette();
    // Background and text color are set together: a dark theme's light text would be hard to read
    // on pale yellow.
    palette.setColor(QPalette::Window, QColor(0xff, 0xf3, 0xc4));  // a warning's pale yellow
    palette.setColor(QPalette::WindowText, Qt::black);
    m_bar->setPalette(palette);

    auto* icon = new QLabel(m_bar);
    const int size = m_bar->style()->pixelMetric(QStyle::PM_SmallIconSize);
    icon->setPixmap(m_bar->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
    m_text = new QLabel(m_bar);
    m_text->setObjectName(QStringLiteral("signatureWarningText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_text->setWordWrap(true);
    auto* layout = new QHBoxLayout(m_bar);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(icon);
    layout->addWidget(m_text, 1);
    m_bar->setAccessibleName(QStringLiteral("Warning"));
    m_bar->hide();

    connect(&m_document, &PitDocument::TableChanged, this, [this] { Update(); });
    connect(&m_document, &PitDocument::StateChanged, this, [this] { Update(); });
}

void SignatureWarningPart::Update() {
    const uint32_t signature = m_document.Table().Header().magic;
    // An empty path means the table belongs to no file, so its signature is not judged.
    const bool warn = !m_document.Path().empty() && signature != PIT_MAGIC;
    // A hidden bar keeps its old text, which is replaced here before the bar shows again.
    if (warn) {
        m_text->setText(SignatureWarningText(signature));
        m_bar->setAccessibleDescription(m_text->text());
    }
    m_bar->setVisible(warn);
}
