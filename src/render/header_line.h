// The one-line summary of a table header shown above the partition list.
#pragma once

#include <string>

#include "core/pit_records.h"

// magic="0x..."<TAB>count="0x.."<TAB>ap_vendor="..."<TAB>project_name="..."<TAB>opt="0x........"
std::u16string HeaderLineText(const PitHdr& header);
