// The names of description pictures under smart classification.
#include "jobs/description.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kelvrane::test {
namespace {

// Pins the names of numbered description pictures at the borders where they change. Ten numbers
// share a letter, so 26 letters cover 1 to 260; from 261 on, the name is Z followed by the number
// itself. A table checks both ways of numbering, and a sweep then looks for repeats.
struct LetterCase {
  int number;
  bool byDownload;
  std::string name;
};

TEST(LetterDigitNameTest, ByCandidateAndByDownload) {
  const LetterCase cases[] = {
      {1, false, "A0"},   {10, false, "A9"},  {11, false, "B0"},    {25, false, "C4"},
      {251, false, "Z0"}, {260, false, "Z9"}, {261, false, "Z261"}, {1000, false, "Z1000"},
      {1, true, "A1"},    {9, true, "A9"},    {10, true, "A10"},    {11, true, "B1"},
      {20, true, "B10"},  {260, true, "Z10"}, {261, true, "Z261"},
  };
  for (const LetterCase& c : cases) {
    EXPECT_EQ(LetterDigitName(c.number, c.byDownload), c.name) << c.number;
  }
}

TEST(LetterDigitNameTest, NamesStayPlainAndDistinctPastTheAlphabet) {
  for (bool byDownload : {false, true}) {
    // Each way of numbering needs its own set: A1 is number 2 by candidate but number 1 by
    // download, so names are distinct only within one way.
    std::set<std::string> seen;
    for (int n = 1; n <= 3000; ++n) {
      const Text name = LetterDigitName(n, byDownload);
      EXPECT_TRUE(seen.insert(name).second) << n << " repeats " << name;
      for (char c : name) {
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << n << ": " << name;
      }
    }
  }
}

}  // namespace
}  // namespace kelvrane::test
