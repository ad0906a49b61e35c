#include "jobs/ordered_replace.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "base/text.h"

namespace kelvrane {

namespace {

constexpr std::size_t kMaxAnchor = 4;
// Occurrences are looked up once per distinct length of `old`; beyond this many lengths the
// plain method is used.
constexpr std::size_t kMaxDistinctLengths = 64;

// Scanning `t` unit by unit from its start ends exactly at its end.
bool EndsOnUnitBoundary(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size())
    i += UnitSize(t, i);
  return i == t.size();
}

std::string_view CommonAnchor(const std::vector<Replacement>& replacements) {
  std::string_view anchor = replacements.front().old;
  anchor = anchor.substr(0, std::min(anchor.size(), kMaxAnchor));
  for (const Replacement& r : replacements) {
    std::size_t same = 0;
    while (same < anchor.size() && same < r.old.size() && r.old[same] == anchor[same])
      ++same;
    anchor = anchor.substr(0, same);
  }
  for (char c : anchor) {
    if (IsLeadByte(c))
      return {};
  }
  return anchor;
}

// Positions where the anchor starts on a unit boundary, as TextReplace would test them.
std::vector<std::size_t> AnchorPositions(std::string_view text, std::string_view anchor) {
  std::vector<std::size_t> positions;
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsLeadByte(text[i])) {
      i += UnitSize(text, i);
      continue;
    }
    if (text.compare(i, anchor.size(), anchor) == 0)
      positions.push_back(i);
    ++i;
  }
  return positions;
}

// Whether `piece` is the beginning of some longer `old` (olds sorted).
bool StartsALongerOld(std::string_view piece, const std::vector<std::string_view>& sortedOlds) {
  auto it = std::lower_bound(sortedOlds.begin(), sortedOlds.end(), piece);
  for (; it != sortedOlds.end() && it->substr(0, piece.size()) == piece; ++it) {
    if (it->size() > piece.size())
      return true;
  }
  return false;
}

struct Span {
  std::size_t end;
  std::size_t replacement;  // index into the replacements
};

}  // namespace

std::optional<Text> ReplaceInOnePass(std::string_view text,
                                     const std::vector<Replacement>& replacements) {
  if (replacements.empty())
    return Text(text);
  const std::string_view anchor = CommonAnchor(replacements);
  if (anchor.empty())
    return std::nullopt;
  std::set<std::size_t> lengths;
  for (const Replacement& r : replacements) {
    if (!EndsOnUnitBoundary(r.old) || !EndsOnUnitBoundary(r.replacement) ||
        r.replacement.find(anchor) != Text::npos) {
      return std::nullopt;
    }
    lengths.insert(r.old.size());
  }
  if (lengths.size() > kMaxDistinctLengths)
    return std::nullopt;

  std::vector<std::string_view> sortedOlds;
  std::unordered_map<std::string_view, std::size_t> oldIndex;  // distinct olds
  for (const Replacement& r : replacements) {
    if (oldIndex.emplace(r.old, oldIndex.size()).second)
      sortedOlds.push_back(r.old);
  }
  std::sort(sortedOlds.begin(), sortedOlds.end());

  // Where each distinct old occurs in the original text, and the check that no occurrence
  // could reach into a replaced piece.
  const std::vector<std::size_t> anchors = AnchorPositions(text, anchor);
  std::vector<std::vector<std::size_t>> occurrences(oldIndex.size());
  for (std::size_t a = 0; a < anchors.size(); ++a) {
    const std::size_t p = anchors[a];
    const std::size_t next = a + 1 < anchors.size() ? anchors[a + 1] : text.size();
    if (next < text.size() && StartsALongerOld(text.substr(p, next - p), sortedOlds)) {
      return std::nullopt;
    }
    for (std::size_t length : lengths) {
      if (p + length > text.size())
        break;
      const auto found = oldIndex.find(text.substr(p, length));
      if (found != oldIndex.end())
        occurrences[found->second].push_back(p);
    }
  }

  // Each replacement takes, left to right, the occurrences of its old that no earlier
  // replacement covered or touched. An old seen before has nothing left to take.
  std::map<std::size_t, Span> chosen;
  std::unordered_set<std::size_t> done;
  for (std::size_t i = 0; i < replacements.size(); ++i) {
    const std::size_t o = oldIndex.at(replacements[i].old);
    if (!done.insert(o).second)
      continue;
    const std::size_t length = replacements[i].old.size();
    std::size_t passEnd = 0;
    for (std::size_t p : occurrences[o]) {
      if (p < passEnd)
        continue;
      const auto after = chosen.lower_bound(p);
      if (after != chosen.end() && after->first < p + length)
        continue;
      if (after != chosen.begin() && std::prev(after)->second.end > p)
        continue;
      chosen.emplace(p, Span{p + length, i});
      passEnd = p + length;
    }
  }

  Text result;
  result.reserve(text.size());
  std::size_t copied = 0;
  for (const auto& [start, span] : chosen) {
    result.append(text.substr(copied, start - copied));
    result.append(replacements[span.replacement].replacement);
    copied = span.end;
  }
  result.append(text.substr(copied));
  return result;
}

Text ReplaceInOrder(std::string_view text, const std::vector<Replacement>& replacements) {
  if (std::optional<Text> onePass = ReplaceInOnePass(text, replacements))
    return *onePass;
  Text result(text);
  for (const Replacement& r : replacements)
    result = TextReplace(result, r.old, r.replacement);
  return result;
}

}  // namespace kelvrane
