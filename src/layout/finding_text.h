// Pieces of finding messages shared by the checks: how a partition is named.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "core/pit_records.h"

// A name between double quotes, up to its first zero byte. Bytes are
// ISO-8859-1 characters; control characters are written as \xNN and a quote
// or backslash gets a backslash, so a message stays one line and the name's
// end is never in doubt.
std::u16string QuotedName(const NameField& field);

// "\"BOOT\" (row 7)"
std::u16string RowName(std::span<const PitItem> rows, std::size_t row);
