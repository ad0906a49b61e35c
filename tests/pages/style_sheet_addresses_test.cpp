// The style sheets of a page and the pictures of a style sheet, read without fetching.
#include "pages/style_sheet_addresses.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kelvrane {
namespace {

TEST(StyleSheetOfMatchTest, QuotesAndSuffixesGoOnlySheetsStay) {
  // The match still carries what followed the address, such as a quote or ')". Suffixes go before
  // the ".css" test: taking _40x40.jpg out of a.cs_40x40.jpgs joins "a.cs" and "s" into a.css,
  // which then passes. Bytes above 0x7F, as in the GBK character here, are no control characters
  // and stay.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"http://s.test/a.css\"", "http://s.test/a.css"},
      {"http://s.test/a.css?v=2')\"", "http://s.test/a.css?v=2"},
      {"http://s.test/x.js\"", std::nullopt},
      {"http://s.test/a.CSS\"", std::nullopt},  // ".css" in lower case only
      // The marketplaces' style-sheet suffixes go before the test, in their order.
      {"http://s.test/a.css_30x30.jpg\"", "http://s.test/a.css"},
      {"http://s.test/a.cs_40x40.jpgs\"", "http://s.test/a.css"},
      {"http://s.test/b.jpg_160x160.jpg_.webp\"", std::nullopt},
      // A control character makes no address.
      {"http://s.test/a\x1b]0;x\x07.css\"", std::nullopt},
      {"http://s.test/a\t.css\"", std::nullopt},
      {"http://s.test/\xD6\xD0.css\"", "http://s.test/\xD6\xD0.css"},
  };
  for (const auto& [match, sheet] : cases) {
    const std::optional<Text> found = StyleSheetOfMatch(match);
    // The match may hold control characters, so it is printed with them escaped.
    EXPECT_EQ(found, sheet) << testing::PrintToString(match);
  }
}

TEST(StyleSheetAddressesTest, EveryMatchThatNamesASheetInPageOrder) {
  // Of five addresses two must go: the script, which is no sheet, and the one with a control
  // character. The query of two.css stays, and only the quotes after it are cut.
  const std::string page =
      "<link href=\"http://s.test/one.css\"><script src=\"http://s.test/a.js\"></script>"
      "<link href='http://s.test/two.css?x=1'\"><link href=\"https://s.test/three.css\">"
      "<link href=\"http://s.test/bad\x01.css\">";
  EXPECT_EQ(StyleSheetAddresses(page),
            (std::vector<Text>{"http://s.test/one.css", "http://s.test/two.css?x=1",
                               "https://s.test/three.css"}));
  EXPECT_TRUE(StyleSheetAddresses("").empty());
}

TEST(SheetPicturesTest, PicturesInsideUrlWithTheirKinds) {
  // The url may be bare or in either quote. The .svg has no known kind, and the address with a
  // control character is dropped. In g.png?x.jpg the kind is .jpg although .png comes first, the
  // same order of kinds as for any picture address.
  const std::string sheet =
      ".a{background:url(http://p.test/a.png)}"
      ".b{background:url('http://p.test/b.jpg')}"
      ".c{background:url(\"http://p.test/c.gif\")}"
      ".d{background:url(http://p.test/d.svg)}"
      ".e{background:url(https://p.test/e.jpg)}"  // the pattern takes "http://" only
      ".f{background:url(http://p.test/f\x1b.jpg)}"
      ".g{background:url(http://p.test/g.png?x.jpg)}";
  const std::vector<SheetPicture> pictures = SheetPictures(sheet);
  std::vector<std::pair<std::string, std::string>> found;
  for (const SheetPicture& picture : pictures) {
    // Pairs of strings can be compared and printed as one list, so a failure shows all pictures
    // found.
    found.emplace_back(picture.address, picture.kind);
  }
  EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{
                       {"http://p.test/a.png", ".png"},
                       {"http://p.test/b.jpg", ".jpg"},
                       {"http://p.test/c.gif", ".gif"},
                       {"http://p.test/g.png?x.jpg", ".jpg"},
                   }));
}

}  // namespace
}  // namespace kelvrane
