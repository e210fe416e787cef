// A quick pass over the raw text of an XML document, before it is parsed,
// that counts what a parser spends quadratic time on: attributes in one start
// tag (each is checked against every other one) and namespace declarations
// (each prefixed name is looked up among all those in scope). The reader
// refuses a document over its limits instead of letting such a parse run for
// minutes.
#pragma once

#include <cstddef>
#include <string_view>

struct MarkupCounts {
    std::size_t most_attributes = 0;         // the most attributes of any one start tag
    std::size_t namespace_declarations = 0;  // xmlns and xmlns:prefix attributes, in all tags
};

// Counts exactly for well-formed text. Past the first error the counts may be
// too high but never too low for any text the parser reads before it stops
// at that error.
MarkupCounts CountMarkup(std::string_view text);
