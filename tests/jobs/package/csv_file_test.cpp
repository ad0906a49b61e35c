// The CSV layout: header line, quoting of the row's fields and the file's bytes.
#include "jobs/package/csv_file.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The field under a column of the header, as the row renders it.
struct ColumnField {
  std::string name;
  std::string field;
};

TEST(ItemCsvRowTest, EveryFieldStandsUnderItsColumnName) {
  // Each fact in its field's form, and each different, so that it shows where it lands.
  ItemRow item;
  item.title = "title";
  item.category = "50012654";
  item.shopId = "66";
  item.province = "province";
  item.city = "city";
  item.price = "75.00";
  item.startTime = "start";
  item.description = "description";
  item.propertyValues = "1627207:28326;";
  item.modifiedTime = "modified";
  item.pictures = "pictures";
  item.combinations = "75.00:2::1627207:28326;";
  item.brandAndModel = "brand";
  item.aliases = "1627207:28326:red;";
  // Looked up by name, so that a field written under the wrong name, or a header and a row
  // that run in different orders, shows here.
  const std::vector<ColumnField> expected = {
      {"宝贝名称", "title"},
      {"宝贝类目", "50012654"},
      {"店铺类目", "66"},
      {"新旧程度", "0"},
      {"省", "\"province\""},
      {"城市", "\"city\""},
      {"出售方式", "b"},
      {"宝贝价格", "75.00"},
      {"加价幅度", "0"},
      {"宝贝数量", "1000"},
      {"有效期", "7"},
      {"运费承担", "1"},
      {"平邮", "0.1"},
      {"EMS", "0"},
      {"快递", "0.1"},
      {"付款方式", ""},
      {"支付宝", ""},
      {"发票", "1"},
      {"保修", "1"},
      {"闪电发货", "0"},
      {"自动重发", "0"},
      {"放入仓库", "1"},
      {"橱窗推荐", ""},
      {"开始时间", "start"},
      {"心情故事", ""},
      {"宝贝描述", "\"description\""},
      {"宝贝图片", ""},
      {"宝贝属性", "1627207:28326;"},
      {"团购价", "0"},
      {"最小团购件数", "0"},
      {"邮费模版ID", "1"},
      {"会员打折", "1"},
      {"修改时间", "modified"},
      {"上传状态", "200"},
      {"图片状态", ""},
      {"返点比例", "0"},
      {"新图片", "\"pictures\""},
      {"视频", ""},
      {"销售属性组合", "\"75.00:2::1627207:28326;\""},
      {"用户输入ID串", "20000"},
      {"用户输入名-值对", "\"brand\""},
      {"商家编码", ""},
      {"销售属性别名", "\"1627207:28326:red;\""},
  };
  const std::vector<std::string> names = test::ReadCsv(GbkToUtf8(CsvHeaderLine())).records.at(0);
  ASSERT_EQ(names.size(), kCsvColumnCount);
  // No field holds a comma, so the rendered row splits into its fields as written.
  std::vector<std::string> fields;
  const std::string rendered = ItemCsvRow(item).Render();
  for (std::size_t at = 0;;) {
    const std::size_t comma = rendered.find(',', at);
    fields.push_back(rendered.substr(at, comma - at));
    if (comma == std::string::npos) {
      break;
    }
    at = comma + 1;
  }
  ASSERT_EQ(fields.size(), kCsvRowFieldCount);
  ASSERT_EQ(expected.size(), kCsvRowFieldCount);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto column = std::find_if(expected.begin(), expected.end(),
                                     [&](const ColumnField& c) { return c.name == names[i]; });
    ASSERT_NE(column, expected.end()) << "a field under " << names[i];
    EXPECT_EQ(fields[i], column->field) << "under " << names[i];
  }
  // The last three columns are named in the header alone.
  EXPECT_EQ(std::vector<std::string>(names.begin() + kCsvRowFieldCount, names.end()),
            (std::vector<std::string>{"代充类型", "宝贝编号", "数字ID"}));
}

struct FormCase {
  std::string description;
  Text ItemRow::*fact;
  std::string text;    // UTF-8
  std::string inForm;  // UTF-8
};

