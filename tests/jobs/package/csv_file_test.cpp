// The CSV layout: header line, quoting of the row's fields and the file's bytes.
#include "jobs/package/csv_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "package_test_support.h"
#include "support/test_environment.h"

namespace kelvrane {
namespace {

// Checks the CSV output from single fields up to the whole file: CsvRow collects fields through
// Bare and Quoted, Render joins them, and WriteCsvFile puts the header line in front. Exact bytes
// are compared where the layout matters, and test::ReadCsv parses the output back where it matters
// that a reader recovers the same fields. The file is GBK, so expected Chinese text passes through
// Gbk, and the header is turned into UTF-8 before it is parsed.
TEST(CsvHeaderTest, FortySixColumnNamesInGbk) {
  const test::CsvRecords header = test::ReadCsv(GbkToUtf8(CsvHeaderLine()));
  ASSERT_EQ(header.records.size(), 1u);
  EXPECT_EQ(header.records[0], test::ExpectedColumnNames());
  // The column names stand bare; quotes appear only in the row.
  EXPECT_EQ(CsvHeaderLine().find('"'), std::string::npos);
}

struct FieldCase {
  std::string description;
  bool quoted;
  std::string text;
  std::string rendered;
};

TEST(CsvRowTest, QuotesWhatNeedsQuotes) {
  const std::vector<FieldCase> cases = {
      {"plain bare field", false, "268.00", "268.00"},
      {"empty bare field", false, "", ""},
      {"empty quoted field", true, "", "\"\""},
      {"quoted field", true, "浙江", "\"浙江\""},
      {"quotes doubled", true, "<a href=\"x\">", "\"<a href=\"\"x\"\">\""},
      {"line breaks stay inside", true, "a\r\nb", "\"a\r\nb\""},
      {"quote marker text stays as it is", true, "a|||b", "\"a|||b\""},
      {"bare field with a quote is quoted", false, "12\" pan", "\"12\"\" pan\""},
      {"bare field with a comma is quoted", false, "a,b", "\"a,b\""},
      {"bare field with a line break is quoted", false, "a\nb", "\"a\nb\""},
      {"bare field with pipes stays bare", false, "a|||b", "a|||b"},
  };
  for (const FieldCase& c : cases) {
    // One field per row keeps separators out of the rendered text, so the comparison shows the
    // quoting alone.
    CsvRow row;
    if (c.quoted) {
      row.Quoted(Gbk(c.text));
    } else {
      row.Bare(Gbk(c.text));
    }
    EXPECT_EQ(row.Render(), Gbk(c.rendered)) << c.description;
  }
}

TEST(CsvRowTest, EveryQuoteByteIsDoubledWhateverComesBeforeIt) {
  // Descriptions need not be GBK: in UTF-8 a quote often follows a byte of 0x80 or more.
  const std::vector<std::string> texts = {
      "<img alt=\"\xE5\x9B\xBE\">",  // alt="图" in UTF-8
      "\x80\"",
      "\xFF\"\"x",
      "\x81\",\"\r\n\"",
      "\"\xB0\xA1\"",
  };
  // Each text holds a quote, so Bare has to quote it just as Quoted does. Code that skipped the
  // byte after 0x80 as half of a GBK pair would leave the quote in "\x80\"" single and end the
  // field early.
  for (const std::string& text : texts) {
    for (bool quoted : {true, false}) {
      CsvRow row;
      row.Bare("a");
      if (quoted) {
        row.Quoted(text);
      } else {
        row.Bare(text);
      }
      // The fields "a" and "z" on either side expose a quote that closes too early or too late,
      // since the text would then split or swallow its neighbour.
      row.Quoted("z");
      const test::CsvRecords read = test::ReadCsv(row.Render());
      SCOPED_TRACE(testing::PrintToString(text));
      EXPECT_TRUE(read.wellFormed);
      ASSERT_EQ(read.records.size(), 1u);
      EXPECT_EQ(read.records[0], (std::vector<std::string>{"a", text, "z"}));
    }
  }
}

TEST(CsvRowTest, FieldsAreSeparatedByCommas) {
  CsvRow row;
  row.Bare("a");
  row.Quoted("b");
  // An empty bare field leaves nothing between its commas, while an empty quoted one leaves two
  // quote marks; both count as fields.
  row.Bare("");
  row.Quoted("");
  row.Bare("e");
  EXPECT_EQ(row.FieldCount(), 5);
  EXPECT_EQ(row.Render(), "a,\"b\",,\"\",e");
}

// The path is the folder, a backslash, the name and "csv.csv". A name that brings its own leading
// backslash therefore gives a doubled one, and an empty name gives plain "csv.csv".
TEST(CsvFileTest, PathStandsBesideThePackageFolder) {
  EXPECT_EQ(CsvFilePath("D:\\pics\\123_Vantoq", "\\123_Vantoq"),
            "D:\\pics\\123_Vantoq\\\\123_Vantoqcsv.csv");
  EXPECT_EQ(CsvFilePath("D:\\pics", ""), "D:\\pics\\csv.csv");
}

TEST(CsvFileTest, HeaderLineEndThenRowWithoutLineEnd) {
  const std::string folder = test::MakeTempFolder("csv");
  CsvRow row;
  row.Bare(Gbk("标题"));
  row.Quoted("x\"y");
  const std::string path = folder + "/a.csv";
  ASSERT_EQ(WriteCsvFile(folder, path, row), 0);
  EXPECT_EQ(test::ReadFileBytes(path), CsvHeaderLine() + "\r\n" + Gbk("标题") + ",\"x\"\"y\"");
  // Written again: replaced, not appended.
  ASSERT_EQ(WriteCsvFile(folder, path, row), 0);
  EXPECT_EQ(test::ReadFileBytes(path), CsvHeaderLine() + "\r\n" + Gbk("标题") + ",\"x\"\"y\"");
  // A non-zero result reports failure; the missing parent folder is not created on the way.
  EXPECT_NE(WriteCsvFile(folder, folder + "/missing/a.csv", row), 0);
  EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
}

TEST(TimeShapeTest, TheTestsKnowADateTimeText) {
  for (const char* good : {"2024-3-5 7:8:9", "2024-12-31 23:59:0", "1999-10-1 0:0:0"}) {
    EXPECT_TRUE(test::IsDateTimeText(good)) << good;
  }
  // The shape allows no zero padding and no trailing blank, wants a four-digit year, and checks
  // ranges: months 0 and 13 and hour 24 fail.
  for (const char* bad : {"", "2024-03-05 07:08:09", "2024-3-5 7:8:9 ", "2024-3-5", "24-3-5 7:8:9",
                          "2024-13-5 7:8:9", "2024-3-5 24:8:9", "2024-0-5 7:8:9", "x"}) {
    EXPECT_FALSE(test::IsDateTimeText(bad)) << bad;
  }
}

}  // namespace
}  // namespace kelvrane
