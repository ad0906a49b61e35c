// Finding addresses in a Text with Perl-syntax regular expressions.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace kelvrane {

struct MatchPart {
  std::size_t start = 0;  // byte offset from the start of the searched Text
  std::size_t length = 0;
  bool matched = false;
};

// The whole match first, then each group.
struct Match {
  std::vector<MatchPart> parts;
};

using MatchList = std::vector<Match>;

class Pattern {
 public:
  Pattern();
  ~Pattern();
  Pattern(Pattern&&) noexcept;
  Pattern& operator=(Pattern&&) noexcept;

  struct Compiled;
  const Compiled* compiled() const { return compiled_.get(); }
  void set(std::unique_ptr<Compiled> compiled);

 private:
  std::unique_ptr<Compiled> compiled_;
};

bool PatternCompile(Pattern& pattern, std::string_view expression, bool caseSensitive = true);
MatchList PatternFindAll(const Pattern& pattern, std::string_view t);
Text MatchText(const Match& match, std::string_view t);

}  // namespace kelvrane
