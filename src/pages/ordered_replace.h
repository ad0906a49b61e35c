// Rewriting many addresses in one text, each replacement made on the result of the ones
// before it.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace kelvrane {

struct Replacement {
  Text old;
  Text replacement;
};

// The result of TextReplace(…TextReplace(text, r1.old, r1.replacement)…, rn.old,
// rn.replacement): every occurrence of each `old`, in the order given. ReplaceInOnePass when it
// can be used, ReplaceByPieces otherwise.
Text ReplaceInOrder(std::string_view text, const std::vector<Replacement>& replacements);

// The same result for any replacements. The text is cut after every ASCII byte that no
// replacement holds and no `old` holds except as its last byte; no occurrence reaches past such
// a byte, so each piece is rewritten on its own, and only by the replacements whose `old` it
// holds. A piece whose cut byte is replaced joins the next one. The time grows with the text's
// length when the pieces stay small, which they do for addresses in HTML (a double quote, a
// space or "<" cuts them) and for anchor tags (their ">" cuts them).
Text ReplaceByPieces(std::string_view text, const std::vector<Replacement>& replacements);

// The same result in one pass over the text, or nothing when the one-pass method cannot be
// sure to give it. It can when every `old` starts with the same ASCII bytes (the anchor), no
// replacement holds the anchor, no text piece between two anchors is the beginning of a longer
// `old`, and no `old` or replacement ends inside a double-byte character: then no replacement
// can create or destroy an occurrence of a later `old` except by covering it.
std::optional<Text> ReplaceInOnePass(std::string_view text,
                                     const std::vector<Replacement>& replacements);

}  // namespace kelvrane
