// Anchor tags removed from a description.
#include "pages/hyperlinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codepage.h"

namespace kelvrane {
namespace {

TEST(RemoveHyperlinksTest, AnchorTagsGoTheirTextStays) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x<a href=y>link</a>z", "xlinkz"},
      {"", ""},
      {"no links", "no links"},
      {"<A HREF=x>t</A>", "<A HREF=x>t</A>"},
      {"a</a>b</A>", "ab</A>"},
      {"<a href=1>a</a><a href=1>b</a><a href=2>c</a>", "abc"},
      {"<a <a href=y>t</a>", "<a t"},  // the empty piece removes nothing
      {"<a >x</a>", "x"},              // an empty body still makes a tag
      {"<a href=x", "<a href=x"},      // no ">": nothing to remove
      {"p<a x>q<a x", "pq<a x"},
      {"<a x><a y", "<a y"},
      {"tail <a ", "tail <a "},
      {"<a href=\"x\" title=\"中\">中文</a>", "中文"},
      // Tags go piece after piece: removing one can join text into a tag that a later piece
      // names, and that tag goes too.
      {"<p><a href=u<a href=v>w>text</a><a href=uw>more</a></p>", "<p>textmore</p>"},
      {"<a x<a y>>t", "<a x>t"},  // ... but not for an earlier piece
      {"<a y>>t<a x<a y>>", ">t"},
      {"<a b<a a<a c>>>t", "<a b<a a>>t"},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(RemoveHyperlinksFromText(Gbk(text)), Gbk(expected)) << text;
  }
  // A "<" that is the second byte of a double-byte unit starts no tag.
  EXPECT_EQ(RemoveHyperlinksFromText("\x81<a href=y>t"), "\x81<a href=y>t");
  EXPECT_EQ(RemoveHyperlinksFromText("\x81</a>"), "\x81</a>");
  EXPECT_EQ(RemoveHyperlinksFromText("\xB0\xA1<a x>y"), "\xB0\xA1y");
}

TEST(RemoveHyperlinksTest, ManyLinksInALongDescription) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 100000; ++i) {
    const std::string n = std::to_string(i);
    text += "<p><a href=\"http://s.test/" + n + "\">" + n + "</a></p>\r\n";
    expected += "<p>" + n + "</p>\r\n";
  }
  EXPECT_EQ(RemoveHyperlinksFromText(text), expected);
}

}  // namespace
}  // namespace kelvrane
