// The data package's CSV row: whatever its fields hold, the file reads back, with an RFC 4180
// reader, as the header's 46 names and one row of 43 fields holding exactly those texts. An
// item's row made from the same texts as its facts holds each fact, in its field's form,
// under the fact's column: no line break outside the description and the picture field, no
// title or description that starts like a formula.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "fuzz_input.h"
#include "jobs/package/csv_file.h"
#include "support/csv_reader.h"

namespace {

using namespace kelvrane;

constexpr std::size_t kRowFields = 43;
constexpr std::size_t kHeaderFields = 46;

struct FactColumn {
  const char* name;  // UTF-8
  Text ItemRow::*fact;
};

constexpr FactColumn kFactColumns[] = {
    {"宝贝名称", &ItemRow::title},
    {"宝贝类目", &ItemRow::category},
    {"店铺类目", &ItemRow::shopId},
    {"省", &ItemRow::province},
    {"城市", &ItemRow::city},
    {"宝贝价格", &ItemRow::price},
    {"开始时间", &ItemRow::startTime},
    {"宝贝描述", &ItemRow::description},
    {"宝贝属性", &ItemRow::propertyValues},
    {"修改时间", &ItemRow::modifiedTime},
    {"新图片", &ItemRow::pictures},
    {"销售属性组合", &ItemRow::combinations},
    {"用户输入名-值对", &ItemRow::brandAndModel},
    {"销售属性别名", &ItemRow::aliases},
};

// The item's row with the first texts as its facts: each reads back under its own column.
void CheckItemRow(const std::vector<std::string>& texts) {
  ItemRow item;
  for (std::size_t i = 0; i < std::size(kFactColumns); ++i) {
    item.*kFactColumns[i].fact = texts[i];
  }
  const ItemRow inForm = ItemRowInForm(item);
  const Text file = CsvHeaderLine() + "\r\n" + ItemCsvRow(item).Render();
  const test::CsvRecords read = test::ReadCsv(file);
  fuzz::Check(read.wellFormed, "the item's file is well-formed CSV", file);
  fuzz::Check(read.records.size() == 2, "header and the item's row", file);
  fuzz::Check(read.records[1].size() == kRowFields, "43 fields in the item's row", file);
  for (const FactColumn& column : kFactColumns) {
    const Text name = Gbk(column.name);
    std::size_t at = 0;
    while (at < kRowFields && read.records[0][at] != name) {
      ++at;
    }
    fuzz::Check(at < kRowFields, "every fact has a column with a field", column.name);
    fuzz::Check(read.records[1][at] == inForm.*column.fact,
                "every fact in its form under its column", column.name);
    const Text& field = read.records[1][at];
    // Only the description and the picture field carry page text as it is.
    if (column.fact != &ItemRow::description && column.fact != &ItemRow::pictures) {
      fuzz::Check(field.find_first_of("\r\n\t") == Text::npos, "no line break or tab", field);
    }
    fuzz::Check(field.empty() || Text("=+-@\t\r\n").find(field.front()) == Text::npos ||
                    column.fact != &ItemRow::title,
                "no title starts like a formula", field);
  }
  fuzz::Check(inForm.description.empty() ||
                  Text("=+-@\t\r\n").find(inForm.description.front()) == Text::npos,
              "no description starts like a formula", inForm.description);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FuzzInput input(data, size);
  // Which fields are written quoted: one bit each, from the first six bytes.
  std::uint64_t quoted = 0;
  for (int i = 0; i < 6; ++i) {
    quoted |= std::uint64_t{input.Byte()} << (8 * i);
  }
  std::vector<std::string> texts = input.Texts();
  texts.resize(kRowFields);  // missing fields are empty, extra ones dropped

  CsvRow row;
  for (std::size_t i = 0; i < kRowFields; ++i) {
    if ((quoted >> i) & 1) {
      row.Quoted(texts[i]);
    } else {
      row.Bare(texts[i]);
    }
  }
  const Text file = CsvHeaderLine() + "\r\n" + row.Render();
  const test::CsvRecords read = test::ReadCsv(file);
  fuzz::Check(read.wellFormed, "the file is well-formed CSV", file);
  fuzz::Check(read.records.size() == 2, "header and one row", file);
  fuzz::Check(read.records[0].size() == kHeaderFields, "46 column names", file);
  fuzz::Check(read.records[1].size() == kRowFields, "43 fields in the row", file);
  for (std::size_t i = 0; i < kRowFields; ++i) {
    fuzz::Check(read.records[1][i] == texts[i], "every field reads back as written", texts[i]);
  }
  CheckItemRow(texts);
  return 0;
}
