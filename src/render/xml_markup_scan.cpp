#include "xml_markup_scan.h"

#include <algorithm>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The position just past the first `end` at or after `from`, or the end.
std::size_t PastNext(std::string_view text, std::size_t from, std::string_view end) {
    const std::size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
}

// Skips a document type declaration starting at `at` ("<!DOCTYPE"): quoted
// literals, comments and processing instructions of the internal subset are
// passed over whole, so a '>' inside them does not end it.
std::size_t SkipDoctype(std::string_view text, std::size_t at) {
    int brackets = 0;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '"' || c == '\'') {
            at = PastNext(text, at + 1, std::string_view(&c, 1));
        } else if (text.substr(at, 4) == "<!--") {
            at = PastNext(text, at + 4, "-->");
        } else if (text.substr(at, 2) == "<?") {
            at = PastNext(text, at + 2, "?>");
        } else if (c == '[') {
            ++brackets, ++at;
        } else if (c == ']') {
            --brackets, ++at;
        } else if (c == '>' && brackets <= 0) {
            return at + 1;
        } else {
            ++at;
        }
    }
    return at;
}

// Counts the attributes of the start tag whose name begins at `at`; returns
// the position after the tag. Attribute values cannot hold '<', so a tag never
// runs past the next '<'.
std::size_t ScanStartTag(std::string_view text, std::size_t at, MarkupCounts& counts) {
    const auto stop = [](char c) {
        return IsBlank(c) || c == '=' || c == '>' || c == '/' || c == '<' || c == '"' || c == '\'';
    };
    while (at < text.size() && !stop(text[at])) ++at;  // the element's name
    std::size_t attributes = 0;
    while (true) {
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (at >= text.size() || stop(text[at])) break;
        const std::size_t name_start = at;
        while (at < text.size() && !stop(text[at])) ++at;
        const std::string_view name = text.substr(name_start, at - name_start);
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (at >= text.size() || text[at] != '=') break;
        ++at;
        while (at < text.size() && IsBlank(text[at])) ++at;
        if (at >= text.size() || (text[at] != '"' && text[at] != '\'')) break;
        const char quote = text[at];
        const std::size_t close = text.find_first_of(quote == '"' ? "\"<" : "'<", at + 1);
        if (close == std::string_view::npos || text[close] != quote) break;
        at = close + 1;
        ++attributes;
        if (name == "xmlns" || name.starts_with("xmlns:")) ++counts.namespace_declarations;
    }
    counts.most_attributes = std::max(counts.most_attributes, attributes);
    return at;
}

}  // namespace

MarkupCounts CountMarkup(std::string_view text) {
    MarkupCounts counts;
    std::size_t at = 0;
    while (true) {
        at = text.find('<', at);
        if (at == std::string_view::npos) break;
        const std::string_view rest = text.substr(at);
        if (rest.starts_with("<!--")) {
            at = PastNext(text, at + 4, "-->");
        } else if (rest.starts_with("<![CDATA[")) {
            at = PastNext(text, at + 9, "]]>");
        } else if (rest.starts_with("<!DOCTYPE")) {
            at = SkipDoctype(text, at + 9);
        } else if (rest.starts_with("<?")) {
            at = PastNext(text, at + 2, "?>");
        } else if (rest.starts_with("</") || rest.starts_with("<!")) {
            at += 2;
        } else {
            at = ScanStartTag(text, at + 1, counts);
        }
    }
    return counts;
}
