// Which addresses name pictures, and of which kind.
#include "pages/picture_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvrane {
namespace {

struct KindCase {
  std::string address;
  std::string kind;
};

TEST(PictureKindTest, FirstKindInOrder) {
  // The order of the kinds decides, not their place in the address: x.png?x.jpg is .jpg and
  // x.png.gif is .gif, though .png stands first in both. Matching is case-sensitive, so x.JPG has
  // no kind.
  const KindCase cases[] = {
      {"http://a/x.jpg", ".jpg"},     {"http://a/x.png?x.jpg", ".jpg"}, {"http://a/x.gif", ".gif"},
      {"http://a/x.png.gif", ".gif"}, {"http://a/x.png", ".png"},       {"http://a/x.JPG", ""},
      {"http://a/x.jpeg", ""},        {"http://a/x.webp", ""},
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(PictureKind(c.address), c.kind) << c.address;
    EXPECT_EQ(IsPicture(c.address), !c.kind.empty()) << c.address;
  }
}

}  // namespace
}  // namespace kelvrane
