// Looking up many `old` texts of a list of replacements at once, in time linear in the text
// searched: the ordered replacement's searches, which a text that repeats an old's own beginning
// (a run of "http://" against an address holding "http://" many times) must not make
// quadratic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kelvrane {

// The distinct, non-empty olds in byte order, each known by its number in that order.
class SortedOlds {
 public:
  explicit SortedOlds(std::vector<std::string_view> olds);

  std::size_t Count() const { return olds_.size(); }
  std::string_view Old(std::size_t number) const { return olds_[number]; }
  const std::vector<std::string_view>& All() const { return olds_; }

  // The number of every old that `text` begins with, shortest first. The walk goes no further
  // into `text` than the longest old that text begins the way of.
  std::vector<std::size_t> Prefixes(std::string_view text) const;

 private:
  std::vector<std::string_view> olds_;
};

// Every old that occurs in a text, found in one pass over the text (Aho-Corasick): the olds
// make a tree of their beginnings, and a byte that leads nowhere falls back to the longest end
// of what was read that still begins an old, so that no byte of the text is read twice.
class OldsSearch {
 public:
  explicit OldsSearch(const SortedOlds& olds);

  // The number of each old that occurs in `text` as plain bytes, wherever it stands, in no
  // particular order and each once.
  std::vector<std::size_t> Occurring(std::string_view text);

 private:
  static constexpr std::uint32_t kNoOld = UINT32_MAX;

  struct Node {
    std::uint32_t firstChild = 0;  // the children are numbered one after another
    std::uint32_t children = 0;
    std::uint32_t fallback = 0;  // the node of the longest proper end that begins an old
    std::uint32_t old = kNoOld;  // the old that ends here
    std::uint32_t seen = 0;      // the search that last passed here on its way back
    unsigned char byte = 0;      // the byte that leads here from the parent
  };

  // The child of `node` reached by `byte`, or 0 (the root is nobody's child).
  std::uint32_t Child(std::uint32_t node, unsigned char byte) const;
  // Where `byte` leads from `node`, falling back as far as needed.
  std::uint32_t Step(std::uint32_t node, unsigned char byte) const;

  std::vector<Node> nodes_;
  std::uint32_t search_ = 0;
};

}  // namespace kelvrane
