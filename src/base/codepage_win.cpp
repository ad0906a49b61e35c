// Code page 936 through the Windows conversions, with UTF-16 as the pivot. The sequence rules in
// front are the same as on every platform, so ill-formed input is replaced alike. Code page 936
// maps GBK's user-defined codes into the private-use area; those are taken as unassigned in both
// directions, so that both platforms give the same bytes.
#include <windows.h>

#include <cstddef>
#include <string>

#include "base/codepage.h"
#include "base/codepage_sequences.h"
#include "base/wide_text.h"

namespace kelvrane {

namespace {

constexpr UINT kGbkCodePage = 936;
constexpr wchar_t kReplacementWide = 0xFFFD;

bool IsPrivateUse(wchar_t unit) {
  return unit >= 0xE000 && unit <= 0xF8FF;
}
bool IsSurrogate(wchar_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

// Bytes to UTF-16 with the Windows conversion; false when it refuses any of them.
bool Widen(UINT codePage, std::string_view bytes, std::wstring& out) {
  if (bytes.empty()) {
    return true;
  }
  const int size = static_cast<int>(bytes.size());
  const int needed =
      ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (needed <= 0) {
    return false;
  }
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(needed));
  return ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, out.data() + at,
                               needed) == needed;
}

// UTF-16 to bytes of code page 936; false when a character had no GBK code (or would only get a
// look-alike: best-fit mappings are off).
bool NarrowToGbk(std::wstring_view wide, std::string& out) {
  if (wide.empty()) {
    return true;
  }
  const int size = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  const int needed = ::WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), size,
                                           nullptr, 0, "?", &usedDefault);
  if (needed <= 0 || usedDefault) {
    return false;
  }
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(needed));
  ::WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data() + at,
                        needed, "?", &usedDefault);
  return true;
}

bool HasPrivateUseOrSurrogate(std::wstring_view wide) {
  for (wchar_t unit : wide) {
    if (IsPrivateUse(unit) || IsSurrogate(unit)) {
      return true;
    }
  }
  return false;
}

// A well-formed UTF-16 run to GBK; '?' for each character GBK lacks.
void WideToGbk(std::wstring_view wide, std::string& out) {
  const std::size_t at = out.size();
  if (!HasPrivateUseOrSurrogate(wide) && NarrowToGbk(wide, out)) {
    return;
  }
  out.resize(at);
  // One character at a time. GBK has no code beyond the first plane (a surrogate pair) and none
  // for the private-use area.
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (IsSurrogate(wide[i])) {
      out.push_back('?');
      if (i + 1 < wide.size() && IsSurrogate(wide[i + 1])) {
        ++i;
      }
      continue;
    }
    if (IsPrivateUse(wide[i]) || !NarrowToGbk(wide.substr(i, 1), out)) {
      out.push_back('?');
    }
  }
}

// A well-formed GBK run to UTF-16; U+FFFD for each unassigned unit.
std::wstring GbkRunToWide(std::string_view run) {
  std::wstring wide;
  if (Widen(kGbkCodePage, run, wide) && !HasPrivateUseOrSurrogate(wide)) {
    return wide;
  }
  wide.clear();
  while (!run.empty()) {
    const std::size_t size = codepage::GbkSequenceAt(run).size;
    const std::size_t at = wide.size();
    if (!Widen(kGbkCodePage, run.substr(0, size), wide) || wide.size() != at + 1 ||
        IsPrivateUse(wide[at])) {
      wide.resize(at);
      wide.push_back(kReplacementWide);
    }
    run.remove_prefix(size);
  }
  return wide;
}

std::wstring Utf16LeBytesToWide(std::string_view bytes) {
  std::wstring wide(bytes.size() / 2, L'\0');
  for (std::size_t i = 0; i < wide.size(); ++i) {
    wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return wide;
}

void AppendUtf16Le(std::wstring_view wide, std::string& out) {
  for (wchar_t unit : wide) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>((unit >> 8) & 0xFF));
  }
}

}  // namespace

Text Utf8ToGbk(std::string_view utf8) {
  if (codepage::IsAscii(utf8)) {
    return Text(utf8);
  }
  return codepage::ConvertWellFormedRuns(
      utf8, "?", codepage::Utf8SequenceAt,
      [](std::string_view run, std::string& out) { WideToGbk(WideFromUtf8(run), out); });
}

std::string GbkToUtf8(std::string_view gbk) {
  if (codepage::IsAscii(gbk)) {
    return std::string(gbk);
  }
  return codepage::ConvertWellFormedRuns(
      gbk, codepage::kReplacementUtf8, codepage::GbkSequenceAt,
      [](std::string_view run, std::string& out) { out += Utf8FromWide(GbkRunToWide(run)); });
}

Text Utf16LeToGbk(std::string_view utf16le) {
  // An odd last byte is half a code unit and is ignored.
  return codepage::ConvertWellFormedRuns(
      utf16le.substr(0, utf16le.size() & ~std::size_t{1}), "?", codepage::Utf16LeSequenceAt,
      [](std::string_view run, std::string& out) { WideToGbk(Utf16LeBytesToWide(run), out); });
}

std::string GbkToUtf16Le(std::string_view gbk) {
  return codepage::ConvertWellFormedRuns(
      gbk, codepage::kReplacementUtf16Le, codepage::GbkSequenceAt,
      [](std::string_view run, std::string& out) { AppendUtf16Le(GbkRunToWide(run), out); });
}

}  // namespace kelvrane
