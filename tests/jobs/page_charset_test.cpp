// The character set that an answer declares, and the Text that the harvest reads from it.
#include "jobs/page_charset.h"

#include <gtest/gtest.h>

#include <string>

#include "base/codepage.h"

namespace kelvrane {
namespace {

// Checks which character set is taken from an answer's header and page, and then how the page's
// bytes become Text under that choice. The first test runs a table of header and page pairs; the
// second converts whole fetch results and compares the resulting bytes.
struct CharsetCase {
  std::string contentType;
  std::string page;
  DeclaredCharset declared;
};

TEST(DeclaredCharsetTest, HeaderFirstThenTheFirstMetaTag) {
  // Padding of the full reach puts the meta tag just past the part that is searched.
  const std::string far(kCharsetReach, ' ');
  // The byte order mark outranks even the header: the GBK answer that starts with EF BB BF counts
  // as UTF-8.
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
    EXPECT_EQ(DeclaredCharsetOf(c.contentType, c.page), c.declared)
        << c.contentType << " | " << c.page.substr(0, 80);
  }
}

TEST(PageTextTest, ConvertsOnlyWhatIsDeclaredUtf8) {
  // The byte order mark is dropped, and the emoji, which GBK lacks, becomes "?".
  FetchResult utf8{Bytes("\xEF\xBB\xBF<p>纯棉😀</p>"), 200, true, "text/html; charset=utf-8"};
  EXPECT_EQ(PageText(utf8), Gbk("<p>纯棉?</p>"));
  FetchResult gbk{Bytes(Gbk("<p>纯棉</p>")), 200, true, "text/html; charset=GBK"};
  EXPECT_EQ(PageText(gbk), Gbk("<p>纯棉</p>"));
  // The bytes are valid UTF-8, but nothing declares it, so they pass through unchanged.
  FetchResult undeclared{Bytes("<p>\xE7\xBA\xAF</p>"), 200, true, ""};
  EXPECT_EQ(PageText(undeclared), "<p>\xE7\xBA\xAF</p>");
}

}  // namespace
}  // namespace kelvrane
