// The small rules that the harvest phases share, and the names and links they make.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "base/codepage.h"
#include "base/text.h"
#include "jobs/address_box.h"
#include "jobs/description.h"
#include "jobs/harvest_steps.h"
#include "jobs/job_folder.h"
#include "jobs/local_file_link.h"
#include "jobs/ordered_replace.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

// One row of the address box rule: what the user typed, and the text expected after the box is
// left.
struct LeaveCase {
  std::string typed;
  std::string kept;
};

TEST(AddressAfterLeaveTest, HttpRule) {
  const LeaveCase cases[] = {
      {"a.b/c.htm?id=1", "http://a.b/c.htm?id=1"},
      {"http://a.b/c.htm?id=1", "http://a.b/c.htm?id=1"},
      {"x.cn/?u=http://y.cn", "http://x.cn/?u=y.cn"},
      // Secure addresses keep their scheme, in any letter case.
      {"https://a.b/c", "https://a.b/c"},
      {"HTTPS://a.b/c", "HTTPS://a.b/c"},
      {"hTTpS://a.b/c?u=http://d", "hTTpS://a.b/c?u=http://d"},
      // "HTTP://" in any letter case counts as "http://".
      {"HTTP://a.b/c", "http://a.b/c"},
      {"Http://a.b/c?u=hTTp://d", "http://a.b/c?u=d"},
      // A secure address behind a plain prefix is not given a second scheme.
      {"http://https://a.b", "https://a.b"},
      {"abc", "http://abc"},
  };
  for (const LeaveCase& c : cases) {
    EXPECT_EQ(AddressAfterLeave(c.typed), c.kept) << c.typed;
    // Leaving the box again changes nothing.
    EXPECT_EQ(AddressAfterLeave(AddressAfterLeave(c.typed)), c.kept) << c.typed;
  }
}

TEST(AddressAfterLeaveTest, PlaceholderComesBackWhenEmpty) {
  EXPECT_EQ(GbkToUtf8(AddressPlaceholder()), "请粘贴淘宝、天猫、阿里巴巴宝贝详情页的网址");
  EXPECT_EQ(AddressAfterLeave(""), AddressPlaceholder());
  EXPECT_EQ(AddressAfterLeave(AddressPlaceholder()), AddressPlaceholder());
}

// An input and its expected result. Later tests reuse it with other meanings: the kind of a
// picture, a folder with its separator, or the name of a job folder.
struct NameCase {
  std::string address;
  std::string name;
};

