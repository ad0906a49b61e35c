/*
 * Renders the SKU record as CSV text and hands it to the job's fetcher in one write. Header and
 * lines add their fields in the same order and under the same valuesHaveIds test, so a column
 * added to one must be added to the other. Quoting is left to CsvRow.
 */
#include "jobs/package/sku_table.h"

#include "base/codepage.h"
#include "base/text.h"
#include "jobs/package/csv_file.h"

namespace kelvrane {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

Text Line(const CsvRow& row) {
  return row.Render() + Text(kLineEnd);
}

}  // namespace

Text SkuTableText(const SkuRecord& record, const ValuePicturePath& picturePath) {
  CsvRow header;
  for (std::size_t i = 0; i < record.properties.size(); ++i) {
    const Text& name = record.properties[i].name;
    // A second property without a name is headed 属性2.
    header.Bare(name.empty() ? Gbk("属性") + std::to_string(i + 1) : name);
  }
  for (const char* name : {"价格", "库存", "图片"}) {
    header.Bare(Gbk(name));
  }
  if (record.valuesHaveIds) {
    header.Bare(Gbk("规格编号"));
  }
  Text table = Line(header);
  for (const Sku& sku : record.skus) {
    // One slot per property keeps the columns aligned: a property for which the SKU has no value
    // stays null and becomes an empty field.
    std::vector<const SkuValue*> values(record.properties.size(), nullptr);
    for (const auto& [property, value] : sku.values) {
      values[property] = &record.properties[property].values[value];
    }
    CsvRow line;
    Text picture;
    for (const SkuValue* value : values) {
      line.Bare(value != nullptr ? std::string_view(value->name) : std::string_view());
      // The first value in column order that yields a picture path supplies the line's only
      // picture.
      if (value != nullptr && picture.empty() && !value->picture.empty()) {
        picture = picturePath(*value);
      }
    }
    line.Bare(sku.price);
    line.Bare(sku.stock.value_or(Text()));
    line.Bare(picture);
    if (record.valuesHaveIds) {
      Text key;
      // The key follows the order of the SKU's own values: pairs 20:7 and 30:9 give "20:7;30:9;".
      for (const auto& [property, value] : sku.values) {
        key += TextJoin({record.properties[property].pid, ":",
                         record.properties[property].values[value].vid, ";"});
      }
      line.Bare(key);
    }
    table += Line(line);
  }
  return table;
}

Text SkuTablePath(std::string_view baseFolder) {
  return TextJoin({baseFolder, "\\", Gbk("宝贝规格.csv")});
}

FileError WriteSkuTable(JobFetcher& fetcher, std::string_view saveFolder, std::string_view path,
                        const SkuRecord& record, const ValuePicturePath& picturePath) {
  // 0 here means that nothing was written.
  if (record.skus.empty()) {
    return 0;
  }
  const Text table = SkuTableText(record, picturePath);
  return fetcher.WriteFile(saveFolder, path, {table});
}

}  // namespace kelvrane
