// UTF-16 text for the wide system calls on Windows, from and to the program's UTF-8 and GBK.
// Only the Windows code uses it.
#pragma once

#include <string>
#include <string_view>

#include "base/types.h"

namespace kelvrane {

// UTF-8 to UTF-16; an ill-formed sequence becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);
// UTF-16 to GBK as Utf16LeToGbk converts: '?' for what GBK lacks.
Text GbkFromWide(std::wstring_view wide);

}  // namespace kelvrane
