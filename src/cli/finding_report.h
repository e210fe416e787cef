// Findings as check and images print them: one line each and the totals,
// or the JSON object's findings and totals.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "layout/findings.h"

// "SEVERITY CODE rows R1,R2: MESSAGE" per finding ("SEVERITY CODE: MESSAGE"
// without rows), then "E errors, W warnings, N notes".
std::string FindingLinesText(const std::vector<Finding>& findings);

// Adds "findings": [...], "errors": E, "warnings": W, "notes": N to `report`.
void AddFindingsJson(nlohmann::ordered_json& report, const std::vector<Finding>& findings);
