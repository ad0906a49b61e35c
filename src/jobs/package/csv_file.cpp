#include "jobs/package/csv_file.h"

#include <algorithm>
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

// The form a fact's field must have; a fact without it leaves its field empty (宝贝属性: "0:0").
// Only the description and the picture field carry markup and line breaks.
enum class FieldForm {
  kTitle,           // plain text, no formula sign in front (those are dropped)
  kPlainText,       // no markup, line break, tab or control character
  kDigits,          // an id, or the "0" of a fact a page does not state
  kDecimal,         // a price
  kPropertyValues,  // "pid:vid;" pairs of digits, or "0:0"
  kCombinations,    // "price:quantity::pid:vid;…" entries
  kAliases,         // "pid:vid:name;" entries
  kDescription,     // markup; a formula sign in front gets a space before it
  kAny,             // the picture field: names the package made
};

// One column of the layout: its name, how its field is written and what the field holds,
// either one of the item's facts in its form or the layout's fixed value.
struct CsvColumn {
  std::string_view name;  // UTF-8; converted to GBK when written
  Quoting quoting;
  Text ItemRow::*fact;     // the fact the field holds, or nullptr
  std::string_view fixed;  // the field when there is no fact
  FieldForm form;
};

constexpr CsvColumn BareFact(std::string_view name, Text ItemRow::*fact, FieldForm form) {
  return {name, Quoting::kBare, fact, {}, form};
}

constexpr CsvColumn QuotedFact(std::string_view name, Text ItemRow::*fact, FieldForm form) {
  return {name, Quoting::kQuoted, fact, {}, form};
}

constexpr CsvColumn Fixed(std::string_view name, std::string_view value) {
  return {name, Quoting::kBare, nullptr, value, FieldForm::kAny};
}

constexpr CsvColumn HeaderOnly(std::string_view name) {
  return {name, Quoting::kHeaderOnly, nullptr, {}, FieldForm::kAny};
}

constexpr CsvColumn kColumns[] = {
    BareFact("宝贝名称", &ItemRow::title, FieldForm::kTitle),
    BareFact("宝贝类目", &ItemRow::category, FieldForm::kDigits),
    BareFact("店铺类目", &ItemRow::shopId, FieldForm::kDigits),
    Fixed("新旧程度", "0"),
    QuotedFact("省", &ItemRow::province, FieldForm::kPlainText),
    QuotedFact("城市", &ItemRow::city, FieldForm::kPlainText),
    Fixed("出售方式", "b"),
    BareFact("宝贝价格", &ItemRow::price, FieldForm::kDecimal),
    Fixed("加价幅度", "0"),
    Fixed("宝贝数量", kDefaultQuantity),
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
    BareFact("开始时间", &ItemRow::startTime, FieldForm::kPlainText),
    Fixed("心情故事", ""),
    QuotedFact("宝贝描述", &ItemRow::description, FieldForm::kDescription),
    Fixed("宝贝图片", ""),
    BareFact("宝贝属性", &ItemRow::propertyValues, FieldForm::kPropertyValues),
    Fixed("团购价", "0"),
    Fixed("最小团购件数", "0"),
    Fixed("邮费模版ID", "1"),
    Fixed("会员打折", "1"),
    BareFact("修改时间", &ItemRow::modifiedTime, FieldForm::kPlainText),
    Fixed("上传状态", "200"),
    Fixed("图片状态", ""),
    Fixed("返点比例", "0"),
    QuotedFact("新图片", &ItemRow::pictures, FieldForm::kAny),
    Fixed("视频", ""),
    QuotedFact("销售属性组合", &ItemRow::combinations, FieldForm::kCombinations),
    Fixed("用户输入ID串", "20000"),
    QuotedFact("用户输入名-值对", &ItemRow::brandAndModel, FieldForm::kPlainText),
    Fixed("商家编码", ""),
    QuotedFact("销售属性别名", &ItemRow::aliases, FieldForm::kAliases),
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

// Signs that make a spreadsheet read a cell as a formula.
constexpr std::string_view kFormulaSigns = "=+-@\t\r\n";

bool IsDigitText(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return IsAsciiDigit(c); });
}

// A tag ("<a", "</", "<!", "<?"), a line break, a tab or another control character.
bool HoldsMarkupOrControls(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) {
      return true;
    }
    if (text[at] == '<' && at + 1 < text.size() &&
        (IsAsciiLetter(text[at + 1]) || text[at + 1] == '/' || text[at + 1] == '!' ||
         text[at + 1] == '?')) {
      return true;
    }
  }
  return false;
}

bool IsDecimalText(std::string_view text) {
  const std::size_t point = text.find('.');
  return IsDigitText(text.substr(0, point)) &&
         (point == std::string_view::npos || IsDigitText(text.substr(point + 1)));
}

bool IsPidVid(std::string_view text) {
  const std::size_t colon = text.find(':');
  return colon != std::string_view::npos && IsDigitText(text.substr(0, colon)) &&
         IsDigitText(text.substr(colon + 1));
}

