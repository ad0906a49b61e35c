#include "pages/hyperlinks.h"

#include <vector>

#include "base/text.h"
#include "pages/ordered_replace.h"

namespace kelvrane {

namespace {

constexpr std::string_view kAnchorOpen = "<a ";
constexpr std::string_view kAnchorClose = "</a>";
constexpr std::string_view kTagEnd = ">";

}  // namespace

Text RemoveHyperlinksFromText(std::string_view text) {
  // The text is cut at every "<a "; each piece after the first names a tag, "<a " + the piece
  // up to its first ">" + ">", and every occurrence of that tag goes, piece after piece. Text
  // that comes together where a tag went can make a tag that a later piece removes.
  const TextList pieces = TextSplit(text, kAnchorOpen);
  std::vector<Replacement> tags;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const TextList body = TextSplit(pieces[i], kTagEnd);
    if (!body.empty()) {
      tags.push_back({TextJoin({kAnchorOpen, body.front(), kTagEnd}), {}});
    }
  }
  return TextReplace(ReplaceInOrder(text, tags), kAnchorClose);
}

}  // namespace kelvrane
