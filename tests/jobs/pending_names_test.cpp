// The index of waiting saves finds a match with a name that has wildcards exactly when trying
// every waiting name of the folder would: it may only leave out names that cannot match.
#include "jobs/pending_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/folder_lookup.h"

namespace kelvrane {
namespace {

// Whether any of `paths` is in the folder of `pattern` and matches its name.
bool AnyMatchesOneByOne(const std::vector<std::string>& paths, std::string_view pattern) {
  const std::size_t cut = pattern.find_last_of('/') + 1;
  for (const std::string& path : paths) {
    const std::size_t pathCut = path.find_last_of('/') + 1;
    if (std::string_view(path).substr(0, pathCut) == pattern.substr(0, cut) &&
        NameMatchesWildcards(pattern.substr(cut), std::string_view(path).substr(pathCut))) {
      return true;
    }
  }
  return false;
}

enum class Expect { Match, NoMatch, AsTheSystemFoldsCase };

struct PatternCase {
  std::string pattern;
  Expect expect;
};

TEST(PendingNamesTest, FindsWhatTryingEveryNameFinds) {
  std::vector<std::string> paths = {
      "/s/a/w1.jpg?v=2",
      "/s/a/W2.JPG",
      "/s/a/\xE4\xB8\xAD.jpg",   // 中.jpg
      "/s/a/p\xE4\xB8\xAD.jpg",  // p中.jpg
      "/s/a/pic",
      "/s/a/x*y",
      "/s/a/\xC3\x84rger.png",  // Ärger.png
      "/s/a/\xE2\x84\xAA"
      "elvin",  // the Kelvin sign, "k" in lower case
      "/s/b/w3.jpg",
      "top.jpg",
  };
  const PatternCase cases[] = {
      {"/s/a/w?.jpg*", Expect::Match},
      {"/s/a/?1.jpg*", Expect::Match},
      {"/s/a/W?.JPG", Expect::Match},
      {"/s/a/w?.JPG", Expect::AsTheSystemFoldsCase},
      {"/s/a/PIC*", Expect::AsTheSystemFoldsCase},
      {"/s/a/\xC3\xA4rger.pn?", Expect::AsTheSystemFoldsCase},  // ärger.pn?
      {"/s/a/kelvi?", Expect::AsTheSystemFoldsCase},
      {"/s/a/*", Expect::Match},
      {"/s/a/pi?", Expect::Match},
      {"/s/a/pic?", Expect::NoMatch},
      {"/s/a/p?.jpg", Expect::Match},
      {"/s/a/\xE4\xB8\xAD?jpg", Expect::Match},
      {"/s/a/?.jpg", Expect::Match},
      {"/s/a/x?y", Expect::Match},
      {"/s/a/w3.jpg?", Expect::NoMatch},
      {"/s/b/w?.jpg", Expect::Match},
      {"/s/c/*", Expect::NoMatch},
      {"top.*", Expect::Match},
      {"/top.*", Expect::NoMatch},
  };
  PendingNames index;
  for (const std::string& path : paths) {
    index.Add(path);
  }
  const auto check = [&](bool all) {
    for (const PatternCase& c : cases) {
      const bool oneByOne = AnyMatchesOneByOne(paths, c.pattern);
      EXPECT_EQ(index.AnyMatches(c.pattern), oneByOne) << c.pattern;
      if (all && c.expect != Expect::AsTheSystemFoldsCase) {
        EXPECT_EQ(oneByOne, c.expect == Expect::Match) << c.pattern;
      }
    }
  };
  check(true);
  // Names that are no longer waited for match nothing; a folder can empty.
  for (const std::string gone : {"/s/a/w1.jpg?v=2", "/s/a/pic", "/s/b/w3.jpg"}) {
    index.Remove(gone);
    std::erase(paths, gone);
  }
  check(false);
}

}  // namespace
}  // namespace kelvrane