// Calls `entry` with each piece of `text` up to its ";" terminator; false when the text is
// empty, does not end in ";" or an entry refuses.
template <class Entry>
bool EveryEntry(std::string_view text, Entry entry) {
  if (text.empty() || !text.ends_with(';')) {
    return false;
  }
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t end = text.find(';', from);
    if (!entry(text.substr(from, end - from))) {
      return false;
    }
    from = end + 1;
  }
  return true;
}

bool IsPropertyValues(std::string_view text) {
  return text == "0:0" || EveryEntry(text, IsPidVid);
}

// Just after the digits that start at `at`; npos when none does.
std::size_t AfterDigits(std::string_view text, std::size_t at) {
  const std::size_t start = at;
  while (at < text.size() && IsAsciiDigit(text[at])) {
    ++at;
  }
  return at == start ? std::string_view::npos : at;
}

// Just after the "price:quantity::" that starts an entry at `at`; npos when none starts there.
std::size_t AfterEntryHead(std::string_view text, std::size_t at) {
  at = AfterDigits(text, at);
  if (at != std::string_view::npos && at < text.size() && text[at] == '.') {
    at = AfterDigits(text, at + 1);
  }
  if (at == std::string_view::npos || at >= text.size() || text[at] != ':') {
    return std::string_view::npos;
  }
  at = AfterDigits(text, at + 1);
  if (at == std::string_view::npos || !text.substr(at).starts_with("::")) {
    return std::string_view::npos;
  }
  return at + 2;
}

// Just after the "pid:vid;" that starts at `at`; npos when none does.
std::size_t AfterPair(std::string_view text, std::size_t at) {
  at = AfterDigits(text, at);
  if (at == std::string_view::npos || at >= text.size() || text[at] != ':') {
    return std::string_view::npos;
  }
  at = AfterDigits(text, at + 1);
  if (at == std::string_view::npos || at >= text.size() || text[at] != ';') {
    return std::string_view::npos;
  }
  return at + 1;
}

// "99.00:5::1627207:28320;20509:28314;" entries one after another, each at least one pair.
// A pair ends in ";", an entry's head in "::", so the next entry is told from the next pair.
bool IsCombinations(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    at = AfterEntryHead(text, at);
    if (at == std::string_view::npos) {
      return false;
    }
    int pairs = 0;
    while (at < text.size() && AfterEntryHead(text, at) == std::string_view::npos) {
      at = AfterPair(text, at);
      if (at == std::string_view::npos) {
        return false;
      }
      ++pairs;
    }
    if (pairs == 0) {
      return false;
    }
  }
  return !text.empty();
}

bool IsAliases(std::string_view text) {
  return EveryEntry(text, [](std::string_view entry) {
    const std::size_t first = entry.find(':');
    const std::size_t second = first == std::string_view::npos ? first : entry.find(':', first + 1);
    return second != std::string_view::npos && IsPidVid(entry.substr(0, second)) &&
           second + 1 < entry.size() && !HoldsMarkupOrControls(entry.substr(second + 1));
  });
}

Text WithoutFormulaSigns(std::string_view title) {
  const std::size_t start = title.find_first_not_of(kFormulaSigns);
  return start == std::string_view::npos ? Text() : Text(title.substr(start));
}

// The fact in its field's form, or the field's value for a fact that lacks it.
Text InForm(std::string_view fact, FieldForm form) {
  switch (form) {
    case FieldForm::kTitle: {
      Text title = WithoutFormulaSigns(TextTrim(fact));
      return HoldsMarkupOrControls(title) ? Text() : title;
    }
    case FieldForm::kPlainText:
      return HoldsMarkupOrControls(fact) ? Text() : Text(fact);
    case FieldForm::kDigits:
      return IsDigitText(fact) ? Text(fact) : Text();
    case FieldForm::kDecimal:
      return IsDecimalText(fact) ? Text(fact) : Text();
    case FieldForm::kPropertyValues:
      return IsPropertyValues(fact) ? Text(fact) : Text("0:0");
    case FieldForm::kCombinations:
      return fact.empty() || IsCombinations(fact) ? Text(fact) : Text();
    case FieldForm::kAliases:
      return fact.empty() || IsAliases(fact) ? Text(fact) : Text();
    case FieldForm::kDescription:
      if (!fact.empty() && kFormulaSigns.find(fact.front()) != std::string_view::npos) {
        return " " + Text(fact);
      }
      return Text(fact);
    case FieldForm::kAny:
      return Text(fact);
  }
  return {};
}

}  // namespace

ItemRow ItemRowInForm(const ItemRow& item) {
  ItemRow checked = item;
  for (const CsvColumn& column : kColumns) {
    if (column.fact != nullptr) {
      checked.*column.fact = InForm(item.*column.fact, column.form);
    }
  }
  return checked;
}

bool HasItsForm(Text ItemRow::*fact, std::string_view text) {
  for (const CsvColumn& column : kColumns) {
    if (column.fact == fact) {
      return InForm(text, column.form) == text;
    }
  }
  return false;
}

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

CsvRow ItemCsvRow(const ItemRow& facts) {
  // Every fact is checked here, once, whatever gathered it.
  const ItemRow item = ItemRowInForm(facts);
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
