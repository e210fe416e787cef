// How the layout check's findings look in the window: the platform style's
// icon for each severity, and the text of a row's tooltip.
#pragma once

#include <QIcon>
#include <QString>
#include <cstddef>

#include "layout/findings.h"

class RowFindings;

// The message box icons of the application's style: critical for errors,
// warning for warnings, information for notes.
QIcon SeverityIcon(Severity severity);

// "error overlap: MESSAGE", one line per finding of `row` (at most ten, then
// how many more); empty when no finding names the row.
QString RowToolTip(const RowFindings& findings, std::size_t row);

// "error", "warning", "note" and the code: "error overlap".
QString FindingTitle(const Finding& finding);
