// The keys that name a description address and the 1688 JSON description form.
#include "pages/description_forms.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kelvrane {
namespace {

struct KeyCase {
  std::string name;
  std::string page;
  std::string key;
  std::optional<std::string> address;
};

TEST(AddressAfterKeyTest, TakesTheFirstQuotedAddressAfterTheKey) {
  const std::string far(kKeyValueReach, ' ');
  const KeyCase cases[] = {
      {"DoubleQuoted", "{\"apiItemDesc\":\"http://d/a.js\"}", "\"apiItemDesc\"", "http://d/a.js"},
      {"SchemeAloneIsSkipped", "x(\"https:\" === p ? \"//d/b.js\" : \"//s/b.js\")", "x(",
       "//d/b.js"},
      {"SingleQuoted", "descUrl : p==='http:' ? '//s/c.js' : '//d/c.js'", "descUrl", "//s/c.js"},
      {"LaterOccurrence", "descUrl:0; descUrl:'//d/e.js'", "descUrl", "//d/e.js"},
      {"NoAddress", "descUrl:'/rel/x.js'", "descUrl", std::nullopt},
      {"TooFar", "descUrl:" + far + "'//d/f.js'", "descUrl", std::nullopt},
      {"UnclosedQuote", "descUrl:'//d/g.js", "descUrl", std::nullopt},
      {"NoKey", "'//d/h.js'", "descUrl", std::nullopt},
      {"EmptyKey", "'//d/h.js'", "", std::nullopt},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(AddressAfterKey(c.page, c.key), c.address) << c.name;
  }
}

TEST(IsFetchableAddressTest, NeedsASchemeOrTwoSlashesAndAHost) {
  for (const char* yes : {"http://h", "HTTPS://h/x", "//h/x"}) {
    EXPECT_TRUE(IsFetchableAddress(yes)) << yes;
  }
  for (const char* no : {"", "https:", "http://", "//", "///x", "/x", "ftp://h", "h/x"}) {
    EXPECT_FALSE(IsFetchableAddress(no)) << no;
  }
}

TEST(DescriptionDocumentTextTest, UnescapesTheJsonFormOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"var offer_details={\"content\":\"<p a=\\\"1\\\">x<\\/p>\\n\\\\\\q\"};",
       "<p a=\"1\">x</p>\n\\\\q"},
      {"var offer_details={\"content\":\"never ends", ""},
      {"var offer_details={\"other\":1};", "var offer_details={\"other\":1};"},
      {"var desc='<p>\\/x<\\/p>';", "var desc='<p>\\/x<\\/p>';"},
      // A GBK character whose second byte is a backslash stays whole.
      {"var offer_details={\"content\":\"\x95\\\"}", "\x95\\"},
  };
  for (const auto& [document, text] : cases) {
    EXPECT_EQ(DescriptionDocumentText(document), text) << document;
  }
}

}  // namespace
}  // namespace kelvrane
