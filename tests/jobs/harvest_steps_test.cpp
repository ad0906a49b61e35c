// The small rules that the harvest phases share: the separator rule and the counter label.
#include <gtest/gtest.h>

#include <string>

#include "base/codepage.h"
#include "jobs/harvest_steps.h"

namespace kelvrane::test {
namespace {

// An input and its expected result. Later tests reuse it with other meanings: the kind of a
// picture, a folder with its separator, or the name of a job folder.
struct NameCase {
  std::string address;
  std::string name;
};

// The rule edits the text in place. An empty folder also gets a backslash, so it ends as "\" and
// does not stay empty.
TEST(SeparatorRuleTest, AddsOneBackslashOnlyWhenMissing) {
  const NameCase cases[] = {{"D:\\pics", "D:\\pics\\"}, {"D:\\pics\\", "D:\\pics\\"}, {"", "\\"}};
  for (const NameCase& c : cases) {
    Text folder = c.address;
    ApplySeparatorRule(folder);
    EXPECT_EQ(folder, c.name);
  }
  // A double-byte character whose second byte is a backslash counts as a separator.
  Text folder = "D:\\\x81\x5C";
  // This differs from AddressFileName, which leaves such a second byte alone as part of its
  // character. Here the closing 0x5C is enough, and no further backslash is added.
  ApplySeparatorRule(folder);
  EXPECT_EQ(folder, "D:\\\x81\x5C");
}

TEST(CounterLabelTest, Wording) {
  EXPECT_EQ(GbkToUtf8(CounterLabel(1)), "新下载：1个文件");
  EXPECT_EQ(GbkToUtf8(CounterLabel(12)), "新下载：12个文件");
}

}  // namespace
}  // namespace kelvrane::test
