// Names in messages are quoted as GNU coreutils 9.1 quotes them (its
// "shell-escape" style, in a UTF-8 locale); every expected text below is what
// `cat -- NAME` printed for the name.
#include "cli/shell_quote.h"

#include <gtest/gtest.h>

namespace {

TEST(ShellQuote, NamesAreQuotedAsCoreutilsQuotesThem) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"plain.pit", "plain.pit"},
        {"/tmp/x y/z", "'/tmp/x y/z'"},
        {"", "''"},
        {"a\033b.pit", "'a'$'\\033''b.pit'"},
        {"a\nb.pit", "'a'$'\\n''b.pit'"},
        {"a\tb", "'a'$'\\t''b'"},
        {"\033", "''$'\\033'"},
        {"\x1b\x1bx", "''$'\\033\\033''x'"},
        {"a\x01\x07\x08\x0b\x0c\x0d\x1f\x7f", "'a'$'\\001\\a\\b\\v\\f\\r\\037\\177'"},
        {"\033]0;title\a", "''$'\\033'']0;title'$'\\a'"},
        {"bad\xff", "'bad'$'\\377'"},
        {"a\x9b"
         "b",
         "'a'$'\\233''b'"},
        {"\xc2\x9b", "''$'\\302\\233'"},           // U+009B, a control
        {"\xed\xa0\x80", "''$'\\355\\240\\200'"},  // a surrogate is not UTF-8
        {"\xef\xbf\xbe", "''$'\\357\\277\\276'"},  // U+FFFE, a non-character
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"\xe2\x80\xae", "\xe2\x80\xae"},  // printable, as the locale says
        {"it's.pit", "\"it's.pit\""},
        {"a'b c", "\"a'b c\""},
        {"it's $x", "'it'\\''s $x'"},
        {"a'b\"c", "'a'\\''b\"c'"},
        {"a\033'b", "'a'$'\\033'\\''b'"},
        {"a'\nb", "'a'\\'''$'\\n''b'"},
        {"\xff'", "''$'\\377'\\'''"},
        {"a:b", "'a:b'"},
        {"a$b", "'a$b'"},
        {"a=b", "'a=b'"},
        {"a\\b", "'a\\b'"},
        {"~a", "'~a'"},
        {"a~", "a~"},
        {"#a", "'#a'"},
        {"a#", "a#"},
        {"-a", "-a"},
        {"{", "'{'"},
        {"{}", "{}"},
        {"a,b+c@d%e]f_g.h/i", "a,b+c@d%e]f_g.h/i"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(QuoteName(c.name), c.shown);
    }
}

TEST(ShellQuote, WordsAreQuotedAlways) {
    EXPECT_EQ(QuoteWord("frob"), "'frob'");
    EXPECT_EQ(QuoteWord("1,x"), "'1,x'");
    EXPECT_EQ(QuoteWord("a\033b"), "'a'$'\\033''b'");
}

}  // namespace
