#include "pages/ordered_replace_search.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace kelvrane {

namespace {

unsigned char ByteAt(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// The olds of sorted[lo, hi), which all begin with the same `depth` bytes, that go on with
// `byte`: [from, to).
std::pair<std::size_t, std::size_t> GoingOnWith(const std::vector<std::string_view>& sorted,
                                                std::size_t lo, std::size_t hi, std::size_t depth,
                                                unsigned char byte) {
  const auto first = sorted.begin() + static_cast<std::ptrdiff_t>(lo);
  const auto last = sorted.begin() + static_cast<std::ptrdiff_t>(hi);
  const auto from = std::partition_point(
      first, last, [&](std::string_view o) { return ByteAt(o, depth) < byte; });
  const auto to = std::partition_point(
      from, last, [&](std::string_view o) { return ByteAt(o, depth) <= byte; });
  return {static_cast<std::size_t>(from - sorted.begin()),
          static_cast<std::size_t>(to - sorted.begin())};
}

}  // namespace

SortedOlds::SortedOlds(std::vector<std::string_view> olds) : olds_(std::move(olds)) {
  std::erase(olds_, std::string_view());
  std::sort(olds_.begin(), olds_.end());
  olds_.erase(std::unique(olds_.begin(), olds_.end()), olds_.end());
}

std::vector<std::size_t> SortedOlds::Prefixes(std::string_view text) const {
  std::vector<std::size_t> found;
  // olds_[lo, hi) are the olds that begin with the `depth` bytes of the text.
  std::size_t lo = 0;
  std::size_t hi = olds_.size();
  for (std::size_t depth = 0;; ++depth) {
    if (lo < hi && olds_[lo].size() == depth) {
      found.push_back(lo++);  // the shortest sorts first
    }
    if (lo >= hi || depth >= text.size()) {
      return found;
    }
    std::tie(lo, hi) = GoingOnWith(olds_, lo, hi, depth, ByteAt(text, depth));
  }
}

OldsSearch::OldsSearch(const SortedOlds& olds) {
  const std::vector<std::string_view>& sorted = olds.All();
  // Each node stands for the olds sorted[lo, hi) that begin with its `depth` bytes. The nodes
  // are made breadth first, so that a node's children follow one another and every node of
  // a smaller depth is complete before a node's fallback is looked for.
  struct Olds {
    std::size_t depth;
    std::size_t lo;
    std::size_t hi;
  };
  std::vector<Olds> ranges = {{0, 0, sorted.size()}};
  nodes_.emplace_back();
  for (std::uint32_t node = 0; node < nodes_.size(); ++node) {
    auto [depth, lo, hi] = ranges[node];
    if (lo < hi && sorted[lo].size() == depth) {
      nodes_[node].old = static_cast<std::uint32_t>(lo++);
    }
    nodes_[node].firstChild = static_cast<std::uint32_t>(nodes_.size());
    while (lo < hi) {
      const unsigned char byte = ByteAt(sorted[lo], depth);
      const std::size_t to = GoingOnWith(sorted, lo, hi, depth, byte).second;
      Node child;
      child.byte = byte;
      if (node != 0) {
        child.fallback = Step(nodes_[node].fallback, byte);
      }
      nodes_.push_back(child);
      ranges.push_back({depth + 1, lo, to});
      ++nodes_[node].children;
      lo = to;
    }
  }
}

std::uint32_t OldsSearch::Child(std::uint32_t node, unsigned char byte) const {
  const auto first = nodes_.begin() + nodes_[node].firstChild;
  const auto last = first + nodes_[node].children;
  const auto found =
      std::partition_point(first, last, [byte](const Node& child) { return child.byte < byte; });
  return found != last && found->byte == byte ? static_cast<std::uint32_t>(found - nodes_.begin())
                                              : 0;
}

std::uint32_t OldsSearch::Step(std::uint32_t node, unsigned char byte) const {
  for (;;) {
    if (const std::uint32_t child = Child(node, byte)) {
      return child;
    }
    if (node == 0) {
      return 0;
    }
    node = nodes_[node].fallback;
  }
}

std::vector<std::size_t> OldsSearch::Occurring(std::string_view text) {
  if (++search_ == 0) {
    for (Node& node : nodes_) {
      node.seen = 0;
    }
    search_ = 1;
  }
  std::vector<std::size_t> found;
  std::uint32_t node = 0;
  for (char c : text) {
    node = Step(node, static_cast<unsigned char>(c));
    // Every old that ends here is on the way back from this node; a node passed before in
    // this search has had its whole way back looked at, so each node is looked at once.
    for (std::uint32_t back = node; back != 0 && nodes_[back].seen != search_;
         back = nodes_[back].fallback) {
      nodes_[back].seen = search_;
      if (nodes_[back].old != kNoOld) {
        found.push_back(nodes_[back].old);
      }
    }
  }
  return found;
}

}  // namespace kelvrane
