#include "pages/ordered_replace.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <map>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/text.h"
#include "pages/ordered_replace_search.h"

namespace kelvrane {

namespace {

constexpr std::size_t kMaxAnchor = 4;

// Scanning `t` unit by unit from its start ends exactly at its end.
bool EndsOnUnitBoundary(std::string_view t) {
  std::size_t i = 0;
  while (i < t.size()) {
    i += UnitSize(t, i);
  }
  return i == t.size();
}

std::string_view CommonAnchor(const std::vector<Replacement>& replacements) {
  std::string_view anchor = replacements.front().old;
  anchor = anchor.substr(0, std::min(anchor.size(), kMaxAnchor));
  for (const Replacement& r : replacements) {
    std::size_t same = 0;
    while (same < anchor.size() && same < r.old.size() && r.old[same] == anchor[same]) {
      ++same;
    }
    anchor = anchor.substr(0, same);
  }
  for (char c : anchor) {
    if (IsLeadByte(c)) {
      return {};
    }
  }
  return anchor;
}

// Whether the replacement, put between any two texts, could complete an anchor with the bytes
// around it: one that begins before it and ends in it, begins in it and ends after it, or
// spans all of it. Those anchors are not in the original text, so one pass would miss them.
bool CanCompleteAnAnchor(std::string_view replacement, std::string_view anchor) {
  if (replacement.size() < anchor.size()) {
    return true;
  }
  for (std::size_t k = 1; k < anchor.size(); ++k) {
    if (replacement.substr(0, k) == anchor.substr(anchor.size() - k) ||
        replacement.substr(replacement.size() - k) == anchor.substr(0, k)) {
      return true;
    }
  }
  return false;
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
    if (text.compare(i, anchor.size(), anchor) == 0) {
      positions.push_back(i);
    }
    ++i;
  }
  return positions;
}

// Whether `piece` is the beginning of some longer `old` (olds sorted).
bool StartsALongerOld(std::string_view piece, const std::vector<std::string_view>& sortedOlds) {
  auto it = std::lower_bound(sortedOlds.begin(), sortedOlds.end(), piece);
  for (; it != sortedOlds.end() && it->substr(0, piece.size()) == piece; ++it) {
    if (it->size() > piece.size()) {
      return true;
    }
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
  if (replacements.empty()) {
    return Text(text);
  }
  const std::string_view anchor = CommonAnchor(replacements);
  if (anchor.empty()) {
    return std::nullopt;
  }
  for (const Replacement& r : replacements) {
    if (!EndsOnUnitBoundary(r.old) || !EndsOnUnitBoundary(r.replacement) ||
        r.replacement.find(anchor) != Text::npos || CanCompleteAnAnchor(r.replacement, anchor)) {
      return std::nullopt;
    }
  }

  std::vector<std::string_view> allOlds;
  for (const Replacement& r : replacements) {
    allOlds.emplace_back(r.old);
  }
  const SortedOlds sortedOlds(std::move(allOlds));

  // Where each distinct old occurs in the original text, and the check that no occurrence
  // could reach into a replaced piece. Once that holds, every occurrence at an anchor ends
  // before the next anchor, so the look-ups read each byte of the text once.
  const std::vector<std::size_t> anchors = AnchorPositions(text, anchor);
  std::vector<std::vector<std::size_t>> occurrences(sortedOlds.Count());
  for (std::size_t a = 0; a < anchors.size(); ++a) {
    const std::size_t p = anchors[a];
    const std::size_t next = a + 1 < anchors.size() ? anchors[a + 1] : text.size();
    if (next < text.size() && StartsALongerOld(text.substr(p, next - p), sortedOlds.All())) {
      return std::nullopt;
    }
    for (std::size_t old : sortedOlds.Prefixes(text.substr(p, next - p))) {
      occurrences[old].push_back(p);
    }
  }

  // Each replacement takes, left to right, the occurrences of its old that no earlier
  // replacement covered or touched. An old seen before has nothing left to take.
  std::map<std::size_t, Span> chosen;
  std::unordered_set<std::size_t> done;
  for (std::size_t i = 0; i < replacements.size(); ++i) {
    const std::vector<std::string_view>& olds = sortedOlds.All();
    const auto o = static_cast<std::size_t>(
        std::lower_bound(olds.begin(), olds.end(), std::string_view(replacements[i].old)) -
        olds.begin());
    if (!done.insert(o).second) {
      continue;
    }
    const std::size_t length = replacements[i].old.size();
    std::size_t passEnd = 0;
    for (std::size_t p : occurrences[o]) {
      if (p < passEnd) {
        continue;
      }
      const auto after = chosen.lower_bound(p);
      if (after != chosen.end() && after->first < p + length) {
        continue;
      }
      if (after != chosen.begin() && std::prev(after)->second.end > p) {
        continue;
      }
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

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The distinct, non-empty olds, and for each the positions in the list of replacements where
// it stands.
class OldIndex {
 public:
  explicit OldIndex(const std::vector<Replacement>& replacements)
      : olds_(OldsOf(replacements)), search_(olds_), uses_(olds_.Count()) {
    for (std::size_t i = 0; i < replacements.size(); ++i) {
      if (!replacements[i].old.empty()) {
        uses_[Number(replacements[i].old)].push_back(i);
      }
    }
  }

  // Every old that occurs in `text` as plain bytes, wherever it stands, by its number.
  std::vector<std::size_t> Occurring(std::string_view text) { return search_.Occurring(text); }

  // The first replacement at or after `from` whose old is among `olds`, or kNone.
  std::size_t NextUse(const std::vector<std::size_t>& olds, std::size_t from) const {
    std::size_t next = kNone;
    for (std::size_t old : olds) {
      const std::vector<std::size_t>& positions = uses_[old];
      const auto it = std::lower_bound(positions.begin(), positions.end(), from);
      if (it != positions.end()) {
        next = std::min(next, *it);
      }
    }
    return next;
  }

 private:
  static SortedOlds OldsOf(const std::vector<Replacement>& replacements) {
    std::vector<std::string_view> olds;
    olds.reserve(replacements.size());
    for (const Replacement& r : replacements) {
      olds.emplace_back(r.old);
    }
    return SortedOlds(std::move(olds));
  }

  std::size_t Number(std::string_view old) const {
    const std::vector<std::string_view>& all = olds_.All();
    return static_cast<std::size_t>(std::lower_bound(all.begin(), all.end(), old) - all.begin());
  }

  SortedOlds olds_;
  OldsSearch search_;
  std::vector<std::vector<std::size_t>> uses_;
};

// ASCII bytes that no replacement holds and that no old holds except as its last byte. No
// occurrence of an old, in the text as it stands after any number of replacements, reaches
// past such a byte, and the position after an ASCII byte is always where a unit starts.
std::array<bool, 128> CutBytes(const std::vector<Replacement>& replacements) {
  std::array<bool, 128> cut{};
  cut.fill(true);
  cut[0] = false;
  const auto rule_out = [&cut](std::string_view bytes) {
    for (char c : bytes) {
      if (!IsLeadByte(c)) {
        cut[static_cast<unsigned char>(c)] = false;
      }
    }
  };
  for (const Replacement& r : replacements) {
    if (r.old.empty()) {
      continue;  // replaces nothing
    }
    rule_out(std::string_view(r.old).substr(0, r.old.size() - 1));
    rule_out(r.replacement);
  }
  return cut;
}

// The text cut after every cut byte into pieces that the replacements change one by one, each
// on its own. A piece that loses its cut byte joins the piece after it, as the text would.
class Pieces {
 public:
  Pieces(std::string_view text, const std::array<bool, 128>& cut) : text_(text) {
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (!IsLeadByte(text[i]) && cut[static_cast<unsigned char>(text[i])]) {
        pieces_.push_back({begin, i + 1, pieces_.size() + 1, text[i]});
        begin = i + 1;
      }
    }
    if (begin < text.size() || pieces_.empty()) {
      pieces_.push_back({begin, text.size(), pieces_.size() + 1, '\0'});
    }
    pieces_.back().next = kNone;
  }

  std::size_t Count() const { return pieces_.size(); }
  bool Alive(std::size_t piece) const { return pieces_[piece].alive; }

  std::string_view Of(std::size_t piece) const {
    const auto changed = changed_.find(piece);
    if (changed != changed_.end()) {
      return changed->second;
    }
    return text_.substr(pieces_[piece].begin, pieces_[piece].end - pieces_[piece].begin);
  }

  void Set(std::size_t piece, Text text) { changed_[piece] = std::move(text); }

  // Joins the piece with those after it for as long as it has lost its cut byte.
  void JoinWhileUncut(std::size_t piece) {
    Piece& p = pieces_[piece];
    while (p.next != kNone && (Of(piece).empty() || Of(piece).back() != p.cutByte)) {
      Piece& next = pieces_[p.next];
      Text joined = TextJoin({Of(piece), Of(p.next)});
      changed_.erase(p.next);
      next.alive = false;
      p.cutByte = next.cutByte;
      p.next = next.next;
      Set(piece, std::move(joined));
    }
  }

  Text Joined() const {
    Text out;
    out.reserve(text_.size());
    for (std::size_t piece = 0; piece != kNone; piece = pieces_[piece].next) {
      out.append(Of(piece));
    }
    return out;
  }

 private:
  struct Piece {
    std::size_t begin;
    std::size_t end;
    std::size_t next;  // the next living piece, or kNone
    char cutByte;      // the byte it ends with; '\0' for a last piece without one
    bool alive = true;
  };
  std::string_view text_;
  std::vector<Piece> pieces_;
  std::unordered_map<std::size_t, Text> changed_;
};

}  // namespace

Text ReplaceByPieces(std::string_view text, const std::vector<Replacement>& replacements) {
  OldIndex index(replacements);
  Pieces pieces(text, CutBytes(replacements));

  // Each piece waits for the next replacement whose old it holds; the replacements are made
  // in their order, every waiting piece at once.
  using Waiting = std::pair<std::size_t, std::size_t>;  // replacement, piece
  std::priority_queue<Waiting, std::vector<Waiting>, std::greater<>> queue;
  std::vector<std::size_t> waitsFor(pieces.Count(), kNone);
  const auto schedule = [&](std::size_t piece, std::size_t from) {
    waitsFor[piece] = index.NextUse(index.Occurring(pieces.Of(piece)), from);
    if (waitsFor[piece] != kNone) {
      queue.emplace(waitsFor[piece], piece);
    }
  };
  for (std::size_t piece = 0; piece < pieces.Count(); ++piece) {
    schedule(piece, 0);
  }

  std::vector<std::size_t> batch;
  while (!queue.empty()) {
    const std::size_t r = queue.top().first;
    batch.clear();
    while (!queue.empty() && queue.top().first == r) {
      const std::size_t piece = queue.top().second;
      queue.pop();
      if (pieces.Alive(piece) && waitsFor[piece] == r) {
        batch.push_back(piece);
      }
    }
    std::sort(batch.begin(), batch.end());
    batch.erase(std::unique(batch.begin(), batch.end()), batch.end());
    for (std::size_t piece : batch) {
      pieces.Set(piece,
                 TextReplace(pieces.Of(piece), replacements[r].old, replacements[r].replacement));
    }
    for (std::size_t piece : batch) {
      if (pieces.Alive(piece)) {
        pieces.JoinWhileUncut(piece);
      }
    }
    for (std::size_t piece : batch) {
      if (pieces.Alive(piece)) {
        schedule(piece, r + 1);
      }
    }
  }
  return pieces.Joined();
}

Text ReplaceInOrder(std::string_view text, const std::vector<Replacement>& replacements) {
  if (std::optional<Text> onePass = ReplaceInOnePass(text, replacements)) {
    return *onePass;
  }
  return ReplaceByPieces(text, replacements);
}

}  // namespace kelvrane
