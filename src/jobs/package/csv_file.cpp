#include "jobs/package/csv_file.h"

#include "base/codepage.h"
#include "base/files.h"
#include "base/text.h"
#include "jobs/package/package_pictures.h"

namespace kelvrane {

namespace {

// UTF-8; converted to GBK when written.
constexpr std::string_view kHeaderLine =
    "宝贝名称,宝贝类目,店铺类目,新旧程度,省,城市,出售方式,宝贝价格,加价幅度,宝贝数量,有效期,"
    "运费承担,平邮,EMS,快递,付款方式,支付宝,发票,保修,闪电发货,自动重发,放入仓库,橱窗推荐,"
    "开始时间,心情故事,宝贝描述,宝贝图片,宝贝属性,团购价,最小团购件数,邮费模版ID,会员打折,"
    "修改时间,上传状态,图片状态,返点比例,新图片,视频,销售属性组合,用户输入ID串,"
    "用户输入名-值对,商家编码,销售属性别名,代充类型,宝贝编号,数字ID";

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
    if (c == '"')
      out += '"';
  }
  out += '"';
}

}  // namespace

Text CsvHeaderLine() {
  return Gbk(kHeaderLine);
}

void CsvRow::Bare(std::string_view text) {
  fields_.push_back({Text(text), false});
}

void CsvRow::Quoted(std::string_view text) {
  fields_.push_back({Text(text), true});
}

Text CsvRow::Render() const {
  std::size_t size = 0;
  for (const Field& field : fields_)
    size += field.text.size() + 3;
  Text out;
  out.reserve(size);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (i > 0)
      out += ',';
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

FileError WriteCsvFile(std::string_view saveFolder, std::string_view path, const CsvRow& row) {
  const Text header = CsvHeaderLine();
  const Text rendered = row.Render();
  return WriteWholeFileBelow(saveFolder, path, {header, kLineEnd, rendered});
}

}  // namespace kelvrane
