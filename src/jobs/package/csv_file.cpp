#include "jobs/package/csv_file.h"

#include <iterator>

#include "base/codepage.h"
#include "base/files.h"
#include "base/text.h"
#include "jobs/package/package_pictures.h"

namespace kelvrane {

namespace {

// How a column's field goes into the row.
enum class Quoting {
  kBare,        // as it is (quoted after all when it holds a separator, see CsvRow)
  kQuoted,      // between double quotes
  kHeaderOnly,  // no field: the column is named in the header alone
};

// One column of the layout: its name, how its field is written and what the field holds,
// either one of the item's facts or the layout's fixed value.
struct CsvColumn {
  std::string_view name;  // UTF-8; converted to GBK when written
  Quoting quoting;
  Text ItemRow::*fact;     // the fact the field holds, or nullptr
  std::string_view fixed;  // the field when there is no fact
};

constexpr CsvColumn BareFact(std::string_view name, Text ItemRow::*fact) {
  return {name, Quoting::kBare, fact, {}};
}

constexpr CsvColumn QuotedFact(std::string_view name, Text ItemRow::*fact) {
  return {name, Quoting::kQuoted, fact, {}};
}

constexpr CsvColumn Fixed(std::string_view name, std::string_view value) {
  return {name, Quoting::kBare, nullptr, value};
}

constexpr CsvColumn HeaderOnly(std::string_view name) {
  return {name, Quoting::kHeaderOnly, nullptr, {}};
}

constexpr CsvColumn kColumns[] = {
    BareFact("宝贝名称", &ItemRow::title),
    BareFact("宝贝类目", &ItemRow::category),
    BareFact("店铺类目", &ItemRow::shopId),
    Fixed("新旧程度", "0"),
    QuotedFact("省", &ItemRow::province),
    QuotedFact("城市", &ItemRow::city),
    Fixed("出售方式", "b"),
    BareFact("宝贝价格", &ItemRow::price),
    Fixed("加价幅度", "0"),
    Fixed("宝贝数量", "1000"),
    Fixed("有效期", "7"),
    Fixed("运费承担", "1"),
    Fixed("平邮", "0.1"),
    Fixed("EMS", "0"),
    Fixed("快递", "0.1"),
    Fixed("付款方式", ""),
    Fixed("支付宝", ""),
    Fixed("发票", "1"),
    Fixed("保修", "1"),
    Fixed("闪电发货", "0"),
    Fixed("自动重发", "0"),
    Fixed("放入仓库", "1"),
    Fixed("橱窗推荐", ""),
    BareFact("开始时间", &ItemRow::startTime),
    Fixed("心情故事", ""),
    QuotedFact("宝贝描述", &ItemRow::description),
    Fixed("宝贝图片", ""),
    BareFact("宝贝属性", &ItemRow::propertyValues),
    Fixed("团购价", "0"),
    Fixed("最小团购件数", "0"),
    Fixed("邮费模版ID", "1"),
    Fixed("会员打折", "1"),
    BareFact("修改时间", &ItemRow::modifiedTime),
    Fixed("上传状态", "200"),
    Fixed("图片状态", ""),
    Fixed("返点比例", "0"),
    QuotedFact("新图片", &ItemRow::pictures),
    Fixed("视频", ""),
    QuotedFact("销售属性组合", &ItemRow::combinations),
    Fixed("用户输入ID串", "20000"),
    QuotedFact("用户输入名-值对", &ItemRow::brandAndModel),
    Fixed("商家编码", ""),
    QuotedFact("销售属性别名", &ItemRow::aliases),
    HeaderOnly("代充类型"),
    HeaderOnly("宝贝编号"),
    HeaderOnly("数字ID"),
};

// The row's fields stand under the first names of the header: every column with a field comes
// before the columns named in the header alone.
constexpr bool FieldsComeFirst() {
  bool headerOnlySeen = false;
  for (const CsvColumn& column : kColumns) {
    if (column.quoting == Quoting::kHeaderOnly) {
      headerOnlySeen = true;
    } else if (headerOnlySeen) {
      return false;
    }
  }
  return true;
}

constexpr std::size_t FieldCount() {
  std::size_t count = 0;
  for (const CsvColumn& column : kColumns) {
    if (column.quoting != Quoting::kHeaderOnly) {
      ++count;
    }
  }
  return count;
}

// A column named in the header alone holds nothing, and a fact is written quoted or bare.
constexpr bool HeaderOnlyColumnsHoldNothing() {
  for (const CsvColumn& column : kColumns) {
    if (column.quoting == Quoting::kHeaderOnly &&
        (column.fact != nullptr || !column.fixed.empty())) {
      return false;
    }
  }
  return true;
}

// No fact stands in two columns.
constexpr bool FactsAreDistinct() {
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    for (std::size_t j = i + 1; j < std::size(kColumns); ++j) {
      if (kColumns[i].fact != nullptr && kColumns[i].fact == kColumns[j].fact) {
        return false;
      }
    }
  }
  return true;
}

static_assert(std::size(kColumns) == kCsvColumnCount, "the layout names 46 columns");
static_assert(FieldCount() == kCsvRowFieldCount, "the row has 43 fields");
static_assert(FieldsComeFirst(), "the row's fields stand under the header's first names");
static_assert(HeaderOnlyColumnsHoldNothing(), "a column of the header alone holds nothing");
static_assert(FactsAreDistinct(), "no fact stands in two columns");

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kCsvFileSuffix = "csv.csv";

bool NeedsQuotes(std::string_view text) {
  return text.find_first_of(",\"\r\n") != std::string_view::npos;
}

// Every double-quote byte is doubled, whatever byte comes before it: a field may hold text
// that is not GBK (a UTF-8 description), where a byte of 0x80 or more leads no double-byte unit.
void AppendQuoted(Text& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    out += c;
    if (c == '"') {
      out += '"';
    }
  }
  out += '"';
}

}  // namespace

