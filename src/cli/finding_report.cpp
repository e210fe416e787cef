/*
 * Renders a list of findings as text lines or as members of a JSON report. Both forms keep the
 * order of the list and take their totals from CountFindings over that same list, so they agree.
 */
#include "finding_report.h"

#include "core/text_codec.h"

std::string FindingLinesText(const std::vector<Finding>& findings) {
    std::string text;
    for (const Finding& finding : findings) {
        text += SeverityName(finding.severity);
        text += ' ';
        text += FindingCodeName(finding.code);
        for (std::size_t i = 0; i < finding.rows.size(); ++i) {
            // The first row brings the word and later ones a comma: rows 3 and 4 give " rows 3,4".
            text += i == 0 ? " rows " : ",";
            text += std::to_string(finding.rows[i]);
        }
        text += ": " + ToUtf8(finding.message) + "\n";
    }
    return text + ToUtf8(FindingTotalsText(CountFindings(findings))) + "\n";
}

void AddFindingsJson(nlohmann::ordered_json& report, const std::vector<Finding>& findings) {
    using Json = nlohmann::ordered_json;  // keys in the order written
    Json list = Json::array();
    for (const Finding& finding : findings) {
        list.push_back(Json{{"severity", SeverityName(finding.severity)},
                            {"code", FindingCodeName(finding.code)},
                            {"rows", finding.rows},
                            {"message", ToUtf8(finding.message)}});
    }
    const FindingTotals totals = CountFindings(findings);
    // Members already in `report` stay in front, since ordered_json appends new keys.
    report["findings"] = std::move(list);
    report["errors"] = totals.errors;
    report["warnings"] = totals.warnings;
    report["notes"] = totals.notes;
}
