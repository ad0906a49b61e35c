// Whole-file reads and writes and folder operations. Paths are GBK Texts with Windows
// separators; NativePath turns one into a Linux path ("\\" -> "/", runs of "/" collapsed,
// GBK -> UTF-8).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "base/types.h"

namespace kelvrane {

std::string NativePath(std::string_view path);

Bytes ReadWholeFile(std::string_view path);
bool WriteWholeFile(std::string_view path, std::initializer_list<std::string_view> parts);
inline bool WriteWholeFile(std::string_view path, const Bytes& bytes) {
  return WriteWholeFile(path, {bytes.view()});
}
bool PathExists(std::string_view path);
bool MakeFolder(std::string_view path);
Text WorkingFolder();
// The per-user data folder ($XDG_DATA_HOME/kelvrane), created on first use, ending in "\\".
Text WindowsFolder();

}  // namespace kelvrane