// Every fact has its field's form where the row is made: page text that is not a title,
// place, id, price or SKU entry leaves its field empty, and no cell starts like a formula.
TEST(ItemRowInFormTest, FactsWithoutTheirFormLeaveTheFieldEmpty) {
  const std::vector<FormCase> cases = {
      {"a plain title", &ItemRow::title, "Foo-Bar 884445-500 新款", "Foo-Bar 884445-500 新款"},
      {"a formula title", &ItemRow::title, "=HYPERLINK(\"http://x\")", "HYPERLINK(\"http://x\")"},
      {"a title starting with +", &ItemRow::title, "+1 杯", "1 杯"},
      {"a title starting with -", &ItemRow::title, "-2 杯", "2 杯"},
      {"a title starting with @", &ItemRow::title, "@SUM(A1)", "SUM(A1)"},
      {"a title starting with a tab and =", &ItemRow::title, "\t=1+1", "1+1"},
      {"a title starting with a line break", &ItemRow::title, "\r\n杯", "杯"},
      {"signs only", &ItemRow::title, "=-+@", ""},
      {"a title with markup", &ItemRow::title, "杯<script>x</script>", ""},
      {"a title with a line break inside", &ItemRow::title, "杯\n子", ""},
      {"a title with a comparison stays", &ItemRow::title, "杯 <30cm", "杯 <30cm"},
      {"a description starting with =", &ItemRow::description, "=1+1<p>a</p>", " =1+1<p>a</p>"},
      {"a description starting with a tab", &ItemRow::description, "\t<p>", " \t<p>"},
      {"a description starting with a line break", &ItemRow::description, "\n<p>", " \n<p>"},
      {"a description keeps its markup and line breaks", &ItemRow::description,
       "<p>a</p>\r\n<img src=\"x\">", "<p>a</p>\r\n<img src=\"x\">"},
      {"a shop id with markup", &ItemRow::shopId, "<b>66</b>", ""},
      {"a category that is a word", &ItemRow::category, "女装", ""},
      {"a category of digits", &ItemRow::category, "50010850", "50010850"},
      {"a price that is no number", &ItemRow::price, "1e3", ""},
      {"a price with a range", &ItemRow::price, "99.00 - 199.00", ""},
      {"a province with markup", &ItemRow::province, "浙江<br>", ""},
      {"a city with a tab", &ItemRow::city, "金\t华", ""},
      {"a brand with a line break", &ItemRow::brandAndModel, "Acme\r\n", ""},
      {"values that are no pairs", &ItemRow::propertyValues, "1627207:28320;减1;", "0:0"},
      {"values without the last separator", &ItemRow::propertyValues, "1:2", "0:0"},
      {"no values", &ItemRow::propertyValues, "", "0:0"},
      {"well-formed values", &ItemRow::propertyValues, "1:2;3:4;", "1:2;3:4;"},
      {"a stock as the old cut read it", &ItemRow::combinations,
       "75.00:\"2\",\"skuId\":\"9\"::1:2;", ""},
      {"script in the combinations", &ItemRow::combinations, "75.00:2::1:2;</script><script src=x>",
       ""},
      {"combinations, several pairs and entries", &ItemRow::combinations,
       "99.00:5::1627207:28320;20509:28314;75:0::1:3;",
       "99.00:5::1627207:28320;20509:28314;75:0::1:3;"},
      {"an entry without pairs", &ItemRow::combinations, "99.00:5::", ""},
      {"an alias with markup", &ItemRow::aliases, "1:2:黑色\">\n<a href=;", ""},
      {"an alias without a name", &ItemRow::aliases, "1:2:;", ""},
      {"aliases", &ItemRow::aliases, "1:2:红色;3:4:5=欧码36;", "1:2:红色;3:4:5=欧码36;"},
  };
  for (const FormCase& c : cases) {
    ItemRow item;
    item.*c.fact = Gbk(c.text);
    EXPECT_EQ(ItemRowInForm(item).*c.fact, Gbk(c.inForm)) << c.description;
  }
}

TEST(ItemRowInFormTest, TheRowIsMadeOfTheFactsInTheirForms) {
  ItemRow item;
  item.title = "=1+1";
  item.description = "@x";
  item.shopId = "<b>";
  const test::CsvRecords read = test::ReadCsv(CsvHeaderLine() + "\r\n" + ItemCsvRow(item).Render());
  ASSERT_EQ(read.records.size(), 2u);
  EXPECT_EQ(read.records[1][0], "1+1");
  EXPECT_EQ(read.records[1][2], "");
  EXPECT_EQ(read.records[1][25], " @x");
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
  JobFetcher fetcher{JobSettings{}};
  ASSERT_EQ(WriteCsvFile(fetcher, folder, path, row), 0);
  EXPECT_EQ(test::ReadFileBytes(path), CsvHeaderLine() + "\r\n" + Gbk("标题") + ",\"x\"\"y\"");
  // Written again: replaced, not appended.
  ASSERT_EQ(WriteCsvFile(fetcher, folder, path, row), 0);
  EXPECT_EQ(test::ReadFileBytes(path), CsvHeaderLine() + "\r\n" + Gbk("标题") + ",\"x\"\"y\"");
  EXPECT_NE(WriteCsvFile(fetcher, folder, folder + "/missing/a.csv", row), 0);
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
