#include "jobs/batch_list.h"

#include <string>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/data_folders.h"
#include "base/files.h"
#include "base/text.h"
#include "pages/item_address.h"

namespace kelvrane {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

ListLine ReadListLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  while (!line.empty() && IsBlank(line.front())) {
    line.remove_prefix(1);
  }
  while (!line.empty() && IsBlank(line.back())) {
    line.remove_suffix(1);
  }
  ListLine result;
  result.text = Text(line);
  if (line.empty() || line.front() == '#') {
    return result;
  }
  // Which build hosts count does not change whether a line names something: each press reads
  // its address again with them.
  const bool address = line.size() <= kLongestAddressLine &&
                       ReadItemAddress(line, AddressSettings{}).kind != AddressKind::NotAnAddress;
  result.kind = address ? ListLineKind::Address : ListLineKind::NotAnAddress;
  return result;
}

ListLine ReadUtf8ListLine(std::string_view line) {
  ListLine read = ReadListLine(line);
  if (read.kind != ListLineKind::Skipped) {
    read.kind = ReadListLine(Utf8ToGbk(read.text)).kind;
  }
  return read;
}

BatchList ReadBatchList(std::string_view text) {
  BatchList list;
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());
  }
  int number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    ++number;
    ListLine line = ReadListLine(text.substr(0, end));
    if (line.kind == ListLineKind::Address) {
      list.addresses.push_back(std::move(line.text));
    } else if (line.kind == ListLineKind::NotAnAddress) {
      list.badLines.push_back({number, std::move(line.text)});
    }
    if (end == std::string_view::npos) {
      break;
    }
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return list;
}

Text RememberedBatchListPath() {
  return TextJoin({WindowsFolder(), Gbk("\\批量下载列表.txt")});
}

Text RememberedBatchList() {
  return AsText(ReadWholeFile(RememberedBatchListPath()));
}

bool RememberBatchList(std::string_view text) {
  return WriteWholeFile(RememberedBatchListPath(), {text});
}

Bytes AddressListFile(const TextList& addresses) {
  std::string file;
  for (const Text& address : addresses) {
    file += GbkToUtf8(address);
    file += '\n';
  }
  return Bytes(std::move(file));
}

}  // namespace kelvrane