TEST(AddressFileNameTest, LastItemWithBackslashesMadeHarmless) {
  const NameCase cases[] = {
      {"http://a.b/c/d.jpg", "d.jpg"},
      {"http://a.b/c/d.jpg?v=2", "d.jpg?v=2"},
      {"http://a.b/c/", "c"},
      {"d.jpg", "d.jpg"},
      {"http://a.b/a\\..\\..\\x.jpg", "a_.._.._x.jpg"},
      {"http://a.b/..%5C..%5Cy.jpg", "..%5C..%5Cy.jpg"},
      {"", ""},
      // A separator after a byte that leads no double-byte character: 0x80 is the euro sign,
      // 0xFF stands alone and 0x81 takes no "/" as its second byte.
      {"http://a.b/x\x80\\y.jpg", "x\x80_y.jpg"},
      {"http://a.b/x\xFF\\y.jpg", "x\xFF_y.jpg"},
      {"http://a.b/x\x80/y.jpg", "x\x80_y.jpg"},
      {"http://a.b/x\x81/y.jpg", "x\x81_y.jpg"},
      // ... while the second byte of a double-byte character is no separator.
      {"http://a.b/\x95\\.jpg", "\x95\\.jpg"},
      // Dot folders name no file.
      {"http://a.b/a.jpg/..", ""},
      {"http://a.b/a.jpg/.", ""},
      {"http://a.b/a.jpg/...", "..."},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(AddressFileName(c.address), c.name) << c.address;
}

// The order of the kinds decides, not their place in the address: ".jpg" comes before ".gif", and
// ".gif" before ".png". So "x.png?x.jpg" is ".jpg" although ".png" stands first. The match is
// case-sensitive, and an empty result means no known kind.
TEST(PictureKindTest, FirstKindInOrder) {
  const NameCase cases[] = {
      {"http://a/x.jpg", ".jpg"},     {"http://a/x.png?x.jpg", ".jpg"}, {"http://a/x.gif", ".gif"},
      {"http://a/x.png.gif", ".gif"}, {"http://a/x.png", ".png"},       {"http://a/x.JPG", ""},
      {"http://a/x.jpeg", ""},        {"http://a/x.webp", ""},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(PictureKind(c.address), c.name) << c.address;
    // IsPicture has to agree with PictureKind: true exactly when a kind was found.
    EXPECT_EQ(IsPicture(c.address), !c.name.empty()) << c.address;
  }
}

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

// The id starts after the first "id=", even inside a longer key, so "skuid=77&id=88" gives 77. It
// ends at "&" or at another "id=", which is why "id=id=5" yields an empty id. Only an address
// without "id=" falls back to the moment, whose parts are joined without leading zeros: 2024, 3,
// 5, 7, 8, 9 becomes "202435789".
TEST(JobFolderNameTest, ItemIdOrDateAndTime) {
  const Moment moment{2024, 3, 5, 7, 8, 9};
  const NameCase cases[] = {
      {"http://a.b/item.htm?spm=a1&id=123&ns=1", "\\123_Vantoq"},
      {"http://a.b/item.htm?skuid=77&id=88", "\\77_Vantoq"},
      {"http://a.b/item.htm?id=", "\\_Vantoq"},
      {"http://a.b/item.htm?id=id=5", "\\_Vantoq"},
      {"http://a.b/item.htm", "\\202435789_Vantoq"},
      // The id never leads out of the save folder.
      {"http://a.b/item.htm?id=../../x", "\\.._.._x_Vantoq"},
      {"http://a.b/item.htm?id=..\\..\\x&y=1", "\\.._.._x_Vantoq"},
      {"http://a.b/item.htm?id=x\x80\\..\xFF/..\\y", "\\x\x80_..\xFF_.._y_Vantoq"},
  };
  for (const NameCase& c : cases)
    EXPECT_EQ(JobFolderName(c.address, moment), c.name) << c.address;
  // With two-digit parts the same joining gives fourteen digits. The two adjacent literals form
  // one string, "\20241231235958_Vantoq".
  EXPECT_EQ(JobFolderName("http://a.b/", Moment{2024, 12, 31, 23, 59, 58}),
            "\\2024123123"
            "5958_Vantoq");
}

// The number counts from 1; byDownload picks which of the two digit schemes is expected.
struct LetterCase {
  int number;
  bool byDownload;
  std::string name;
};

// Each letter covers ten numbers, starting from A. By candidate the digits run 0 to 9: for 25, (25
// - 1) / 10 is 2, so C, and the remainder 4 gives "C4". By download they run 1 to 10, so 10 is
// "A10" and 20 is "B10". Past 260 the letters are used up, and both schemes write Z followed by
// the number itself.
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

// Going to 3000 crosses the change of scheme at 261. Names after it carry at least three digits,
// so they cannot meet "Z0" to "Z10".
TEST(LetterDigitNameTest, NamesStayPlainAndDistinctPastTheAlphabet) {
  for (bool byDownload : {false, true}) {
    std::set<std::string> seen;
    for (int n = 1; n <= 3000; ++n) {
      const Text name = LetterDigitName(n, byDownload);
      // A set's insert reports false when the name is already there, which exposes a repeat.
      EXPECT_TRUE(seen.insert(name).second) << n << " repeats " << name;
      for (char c : name) {
        EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << n << ": " << name;
      }
    }
  }
}

// The folder is written in UTF-8 and converted to GBK for the call, while the file name is passed
// as it stands.
struct LinkCase {
  std::string folder;  // UTF-8
  std::string fileName;
  std::string link;
};

// Folder and file name are joined with no separator added, so "-._" and "Q.png" become "-._Q.png".
// Backslashes turn into slashes and doubled separators into one. Chinese characters are encoded
// from their UTF-8 bytes although the input is GBK, and "%", "#", "?" and spaces are escaped so
// that a browser does not read them as link syntax.
TEST(LocalFileLinkTest, AbsoluteNativePathPercentEncoded) {
  const LinkCase cases[] = {
#ifdef _WIN32
      // A drive's colon stays; a share's name gives the host part.
      {"C:\\s\\123_Vantoq\\宝贝描述\\", "A0.jpg",
       "file:///C:/s/123_Vantoq/%E5%AE%9D%E8%B4%9D%E6%8F%8F%E8%BF%B0/A0.jpg"},
      {"D:\\a b\\\\x", "\\c%d#e?.jpg", "file:///D:/a%20b/x/c%25d%23e%3F.jpg"},
      {"\\\\srv\\~me\\-._", "Q.png", "file://srv/~me/-._Q.png"},
#else
      {"/tmp/s\\123_Vantoq\\宝贝描述\\", "A0.jpg",
       "file:///tmp/s/123_Vantoq/%E5%AE%9D%E8%B4%9D%E6%8F%8F%E8%BF%B0/A0.jpg"},
      {"/tmp/a b\\\\x", "\\c%d#e?.jpg", "file:///tmp/a%20b/x/c%25d%23e%3F.jpg"},
      {"/srv/~me/-._", "Q.png", "file:///srv/~me/-._Q.png"},
#endif
  };
  for (const LinkCase& c : cases) {
    EXPECT_EQ(LocalFileLink(Utf8ToGbk(c.folder), c.fileName), c.link) << c.folder;
  }
}

TEST(LocalFileLinkTest, RelativeFolderIsTakenFromTheCurrentDirectory) {
  // u8string gives UTF-8 on every platform but in a type of its own, so the bytes are copied into
  // a std::string before the conversion to GBK.
  const std::u8string utf8 = std::filesystem::current_path().u8string();
  const std::string current(utf8.begin(), utf8.end());
  EXPECT_EQ(LocalFileLink("rel\\", "A0.jpg"),
            LocalFileLink(Utf8ToGbk(current + "/rel/"), "A0.jpg"));
}

Text OneByOne(std::string_view text, const std::vector<Replacement>& replacements) {
  Text result(text);
  for (const Replacement& r : replacements)
    result = TextReplace(result, r.old, r.replacement);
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
    // The one-pass method may decline a text by returning no value. That is not a failure; its
    // result is checked only when it gives one.
    if (const auto onePass = ReplaceInOnePass(text, replacements)) {
      EXPECT_EQ(*onePass, OneByOne(text, replacements)) << text;
    }
  }
}

