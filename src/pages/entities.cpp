#include "pages/entities.h"

#include <cstdint>
#include <string>
#include <utility>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "base/text_buffer.h"

namespace kelvrane {

namespace {

constexpr std::string_view kDefaultStartMarker = "&#";
constexpr std::string_view kDefaultEndMarker = ";";

void AppendUnit(std::string& units, std::uint32_t unit) {
  units.push_back(static_cast<char>(unit & 0xFF));
  units.push_back(static_cast<char>((unit >> 8) & 0xFF));
}

// Appends the UTF-16LE units of one reference's number. A lone surrogate stands for no
// character, so it becomes the code page's default character right here; otherwise two
// neighbouring references could pair up into one character.
void AppendReference(std::string& units, std::int32_t number) {
  if (number <= 0 || number > 0x10FFFF) {
    return;
  }
  const auto code = static_cast<std::uint32_t>(number);
  if (code >= 0xD800 && code <= 0xDFFF) {
    AppendUnit(units, '?');
  } else if (code <= 0xFFFF) {
    AppendUnit(units, code);
  } else {
    const std::uint32_t offset = code - 0x10000;
    AppendUnit(units, 0xD800 + (offset >> 10));
    AppendUnit(units, 0xDC00 + (offset & 0x3FF));
  }
}

}  // namespace

Text DecodeEntities(std::string_view text, std::string_view startMarker,
                    std::string_view endMarker) {
  if (text.empty()) {
    return {};
  }
  if (startMarker.empty()) {
    startMarker = kDefaultStartMarker;
  }
  if (endMarker.empty()) {
    endMarker = kDefaultEndMarker;
  }
  if (TextFind(text, startMarker) < 1) {
    return {};
  }

  // Every reference's units are gathered and converted in one call; each reference gives
  // at most one character and no zero unit, so this is the same as converting them one by one.
  // The items between end markers are read in place (as TextSplit would cut them: a trailing
  // empty item is dropped) rather than gathered into a list first.
  const Text numbers = TextReplace(text, startMarker);
  std::string units;
  std::size_t from = 0;
  while (from < numbers.size()) {
    const int found = TextFind(numbers, endMarker, static_cast<int>(from) + 1);
    const std::size_t end = found < 1 ? numbers.size() : static_cast<std::size_t>(found - 1);
    AppendReference(units, AsInteger(std::string_view(numbers).substr(from, end - from)));
    from = end + endMarker.size();
  }
  TextBuffer buffer;
  buffer.Append(CodeUnitsToText(Bytes(std::move(units))));
  buffer.Rewind();
  return buffer.ReadText();
}

Text CodeUnitsToText(const Bytes& units) {
  std::string terminated = units.str();
  if (terminated.empty() || terminated.back() != '\0') {
    terminated.append(2, '\0');
  }
  std::size_t end = 0;
  while (end + 1 < terminated.size() && (terminated[end] != '\0' || terminated[end + 1] != '\0')) {
    end += 2;
  }
  return Utf16LeToGbk(std::string_view(terminated).substr(0, end));
}

Text CodePointText(unsigned long code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return {};
  }
  std::string utf8;
  if (code < 0x80) {
    utf8 += static_cast<char>(code);
  } else if (code < 0x800) {
    utf8 += static_cast<char>(0xC0 | (code >> 6));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    utf8 += static_cast<char>(0xE0 | (code >> 12));
    utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    utf8 += static_cast<char>(0xF0 | (code >> 18));
    utf8 += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    utf8 += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (code & 0x3F));
  }
  return Utf8ToGbk(utf8);
}

}  // namespace kelvrane
