// Rewriting many addresses in one text, each replacement made on the result of the ones
// before it.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "base/types.h"

namespace kelvrane {

struct Replacement {
  Text old;
  Text replacement;
};

// The result of TextReplace(…TextReplace(text, r1.old, r1.replacement)…, rn.old,
// rn.replacement): every occurrence of each `old`, in the order given.
Text ReplaceInOrder(std::string_view text, const std::vector<Replacement>& replacements);

}  // namespace kelvrane
