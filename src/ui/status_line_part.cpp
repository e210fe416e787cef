/*
 * Fills three labels from two sources. The file and the partition count are read from the document
 * at each of its change signals; the check's totals are handed in through SetFindings and stay
 * until its next call, whatever the document does meanwhile.
 */
#include "status_line_part.h"

#include <QFile>
#include <QLabel>
#include <QStatusBar>

#include "layout/findings.h"
#include "layout/row_findings.h"
#include "pit_document.h"

namespace {

// Plain text keeps QLabel from taking a file name with tags in it for rich text.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& accessible_name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAccessibleName(accessible_name);
    return label;
}

}  // namespace

StatusLinePart::StatusLinePart(PitDocument& document, QWidget* window)
    : WindowPart(window), m_document(document) {
    m_bar = new QStatusBar(window);
    m_bar->setObjectName(QStringLiteral("statusBar"));
    m_bar->setSizeGripEnabled(true);
    m_bar->setAccessibleName(QStringLiteral("Status"));
    m_file = MakeLabel(m_bar, "statusFile", QStringLiteral("File"));
    m_count = MakeLabel(m_bar, "statusCount", QStringLiteral("Partitions"));
    m_totals = MakeLabel(m_bar, "statusTotals", QStringLiteral("Layout check"));
    // A long path is cut at the bar's edge instead of widening the window.
    m_file->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The stretch of 1 gives the file label the spare width; permanent widgets sit at the right,
    // where temporary messages do not cover them.
    m_bar->addWidget(m_file, 1);
    m_bar->addPermanentWidget(m_count);
    m_bar->addPermanentWidget(m_totals);

    connect(&m_document, &PitDocument::TableChanged, this, [this] { ShowDocument(); });
    connect(&m_document, &PitDocument::StateChanged, this, [this] { ShowDocument(); });
    ShowDocument();
}

// Path() only decides whether there is a file; the name shown comes from Place(), decoded as a
// file name. The tooltip holds it in full, without the "(changed)" mark, for when the label is
// cut.
void StatusLinePart::ShowDocument() {
    const std::string& path = m_document.Path();
    const QString file = path.empty() ? QStringLiteral("No file loaded")
                                      : QFile::decodeName(QByteArray::fromStdString(
                                            m_document.Place()));
    m_file->setText(m_document.IsModified() ? file + QStringLiteral(" (changed)") : file);
    m_file->setToolTip(file);
    const std::size_t rows = m_document.Table().RowCount();
    m_count->setText(rows == 1 ? QStringLiteral("1 partition")
                               : QStringLiteral("%1 partitions").arg(rows));
}

// Null empties the label. The findings are only read here, not kept.
void StatusLinePart::SetFindings(std::shared_ptr<const RowFindings> findings) {
    m_totals->setText(findings ? QString::fromStdU16String(FindingTotalsText(findings->Totals()))
                               : QString());
}
