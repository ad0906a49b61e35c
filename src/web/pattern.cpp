#include "web/pattern.h"

#include <boost/regex.hpp>
#include <exception>

namespace kelvrane {

// Perl syntax with the engine's default match flags: "." matches every byte, line breaks
// included (match_not_dot_newline is never passed), and "^" and "$" also match at line breaks
// (no_mod_m is never set).
struct Pattern::Compiled {
  boost::regex expression;
  bool caseSensitive = true;
  bool multiLine = true;
};

Pattern::Pattern() = default;
Pattern::~Pattern() = default;
Pattern::Pattern(Pattern&&) noexcept = default;
Pattern& Pattern::operator=(Pattern&&) noexcept = default;

void Pattern::set(std::unique_ptr<Compiled> compiled) {
  compiled_ = std::move(compiled);
}

bool PatternCompile(Pattern& pattern, std::string_view expression, bool caseSensitive) {
  try {
    auto compiled = std::make_unique<Pattern::Compiled>();
    boost::regex::flag_type flags = boost::regex::perl;
    if (!caseSensitive) {
      flags |= boost::regex::icase;
    }
    compiled->expression.assign(expression.begin(), expression.end(), flags);
    compiled->caseSensitive = caseSensitive;
    pattern.set(std::move(compiled));
    return true;
  } catch (const std::exception&) {
    pattern.set(nullptr);  // an expression that does not compile leaves none behind
    return false;
  }
}

MatchList PatternFindAll(const Pattern& pattern, std::string_view t) {
  MatchList matches;
  const Pattern::Compiled* compiled = pattern.compiled();
  if (t.empty() || compiled == nullptr) {
    return matches;
  }
  const char* const text = t.data();
  const char* const end = text + t.size();
  try {
    boost::cmatch found;
    std::size_t from = 0;
    while (from <= t.size()) {
      // A fresh search from `from`: the engine sees that byte as the start of the text.
      if (!boost::regex_search(text + from, end, found, compiled->expression,
                               boost::match_default)) {
        break;
      }
      const std::size_t wholeStart = static_cast<std::size_t>(found[0].first - text);
      const std::size_t wholeEnd = static_cast<std::size_t>(found[0].second - text);
      // An empty match at the very start of the text ends the search.
      if (wholeEnd == 0) {
        break;
      }
      Match match;
      match.parts.reserve(found.size());
      for (std::size_t i = 0; i < found.size(); ++i) {
        MatchPart part;
        if (found[i].matched) {
          part.start = static_cast<std::size_t>(found[i].first - text);
          part.length = static_cast<std::size_t>(found[i].second - found[i].first);
          part.matched = true;
        }
        match.parts.push_back(part);
      }
      matches.push_back(std::move(match));
      // The next search begins after this match; an empty match steps one byte on so that
      // the search always moves forward.
      from = wholeEnd > wholeStart ? wholeEnd : wholeEnd + 1;
    }
  } catch (const std::exception&) {
    // The engine gave up (too complex, out of stack or memory): keep the matches so far.
  }
  return matches;
}

Text MatchText(const Match& match, std::string_view t) {
  if (match.parts.empty() || !match.parts.front().matched) {
    return {};
  }
  const MatchPart& whole = match.parts.front();
  if (whole.start > t.size()) {
    return {};
  }
  return Text(t.substr(whole.start, whole.length));
}

}  // namespace kelvrane
