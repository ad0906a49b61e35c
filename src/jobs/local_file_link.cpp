#include "jobs/local_file_link.h"

#include <filesystem>
#include <system_error>

#include "base/files.h"
#include "base/text.h"
#include "pages/link_encoding.h"

namespace kelvrane {

namespace {

std::string AbsoluteNativePath(std::string_view path) {
  std::string native = NativePath(path);
  if (!native.empty() && native.front() == '/') {
    return native;
  }
  std::error_code error;
  const std::filesystem::path current = std::filesystem::current_path(error);
  if (error) {
    return native;
  }
  std::string joined = current.string();
  if (joined.empty() || joined.back() != '/') {
    joined += '/';
  }
  return joined + native;
}

}  // namespace

Text LocalFileLink(std::string_view folder, std::string_view fileName) {
  return "file://" + PercentEncodedPath(AbsoluteNativePath(TextJoin({folder, fileName})));
}

}  // namespace kelvrane
