// Links to local files in the Windows form: file:///C:/folder/name, with "\" as "/".
#include <filesystem>
#include <string>
#include <system_error>

#include "base/files.h"
#include "base/text.h"
#include "jobs/local_file_link.h"

namespace kelvrane {

namespace {

bool StaysPlain(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~' ||
         byte == '/';
}

bool IsLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && IsLetter(path[0]) && path[1] == ':';
}

// UTF-8 with "/" separators: "C:/folder/name", or "//server/share/name" for a share.
std::string AbsoluteNativePath(std::string_view path) {
  const std::string native = NativePath(path);
  if ((HasDrive(native) && native.size() > 2 && native[2] == '/') || native.starts_with("//")) {
    return native;
  }
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(
      std::filesystem::path(std::u8string(native.begin(), native.end())), error);
  if (error) {
    return native;
  }
  const std::u8string wide = absolute.generic_u8string();
  return std::string(wide.begin(), wide.end());
}

}  // namespace

Text LocalFileLink(std::string_view folder, std::string_view fileName) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string path = AbsoluteNativePath(TextJoin({folder, fileName}));
  // A share's path already starts with the two slashes of the address's host part.
  Text link = path.starts_with("//") ? "file:" : "file:///";
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    // The drive's colon stays as it is.
    if (StaysPlain(byte) || (i == 1 && HasDrive(path))) {
      link += path[i];
    } else {
      link += '%';
      link += kHex[byte >> 4];
      link += kHex[byte & 0x0F];
    }
  }
  return link;
}

}  // namespace kelvrane
