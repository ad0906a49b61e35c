#include "jobs/local_file_link.h"

#include <filesystem>
#include <system_error>

#include "base/files.h"
#include "base/text.h"

namespace kelvrane {

namespace {

bool StaysPlain(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
         byte == '/';
}

std::string AbsoluteNativePath(std::string_view path) {
  std::string native = NativePath(path);
  if (!native.empty() && native.front() == '/')
    return native;
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error)
    return native;
  std::string joined = current.string();
  if (joined.empty() || joined.back() != '/')
    joined += '/';
  return joined + native;
}

}  // namespace

Text LocalFileLink(std::string_view folder, std::string_view fileName) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Text link = "file://";
  for (char c : AbsoluteNativePath(TextJoin({folder, fileName}))) {
    const auto byte = static_cast<unsigned char>(c);
    if (StaysPlain(byte)) {
      link += c;
    } else {
      link += '%';
      link += kHex[byte >> 4];
      link += kHex[byte & 0x0F];
    }
  }
  return link;
}

}  // namespace kelvrane