TEST(ReplaceInOrderTest, PiecesAgreeWithOneByOneOnRandomTexts) {
  // Few distinct bytes, so that replacements often make, join and cover one another's olds:
  // cut bytes that replacements remove, olds ending in them, lead bytes before them.
  std::mt19937 random(11);
  // "\x81" is a lead byte without its second byte and can pair with whatever follows it, while
  // "\xB0\xA1" is a complete double-byte character.
  const std::vector<std::string> pieces = {"h",  "ht", "http", "tp",       ">", "<a ",
                                           "\"", "x",  "\x81", "\xB0\xA1", " ", "p"};
  // Joins from zero up to the given number of random pieces, so the text, an old or a replacement
  // can come out empty.
  const auto make = [&](std::size_t most) {
    std::string out;
    const std::size_t count = random() % (most + 1);
    for (std::size_t i = 0; i < count; ++i)
      out += pieces[random() % pieces.size()];
    return out;
  };
  for (int round = 0; round < 20000; ++round) {
    const std::string text = make(16);
    // Each round has one to five replacements, with olds of at most three pieces. About a third of
    // the replacements are made empty outright, since deleting text is what brings its neighbours
    // together.
    std::vector<Replacement> replacements;
    const std::size_t count = 1 + random() % 5;
    for (std::size_t i = 0; i < count; ++i)
      replacements.push_back({make(3), random() % 3 == 0 ? std::string() : make(2)});
    const Text expected = OneByOne(text, replacements);
    // ASSERT ends the test at the first mismatch instead of reporting thousands, and PrintToString
    // shows bytes that are not printable in escaped form.
    ASSERT_EQ(ReplaceByPieces(text, replacements), expected) << testing::PrintToString(text);
    ASSERT_EQ(ReplaceInOrder(text, replacements), expected) << testing::PrintToString(text);
    if (const auto onePass = ReplaceInOnePass(text, replacements)) {
      ASSERT_EQ(*onePass, expected) << testing::PrintToString(text);
    }
  }
}

// Guards against the one-pass method declining too readily: a plain description with many pictures
// must be handled by it.
TEST(ReplaceInOrderTest, OnePassTakesAnOrdinaryDescription) {
  std::string description;
  std::vector<Replacement> links;
  for (int i = 0; i < 50; ++i) {
    // The remainder makes links 40 to 49 repeat addresses 0 to 9. The earlier link has then
    // replaced every occurrence, so address 0 ends as A0 and the later A40 finds nothing.
    const std::string address = "http://img.test/d/" + std::to_string(i % 40) + ".jpg";
    description += Utf8ToGbk("<p>描述</p><img src=\"") + address + "\">";
    links.push_back({address, "file:///tmp/s/A" + std::to_string(i) + ".jpg"});
  }
  const auto onePass = ReplaceInOnePass(description, links);
  // Must stop the test here, because the next check reads the value.
  ASSERT_TRUE(onePass.has_value());
  EXPECT_EQ(*onePass, OneByOne(description, links));
}

TEST(ReplaceInOrderTest, RandomTextsAgreeWithOneByOne) {
  // The fixed seed gives the same sequence on each run, so a failing text comes back.
  std::mt19937 random(7);
  const std::vector<std::string> pieces = {"http://h/",   "a",        "b.jpg", "\"",
                                           "<img src=\"", "\xB0\xA1", "f",     "file://",
                                           " ",           "http://",  "\x81",  "http://h/a"};
  // Counts the rounds in which the one-pass method gave a result, for the limits checked at the
  // end.
  int onePassUsed = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = 0; i < 30; ++i)
      text += pieces[random() % pieces.size()];
    std::vector<Replacement> replacements;
    for (int i = 0; i < 5; ++i) {
      std::string old = "http://h/";
      for (int j = 0; j < 1 + static_cast<int>(random() % 3); ++j) {
        // Picks only "a", "b.jpg" or a quote, which keeps the olds close to what the text holds
        // and often makes one the beginning of another.
        old += pieces[1 + random() % 3];
      }
      // About one in eight replacements is itself the start of an address, so a later old may
      // match text that it helped to form.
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
  // A count of 2000 would mean that no text was ever declined, leaving that outcome untried here.
  EXPECT_LT(onePassUsed, 2000);
}

}  // namespace
}  // namespace kelvrane::test
