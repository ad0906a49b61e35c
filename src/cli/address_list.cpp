#include "cli/address_list.h"

#include <filesystem>
#include <system_error>

namespace kelvrane::cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::filesystem::path PathOf(const std::string& utf8Path) {
  // Through UTF-8, which every system's paths take.
  return std::filesystem::path(std::u8string(utf8Path.begin(), utf8Path.end()));
}

}  // namespace

std::string ListFileProblem(const std::string& utf8Path) {
  return AddressFile(utf8Path).problem();
}

AddressFile::AddressFile(const std::string& utf8Path) : path_(utf8Path), input_(std::string()) {
  const std::filesystem::path path = PathOf(utf8Path);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) {
    problem_ = "文件不存在";
    return;
  }
  if (std::filesystem::is_directory(status)) {
    problem_ = "这是一个文件夹";
    return;
  }
  regular_ = std::filesystem::is_regular_file(status);
  input_ = ListInput(utf8Path);
  if (!input_.is_open()) {
    problem_ = "无法打开，请检查读取权限";
    return;
  }
  // The first two bytes tell a UTF-16 file; they are kept for the first line, so that a pipe
  // is read once only.
  for (int i = 0; i < 2; ++i) {
    const int c = input_.Next({});
    if (c < 0) {
      break;
    }
    start_.push_back(static_cast<char>(c));
  }
  if (start_ == "\xFF\xFE" || start_ == "\xFE\xFF") {
    problem_ = "是UTF-16编码，请另存为UTF-8编码";
    input_.Close();
  }
}

bool AddressFile::RawLine(std::string& line, const std::function<bool()>& stopped) {
  line.clear();
  bool any = false;
  for (;;) {
    int c = 0;
    if (!start_.empty()) {
      c = static_cast<unsigned char>(start_.front());
      start_.erase(0, 1);
    } else {
      c = input_.Next(stopped);
    }
    if (c == ListInput::kFailed) {
      problem_ = "读取出错";
      return false;
    }
    if (c == ListInput::kStopped) {
      stopped_ = true;
      return false;
    }
    if (c == ListInput::kEnd) {
      break;
    }
    any = true;
    if (c == '\n') {
      return true;
    }
    // What goes beyond the longest address is not kept: the line is then too long anyway.
    if (line.size() <= kLongestAddressLine) {
      line.push_back(static_cast<char>(c));
    }
  }
  return any;
}

bool AddressFile::Next(ListLine& line, std::int64_t& number, const std::function<bool()>& stopped) {
  if (!problem_.empty() || stopped_ || !input_.is_open()) {
    return false;
  }
  std::string raw;
  while (RawLine(raw, stopped)) {
    ++lineNumber_;
    // Editors on Windows start a UTF-8 file with a byte-order mark; it is no part of a line.
    if (lineNumber_ == 1 && raw.starts_with(kByteOrderMark)) {
      raw.erase(0, kByteOrderMark.size());
    }
    line = ReadListLine(raw);
    if (line.kind != LineKind::Skipped) {
      number = lineNumber_;
      return true;
    }
  }
  if (!stopped_) {
    input_.Close();
  }
  return false;
}

std::int64_t CountListLines(const std::string& utf8Path) {
  // Told before it is opened: opening a pipe again would wait for a writer or take bytes that
  // the batch's own reading of it then misses.
  std::error_code error;
  if (!std::filesystem::is_regular_file(PathOf(utf8Path), error)) {
    return -1;
  }
  AddressFile file(utf8Path);
  if (!file.regular()) {
    return -1;
  }
  ListLine line;
  std::int64_t number = 0;
  std::int64_t count = 0;
  while (file.Next(line, number)) {
    ++count;
  }
  return count;
}

}  // namespace kelvrane::cli
