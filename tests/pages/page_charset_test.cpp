// The character set that an answer declares, and the Text that the harvest reads from it.
#include "pages/page_charset.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"

namespace kelvrane {
namespace {

// Checks which character set an answer is taken to declare, and then the text that is read from
// its body. The first table covers the declaration alone, from the header and the start of the
// page. The later tests build whole answers and compare PageText with GBK bytes, including bodies
// that declare nothing and have to be judged by their bytes. The last test reads each answer both
// as a copy that is given away and as one that is kept, and expects the same text.
struct CharsetCase {
  std::string contentType;
  std::string page;
  // Other means that a set was named and it is not UTF-8; None means that nothing usable was
  // named.
  DeclaredCharset declared;
};

// A byte order mark outranks even the header: GBK in the header with EF BB BF in the body gives
// Utf8. Among meta tags the first charset settles it, so gb2312 followed by utf-8 gives Other.
TEST(DeclaredCharsetTest, HeaderFirstThenTheFirstMetaTag) {
  // Pushes the meta tag to offset kCharsetReach, just outside the part that is searched, so the
  // row expects None.
  const std::string far(kCharsetReach, ' ');
  const CharsetCase cases[] = {
      {"text/html; charset=utf-8", "<meta charset=gbk>", DeclaredCharset::Utf8},
      {"text/html;charset=\"UTF8\"", "", DeclaredCharset::Utf8},
      {"text/html; charset=GBK", "<meta charset=utf-8>", DeclaredCharset::Other},
      {"text/html", "<meta charset=\"UTF-8\">", DeclaredCharset::Utf8},
      {"", "<META http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">",
       DeclaredCharset::Utf8},
      {"", "<meta charset=gb2312><meta charset=utf-8>", DeclaredCharset::Other},
      {"", "<meta name=x><p>charset=utf-8</p>", DeclaredCharset::None},
      {"", "<meta charset=>", DeclaredCharset::None},
      {"", far + "<meta charset=utf-8>", DeclaredCharset::None},
      {"text/html; charset=GBK", "\xEF\xBB\xBF<p>", DeclaredCharset::Utf8},
      {"", "", DeclaredCharset::None},
  };
  for (const CharsetCase& c : cases) {
    // The cut keeps the row padded with kCharsetReach spaces from flooding the message.
    EXPECT_EQ(DeclaredCharsetOf(c.contentType, c.page), c.declared)
        << c.contentType << " | " << c.page.substr(0, 80);
  }
}

TEST(PageTextTest, ConvertsOnlyWhatIsDeclaredUtf8) {
  // The emoji has no GBK code, so a question mark takes its place and the text around it survives.
  const FetchResult utf8{.body = Bytes("<p>纯棉😀</p>"),
                         .status = 200,
                         .complete = true,
                         .contentType = "text/html; charset=utf-8"};
  EXPECT_EQ(PageText(utf8), Gbk("<p>纯棉?</p>"));
  const FetchResult gbk{.body = Bytes(Gbk("<p>纯棉</p>")),
                        .status = 200,
                        .complete = true,
                        .contentType = "text/html; charset=GBK"};
  EXPECT_EQ(PageText(gbk), Gbk("<p>纯棉</p>"));
  const FetchResult undeclared{
      .body = Bytes("<p>\xE7\xBA\xAF</p>"), .status = 200, .complete = true};
  // The mark overrules the GBK header and is itself left out of the text.
  const FetchResult byteOrderMark{.body = Bytes("\xEF\xBB\xBF<p>\xE7\xBA\xAF</p>"),
                                  .status = 200,
                                  .complete = true,
                                  .contentType = "text/html; charset=GBK"};
  EXPECT_EQ(PageText(byteOrderMark), Gbk("<p>纯</p>"));
  // Declared nowhere, but UTF-8 text: read as UTF-8. A GBK page is almost never valid UTF-8,
  // and stays as it is; so does a page of ASCII alone.
  EXPECT_EQ(PageText(undeclared), Gbk("<p>纯</p>"));
  // Each of the last four is not valid UTF-8: a sequence cut after two of three bytes, an overlong
  // form, a surrogate and a code point above U+10FFFF. A looser check would convert them and
  // change the bytes.
  for (const std::string& kept :
       {Gbk("<p>纯棉连衣裙</p>"), std::string("<p>abc</p>"), std::string("<p>\xE7\xBA</p>"),
        std::string("\xC0\x80"), std::string("\xED\xA0\x80"), std::string("\xF4\x90\x80\x80")}) {
    const FetchResult answer{.body = Bytes(kept), .status = 200, .complete = true};
    EXPECT_EQ(PageText(answer), kept) << testing::PrintToString(kept);
  }
}

TEST(PageTextTest, TakingTheAnswerOverGivesTheSameText) {
  const std::vector<FetchResult> answers = {
      {.body = Bytes("<p>纯棉😀</p>"), .contentType = "text/html; charset=utf-8"},
      {.body = Bytes(Gbk("<p>纯棉</p>")), .contentType = "text/html; charset=GBK"},
      {.body = Bytes("<p>\xE7\xBA\xAF</p>")},
      {.body = Bytes(std::string("<p>a\0b</p>", 10))},  // a Text ends at the first NUL
      {.body = Bytes(std::string("<meta charset=\"utf-8\">纯\0棉", 29))},
      {},
  };
  for (const FetchResult& answer : answers) {
    // The copy is what gets moved from, so the original is still whole for the second reading and
    // the message.
    FetchResult taken = answer;
    EXPECT_EQ(PageText(std::move(taken)), PageText(answer)) << answer.body.view();
  }
  // Agreement alone would also hold if both readings kept the bytes after the NUL, so the values
  // are pinned here. The indexes follow the order of the list above.
  EXPECT_EQ(PageText(answers[3]), "<p>a");
  EXPECT_EQ(PageText(answers[4]), Gbk("<meta charset=\"utf-8\">纯"));
}

}  // namespace
}  // namespace kelvrane
