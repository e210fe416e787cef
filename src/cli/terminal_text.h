// Text for a terminal: names and texts in a PIT file are bytes of anyone's
// choosing, and a control character among them (ESC above all) would make
// the terminal move the cursor, recolour, retitle or hide what follows
// instead of showing it. Output to a terminal shows each such character as
// a visible escape; output to a pipe or a file stays byte for byte.
#pragma once

#include <string>
#include <string_view>

// `utf8` with every control character written as "\xHH" (its code, two
// upper-case hex digits): C0 controls but tab and line feed, a carriage
// return unless it ends a line ("\r\n"), DEL, and the C1 controls
// U+0080..U+009F. Everything else, invalid UTF-8 included, is kept.
std::string ShowControlsVisibly(std::string_view utf8);
