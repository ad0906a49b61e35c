// Text made safe for a terminal: what kelvrane-cli prints may hold bytes from a page or from a
// file the user gave, and a terminal takes control characters as orders (set the title, erase
// a line, move the cursor).
#pragma once

#include <string>
#include <string_view>

namespace kelvrane::cli {

// `utf8` with every control character shown as a visible escape: the C0 characters (below
// 0x20) and DEL as \x1b and the like, the C1 characters (U+0080 to U+009F) as \u009b and the
// like, and a byte that starts no valid UTF-8 sequence as \xff and the like. Everything else,
// Chinese text included, stays byte for byte.
std::string TerminalText(std::string_view utf8);

// TerminalText for text that is printed as lines: a line end ("\n" or "\r\n") stays, a "\r"
// on its own is escaped.
std::string TerminalLines(std::string_view utf8);

}  // namespace kelvrane::cli
