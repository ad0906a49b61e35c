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
// rn.replacement): every occurrence of each `old`, in the order given. Takes time in step with
// the text's length and the number of occurrences when ReplaceInOnePass can be used.
Text ReplaceInOrder(std::string_view text, const std::vector<Replacement>& replacements);

// The same result in one pass over the text, or nothing when the one-pass method cannot be
// sure to give it. It can when every `old` starts with the same ASCII bytes (the anchor), no
// replacement holds the anchor, no text piece between two anchors is the beginning of a longer
// `old`, and no `old` or replacement ends inside a double-byte character: then no replacement
// can create or destroy an occurrence of a later `old` except by covering it.
std::optional<Text> ReplaceInOnePass(std::string_view text,
                                     const std::vector<Replacement>& replacements);

}  // namespace kelvrane
