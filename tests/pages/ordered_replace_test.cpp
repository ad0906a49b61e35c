// Many replacements in one text, each on the result of the ones before it: the pieces and the
// one-pass method against one replacement after another.
#include "pages/ordered_replace.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/text.h"

namespace kelvrane {
namespace {

Text OneByOne(std::string_view text, const std::vector<Replacement>& replacements) {
  Text result(text);
  for (const Replacement& r : replacements) {
    result = TextReplace(result, r.old, r.replacement);
  }
  return result;
}

TEST(ReplaceInOrderTest, SameAsOneReplacementAfterAnother) {
  // Prefixes, repeats, links that hold addresses and double-byte text around them.
  const std::string a = "http://h/a.jpg";
  const std::string b = "http://h/a.jpg_x.jpg";
  const std::vector<std::pair<std::string, std::vector<Replacement>>> cases = {
      {"<img src=\"" + a + "\"><img src=\"" + b + "\">" + a,
       {{a, "file:///A0.jpg"}, {b, "file:///A1.jpg"}}},
      {"<img src=\"" + b + "\"><img src=\"" + a + "\">", {{b, "file:///B"}, {a, "file:///A"}}},
      {"\xB0\xA1http://h/\xB0http://h/x.gif", {{"http://h/x.gif", "L1"}, {"http://h/\xB0", "L2"}}},
      {"http://h/a.gihttp://z/b.jpg http://h/a.gif",
       {{"http://z/b.jpg", "file:///x"}, {"http://h/a.gif", "L"}}},
      {"http://x http://x", {{"http://x", "http://x/y"}, {"http://x/y", "Z"}}},
      {"http://x/ahttp://x/ahttp://x/a", {{"http://x/ahttp://x/a", "Q"}, {"http://x/a", "R"}}},
      {"\x81http://x/a http://x/a", {{"http://x/a", "L"}}},
      {"", {{a, "L"}}},
      {a, {}},
      // A link ending in the first bytes of "http" joins the text after it into an address.
      {"http://a.jpgp://b.jpg", {{"http://a.jpg", "file:///s/xhtt"}, {"http://b.jpg", "B"}}},
      {"http://a.jpgtp://b.jpg", {{"http://a.jpg", "file:///s/xht"}, {"http://b.jpg", "B"}}},
      {"http://a.jpgttp://b.jpg", {{"http://a.jpg", "file:///s/xh"}, {"http://b.jpg", "B"}}},
      // ... and so does one starting with its last bytes, or one shorter than it.
      {"hthttp://a.jpg://b.jpg", {{"http://a.jpg", "tp"}, {"http://b.jpg", "B"}}},
      {"hthttp://a.jpgp://b.jpg", {{"http://a.jpg", "t"}, {"http://b.jpg", "B"}}},
      {"xhttp://a.jpg\"", {{"http://a.jpg", ""}, {"xhttp", "Y"}}},
      // A save folder holding "http": the links hold it too.
      {"<img src=\"" + a + "\"><img src=\"" + b + "\">",
       {{a, "file:///tmp/http/A0.jpg"}, {b, "file:///tmp/http/A1.jpg"}}},
      {"<img src=\"" + a + "\">", {{a, "file:///http://h/a.jpg_x.jpg"}, {b, "B"}}},
      // An address holding a second address.
      {"<img src=\"http://h/?u=http://h/a.jpg\"><img src=\"http://h/a.jpg\">",
       {{"http://h/a.jpg", "file:///A0.jpg"}, {"http://h/?u=http://h/a.jpg", "file:///A1.jpg"}}},
      {"<img src=\"http://h/?u=http://h/a.jpg\"><img src=\"http://h/a.jpg\">",
       {{"http://h/?u=http://h/a.jpg", "file:///A1.jpg"}, {"http://h/a.jpg", "file:///A0.jpg"}}},
      // A replaced cut byte joins two pieces.
      {"<a href=u<a href=v>w>t<a href=uw>m",
       {{"<a href=u>", ""}, {"<a href=v>", ""}, {"<a href=uw>", ""}}},
      {"\x81>http://a.jpg\"\x81\"http://a.jpg\"", {{"http://a.jpg", "L"}}},
  };
  for (const auto& [text, replacements] : cases) {
    EXPECT_EQ(ReplaceInOrder(text, replacements), OneByOne(text, replacements)) << text;
    EXPECT_EQ(ReplaceByPieces(text, replacements), OneByOne(text, replacements)) << text;
    if (const auto onePass = ReplaceInOnePass(text, replacements)) {
      EXPECT_EQ(*onePass, OneByOne(text, replacements)) << text;
    }
  }
}

TEST(ReplaceInOrderTest, PiecesAgreeWithOneByOneOnRandomTexts) {
  // Few distinct bytes, so that replacements often make, join and cover one another's olds:
  // cut bytes that replacements remove, olds ending in them, lead bytes before them.
  std::mt19937 random(11);
  const std::vector<std::string> pieces = {"h",  "ht", "http", "tp",       ">", "<a ",
                                           "\"", "x",  "\x81", "\xB0\xA1", " ", "p"};
  const auto make = [&](std::size_t most) {
    std::string out;
    const std::size_t count = random() % (most + 1);
    for (std::size_t i = 0; i < count; ++i) {
      out += pieces[random() % pieces.size()];
    }
    return out;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string text = make(16);
    std::vector<Replacement> replacements;
    const std::size_t count = 1 + random() % 5;
    for (std::size_t i = 0; i < count; ++i) {
      replacements.push_back({make(3), random() % 3 == 0 ? std::string() : make(2)});
    }
    const Text expected = OneByOne(text, replacements);
    ASSERT_EQ(ReplaceByPieces(text, replacements), expected) << testing::PrintToString(text);
    ASSERT_EQ(ReplaceInOrder(text, replacements), expected) << testing::PrintToString(text);
    if (const auto onePass = ReplaceInOnePass(text, replacements)) {
      ASSERT_EQ(*onePass, expected) << testing::PrintToString(text);
    }
  }
}

TEST(ReplaceInOrderTest, OnePassTakesAnOrdinaryDescription) {
  std::string description;
  std::vector<Replacement> links;
  for (int i = 0; i < 50; ++i) {
    const std::string address = "http://img.test/d/" + std::to_string(i % 40) + ".jpg";
    description += Utf8ToGbk("<p>描述</p><img src=\"") + address + "\">";
    links.push_back({address, "file:///tmp/s/A" + std::to_string(i) + ".jpg"});
  }
  const auto onePass = ReplaceInOnePass(description, links);
  ASSERT_TRUE(onePass.has_value());
  EXPECT_EQ(*onePass, OneByOne(description, links));
}

TEST(ReplaceInOrderTest, RandomTextsAgreeWithOneByOne) {
  std::mt19937 random(7);
  const std::vector<std::string> pieces = {"http://h/",   "a",        "b.jpg", "\"",
                                           "<img src=\"", "\xB0\xA1", "f",     "file://",
                                           " ",           "http://",  "\x81",  "http://h/a"};
  int onePassUsed = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = 0; i < 30; ++i) {
      text += pieces[random() % pieces.size()];
    }
    std::vector<Replacement> replacements;
    for (int i = 0; i < 5; ++i) {
      std::string old = "http://h/";
      for (int j = 0; j < 1 + static_cast<int>(random() % 3); ++j) {
        old += pieces[1 + random() % 3];
      }
      const std::string replacement =
          random() % 8 == 0 ? "http://h/a" : "file:///L" + std::to_string(i);
      replacements.push_back({old, replacement});
    }
    const Text expected = OneByOne(text, replacements);
    ASSERT_EQ(ReplaceInOrder(text, replacements), expected) << text;
    if (const auto onePass = ReplaceInOnePass(text, replacements)) {
      ++onePassUsed;
      ASSERT_EQ(*onePass, expected) << text;
    }
  }
  // Both methods were exercised.
  EXPECT_GT(onePassUsed, 200);
  EXPECT_LT(onePassUsed, 2000);
}

}  // namespace
}  // namespace kelvrane
