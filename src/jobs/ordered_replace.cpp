#include "jobs/ordered_replace.h"

#include "base/text.h"

namespace kelvrane {

Text ReplaceInOrder(std::string_view text, const std::vector<Replacement>& replacements) {
  Text result(text);
  for (const Replacement& r : replacements)
    result = TextReplace(result, r.old, r.replacement);
  return result;
}

}  // namespace kelvrane
