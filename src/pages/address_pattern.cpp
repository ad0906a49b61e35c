/*
 * Collects the text of each match of an expression; one that does not compile gives an empty list,
 * just as no match does.
 */
#include "pages/address_pattern.h"

#include "web/pattern.h"

namespace kelvrane {

TextList FindAllMatchTexts(std::string_view expression, std::string_view text) {
  Pattern pattern;
  TextList found;
  if (!PatternCompile(pattern, expression)) {
    return found;
  }
  for (const Match& match : PatternFindAll(pattern, text)) {
    found.push_back(MatchText(match, text));
  }
  return found;
}

}  // namespace kelvrane
