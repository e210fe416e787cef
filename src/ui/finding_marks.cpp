/*
 * Turns findings of the layout check into what the window shows: an icon, a short title and a
 * row's tooltip. The tooltip builds each line from the title and the message, and reaches its
 * findings through the row's indices into the whole report.
 */
#include "finding_marks.h"

#include <QApplication>
#include <QStyle>

#include "layout/row_findings.h"

namespace {

constexpr std::size_t kMaxToolTipLines = 10;

}  // namespace

QIcon SeverityIcon(Severity severity) {
    QStyle* style = QApplication::style();
    switch (severity) {
        case Severity::Error:
            return style->standardIcon(QStyle::SP_MessageBoxCritical);
        case Severity::Warning:
            return style->standardIcon(QStyle::SP_MessageBoxWarning);
        case Severity::Note:
            break;
    }
    // Notes leave the switch to land here, so a value outside the enumerators gets the information
    // icon too.
    return style->standardIcon(QStyle::SP_MessageBoxInformation);
}

QString FindingTitle(const Finding& finding) {
    return QString::fromLatin1(SeverityName(finding.severity)) + QLatin1Char(' ') +
           QString::fromLatin1(FindingCodeName(finding.code));
}

QString RowToolTip(const RowFindings& findings, std::size_t row) {
    const auto indices = findings.Of(row);
    QString text;
    for (std::size_t i = 0; i < indices.size() && i < kMaxToolTipLines; ++i) {
        const Finding& finding = findings.All()[indices[i]];
        if (i > 0) text += QLatin1Char('\n');
        text += FindingTitle(finding) + QStringLiteral(": ") +
                QString::fromStdU16String(finding.message);
    }
    // Twelve findings give ten lines and "and 2 more"; exactly ten give no such tail.
    if (indices.size() > kMaxToolTipLines) {
        text += QStringLiteral("\nand %1 more").arg(indices.size() - kMaxToolTipLines);
    }
    return text;
}
