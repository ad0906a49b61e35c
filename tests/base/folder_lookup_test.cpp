// A FolderLookup keeps the names of the folders it has looked in; whatever happens to a folder
// between two questions, it answers as PathExistsBelow does. And the wildcard matching of a
// last level.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/folder_lookup.h"
#include "files_test_support.h"

namespace kelvrane {
namespace {

using FolderLookupTest = FilesTest;

TEST_F(FolderLookupTest, AnswersAsPathExistsBelowWhileTheFolderChanges) {
  fs::create_directories(Native("d"));
  fs::create_directories(Native("e"));
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The steps build on one another, so their order matters: a1.jpg becomes b1.jpg, leaves for e as
  // a2.jpg and comes back as a3.jpg. For "d/a?.jpg" the answer thus turns true, false, true and
  // false again.
  const std::vector<Step> steps = {
      {"empty", [] {}},
      {"a file", [&] { Put("d/a1.jpg", "1"); }},
      {"a folder", [&] { fs::create_directory(Native("d/sub1")); }},
      {"renamed", [&] { fs::rename(Native("d/a1.jpg"), Native("d/b1.jpg")); }},
      {"moved out", [&] { fs::rename(Native("d/b1.jpg"), Native("e/a2.jpg")); }},
      {"moved in", [&] { fs::rename(Native("e/a2.jpg"), Native("d/a3.jpg")); }},
      {"removed", [&] { fs::remove(Native("d/a3.jpg")); }},
      {"folder replaced",
       [&] {
         // Removed and made anew with no question in between, so the same path now names a
         // different folder with other contents.
         fs::remove_all(Native("d"));
         fs::create_directory(Native("d"));
         Put("d/x.png", "x");
       }},
      {"folder gone", [&] { fs::remove_all(Native("d")); }},
  };
  const char* const patterns[] = {"d/a?.jpg", "d/*",     "d/?",      "d/..", "d/b*",
                                  "d/sub?",   "d/*.png", "e/a?.jpg", "e/*"};
  // One lookup serves every step, so names it kept from an earlier step would show up here as a
  // wrong answer; a new lookup for each step could not reveal that.
  FolderLookup lookup;
  for (const Step& step : steps) {
    step.change();
    for (const char* pattern : patterns) {
      // The expected value is asked of the file system at the same moment, so no table of answers
      // has to follow the steps.
      EXPECT_EQ(lookup.PathExistsBelow(Win(), Win(pattern)), PathExistsBelow(Win(), Win(pattern)))
          << step.what << ": " << pattern;
    }
  }
}

// The matches that every system's file search makes alike; '?' stands for one character, a
// Chinese one included.
TEST(NameMatchesWildcardsTest, StarsAndQuestionMarks) {
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"a?.jpg", "a1.jpg", true},  {"a?.jpg", "a12.jpg", false},
      {"a?.jpg", "a.jpg", false},  {"*", "", true},
      {"*", "任何名字.txt", true}, {"?", "详", true},
      {"??", "详", false},         {"详*", "详情.html", true},
      {"*.png", "x.jpg", false},   {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},    {"*c", "abcbc", true},
      {"a**", "a", true},          {"x", "x", true},
      {"x", "xx", false},          {"?情.html", "详情.html", true},
      {"*?*", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameMatchesWildcards(c.pattern, c.name), c.matches)
        << c.pattern << " against " << c.name;
  }
}

}  // namespace
}  // namespace kelvrane
