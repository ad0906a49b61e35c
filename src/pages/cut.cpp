#include "pages/cut.h"

#include <algorithm>

#include "base/text.h"

namespace kelvrane {

Text Cut(std::string_view text, std::string_view start, std::string_view end) {
  if (start.empty()) {
    return {};
  }
  const int found = TextFind(text, start);
  if (found < 1) {
    return {};
  }
  const std::string_view rest = text.substr(static_cast<std::size_t>(found - 1) + start.size());
  // The piece ends at the next `start`; `end` counts only when it lies wholly before that.
  // Only the part of `rest` that can matter is searched, so a cut stays as short as its piece.
  std::size_t pieceEnd = rest.size();
  const int endFound = end.empty() ? -1 : TextFind(rest, end);
  const std::size_t searchLimit =
      endFound < 1 ? rest.size()
                   : std::min(rest.size(), static_cast<std::size_t>(endFound - 1) + end.size() +
                                               start.size() - 1);
  const int nextStart = TextFind(rest.substr(0, searchLimit), start);
  if (nextStart >= 1) {
    pieceEnd = static_cast<std::size_t>(nextStart - 1);
  }
  if (endFound >= 1 && static_cast<std::size_t>(endFound - 1) + end.size() <= pieceEnd) {
    pieceEnd = static_cast<std::size_t>(endFound - 1);
  }
  return Text(rest.substr(0, pieceEnd));
}

bool Contains(std::string_view text, std::string_view part) {
  return !part.empty() && TextFind(text, part) >= 1;
}

Text FirstItem(std::string_view text, std::string_view separator) {
  const int found = separator.empty() ? -1 : TextFind(text, separator);
  if (found < 1) {
    return Text(text);
  }
  return Text(text.substr(0, static_cast<std::size_t>(found - 1)));
}

Text RemoveEach(std::string_view text, std::initializer_list<std::string_view> pieces) {
  Text result(text);
  for (std::string_view piece : pieces) {
    result = TextReplace(result, piece);
  }
  return result;
}

}  // namespace kelvrane