Text CsvHeaderLine() {
  Text line;
  for (std::size_t i = 0; i < std::size(kColumns); ++i) {
    if (i > 0) {
      line += ',';
    }
    line += kColumns[i].name;
  }
  return Gbk(line);
}

CsvRow ItemCsvRow(const ItemRow& item) {
  CsvRow row;
  for (const CsvColumn& column : kColumns) {
    const std::string_view value =
        column.fact != nullptr ? std::string_view(item.*column.fact) : column.fixed;
    switch (column.quoting) {
      case Quoting::kBare:
        row.Bare(value);
        break;
      case Quoting::kQuoted:
        row.Quoted(value);
        break;
      case Quoting::kHeaderOnly:
        break;
    }
  }
  return row;
}

void CsvRow::Bare(std::string_view text) {
  fields_.push_back({Text(text), false});
}

void CsvRow::Quoted(std::string_view text) {
  fields_.push_back({Text(text), true});
}

Text CsvRow::Render() const {
  std::size_t size = 0;
  for (const Field& field : fields_) {
    size += field.text.size() + 3;
  }
  Text out;
  out.reserve(size);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (i > 0) {
      out += ',';
    }
    const Field& field = fields_[i];
    if (field.quoted || NeedsQuotes(field.text)) {
      AppendQuoted(out, field.text);
    } else {
      out += field.text;
    }
  }
  return out;
}

Text CsvFilePath(std::string_view baseFolder, std::string_view jobFolderName) {
  return TextJoin({baseFolder, "\\", PackageFileName(jobFolderName, kCsvFileSuffix)});
}

FileError WriteCsvFile(JobFetcher& fetcher, std::string_view saveFolder, std::string_view path,
                       const CsvRow& row) {
  const Text header = CsvHeaderLine();
  const Text rendered = row.Render();
  return fetcher.WriteFile(saveFolder, path, {header, kLineEnd, rendered});
}

}  // namespace kelvrane
