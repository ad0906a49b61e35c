// 宝贝规格.csv: a column per sale property, price, stock, picture and key, one line per SKU,
// readable as CSV whatever the names hold.
#include "jobs/package/sku_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "package_test_support.h"
#include "support/test_environment.h"

namespace kelvrane {
namespace {

// Checks how SKU records become CSV rows and when a table file is written at all. The tests share
// one record with awkward parts: a nameless property, a value holding a comma and quotes, and a
// second SKU without stock that lists its properties in reverse. Two tests read the text back
// through the CSV reader, so quoting is judged by what a reader gets.
SkuRecord TwoPropertyRecord(bool valuesHaveIds) {
  SkuRecord record;
  record.valuesHaveIds = valuesHaveIds;
  record.properties = {
      {"1627207", Gbk("颜色分类"), {{"1", Gbk("红色"), "//img.test/r.jpg"}, {"2", "a,\"b\"", ""}}},
      {"20509", "", {{"3", "M", ""}}},
  };
  Sku red;
  // Each pair is a property index, then a value index: {1, 0} picks "M".
  red.values = {{0, 0}, {1, 0}};
  red.price = "75.00";
  red.stock = "2";
  Sku other;
  other.values = {{1, 0}, {0, 1}};
  other.price = "80.00";
  record.skus = {red, other};
  return record;
}

TEST(SkuTableTest, ALinePerSkuUnderItsPropertiesColumns) {
  const ValuePicturePath picture = [](const SkuValue& value) {
    return "pkg/" + value.vid + ".tbi";
  };
  const test::CsvRecords read =
      test::ReadCsv(GbkToUtf8(SkuTableText(TwoPropertyRecord(true), picture)));
  EXPECT_TRUE(read.wellFormed);
  // Cells follow the record's property order, but the key keeps the SKU's own order, so 20509:3
  // leads the last row. Value 2 has no picture address, so its cell stays empty although the
  // callback would give pkg/2.tbi.
  const std::vector<std::vector<std::string>> expected = {
      {"颜色分类", "属性2", "价格", "库存", "图片", "规格编号"},
      {"红色", "M", "75.00", "2", "pkg/1.tbi", "1627207:1;20509:3;"},
      {"a,\"b\"", "M", "80.00", "", "", "20509:3;1627207:2;"},
  };
  EXPECT_EQ(read.records, expected);
}

TEST(SkuTableTest, OfferValuesHaveNoKeyColumnAndLinesEndInCrLf) {
  const Text table = SkuTableText(TwoPropertyRecord(false), [](const SkuValue&) { return Text(); });
  EXPECT_TRUE(table.ends_with("\r\n"));
  const test::CsvRecords read = test::ReadCsv(GbkToUtf8(table));
  ASSERT_EQ(read.records.size(), 3u);
  EXPECT_EQ(read.records[0].size(), 5u);
}

TEST(SkuTableTest, NoTableForAnItemWithoutSkus) {
  const std::string folder = test::MakeTempFolder("sku-table");
  JobFetcher fetcher{JobSettings{}};
  const std::string path = folder + "/t.csv";
  // Both calls return 0, so only the file shows whether a table was written.
  EXPECT_EQ(WriteSkuTable(fetcher, folder, path, SkuRecord{}, {}), 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_EQ(WriteSkuTable(fetcher, folder, path, TwoPropertyRecord(true),
                          [](const SkuValue&) { return Text(); }),
            0);
  EXPECT_EQ(test::ReadFileBytes(path),
            SkuTableText(TwoPropertyRecord(true), [](const SkuValue&) { return Text(); }));
}

}  // namespace
}  // namespace kelvrane
