// Names in messages, quoted as the GNU tools quote them for a shell
// ("shell-escape" style): a name that needs no quotes stays as it is;
// otherwise it goes in single quotes, and control characters and bytes that
// are not UTF-8 are written as $'\ooo' escapes, so a name never moves the
// cursor, rewrites the terminal's title or starts a line of its own:
//   a b.pit -> 'a b.pit'     a<ESC>b.pit -> 'a'$'\033''b.pit'     it's -> "it's"
#pragma once

#include <string>
#include <string_view>

// A file name in a message: quoted only when it needs quotes (a colon too
// needs them, as it separates the parts of a message).
std::string QuoteName(std::string_view name);

// A word the user gave, quoted always: 'word'.
std::string QuoteWord(std::string_view word);
