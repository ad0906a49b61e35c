// Links to local files in the Windows form: file:///C:/folder/name, with "\" as "/".
#include <filesystem>
#include <string>
#include <system_error>

#include "base/files.h"
#include "base/text.h"
#include "jobs/local_file_link.h"
#include "pages/link_encoding.h"

namespace kelvrane {

namespace {

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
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
  const std::string path = AbsoluteNativePath(TextJoin({folder, fileName}));
  // A share's path already starts with the two slashes of the address's host part.
  if (path.starts_with("//")) {
    return "file:" + PercentEncodedPath(path);
  }
  // The drive's colon stays as it is.
  const std::size_t drive = HasDrive(path) ? 2 : 0;
  return "file:///" + path.substr(0, drive) +
         PercentEncodedPath(std::string_view(path).substr(drive));
}

}  // namespace kelvrane
