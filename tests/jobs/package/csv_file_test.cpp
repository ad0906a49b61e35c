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

TEST(CsvHeaderTest, FortySixColumnNamesInGbk) {
  const test::CsvRecords header = test::ReadCsv(GbkToUtf8(CsvHeaderLine()));
  ASSERT_EQ(header.records.size(), 1u);
  EXPECT_EQ(header.records[0], test::ExpectedColumnNames());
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
  for (const std::string& text : texts) {
    for (bool quoted : {true, false}) {
      CsvRow row;
      row.Bare("a");
      if (quoted) {
        row.Quoted(text);
      } else {
        row.Bare(text);
      }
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
  ItemRow item;
  item.title = "title";
  item.category = "category";
  item.shopId = "shop";
  item.province = "province";
  item.city = "city";
  item.price = "price";
  item.startTime = "start";
  item.description = "description";
  item.propertyValues = "values";
  item.modifiedTime = "modified";
  item.pictures = "pictures";
  item.combinations = "combinations";
  item.brandAndModel = "brand";
  item.aliases = "aliases";
  // Looked up by name, so that a field written under the wrong name, or a header and a row
  // that run in different orders, shows here.
  const std::vector<ColumnField> expected = {
      {"宝贝名称", "title"},
      {"宝贝类目", "category"},
      {"店铺类目", "shop"},
      {"新旧程度", "0"},
      {"省", "\"province\""},
      {"城市", "\"city\""},
      {"出售方式", "b"},
      {"宝贝价格", "price"},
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
      {"宝贝属性", "values"},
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
      {"销售属性组合", "\"combinations\""},
      {"用户输入ID串", "20000"},
      {"用户输入名-值对", "\"brand\""},
      {"商家编码", ""},
      {"销售属性别名", "\"aliases\""},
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
  for (const char* bad : {"", "2024-03-05 07:08:09", "2024-3-5 7:8:9 ", "2024-3-5", "24-3-5 7:8:9",
                          "2024-13-5 7:8:9", "2024-3-5 24:8:9", "2024-0-5 7:8:9", "x"}) {
    EXPECT_FALSE(test::IsDateTimeText(bad)) << bad;
  }
}

}  // namespace
}  // namespace kelvrane
