#include "pages/page_charset.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"

namespace kelvrane {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCharsetName = "charset";
constexpr std::string_view kMetaTag = "<meta";
constexpr std::string_view kUtf8Names[] = {"utf-8", "utf8"};

std::string LowerCopy(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
  return lower;
}

bool IsNameByte(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' || c == ':' ||
         c == '.';
}

// The name after "charset" at `at` in lower-case `text`: "=" with blanks around it and an
// optional quote before the name. Empty when there is none.
std::string_view CharsetValueAt(std::string_view text, std::size_t at) {
  at += kCharsetName.size();
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
    ++at;
  }
  if (at >= text.size() || text[at] != '=') {
    return {};
  }
  ++at;
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '"' || text[at] == '\'')) {
    ++at;
  }
  std::size_t end = at;
  while (end < text.size() && IsNameByte(text[end])) {
    ++end;
  }
  return text.substr(at, end - at);
}

DeclaredCharset CharsetOfName(std::string_view name) {
  if (name.empty()) {
    return DeclaredCharset::None;
  }
  for (std::string_view utf8 : kUtf8Names) {
    if (name == utf8) {
      return DeclaredCharset::Utf8;
    }
  }
  return DeclaredCharset::Other;
}

DeclaredCharset HeaderCharset(std::string_view contentType) {
  const std::string lower = LowerCopy(contentType);
  const std::size_t at = lower.find(kCharsetName);
  return at == std::string::npos ? DeclaredCharset::None : CharsetOfName(CharsetValueAt(lower, at));
}

DeclaredCharset MetaCharset(std::string_view page) {
  const std::string head = LowerCopy(page.substr(0, kCharsetReach));
  std::size_t tag = head.find(kMetaTag);
  while (tag != std::string::npos) {
    const std::size_t tagEnd = std::min(head.find('>', tag), head.size());
    const std::size_t inTag = std::string_view(head).substr(tag, tagEnd - tag).find(kCharsetName);
    if (inTag != std::string_view::npos) {
      const DeclaredCharset charset = CharsetOfName(CharsetValueAt(head, tag + inTag));
      if (charset != DeclaredCharset::None) {
        return charset;
      }
    }
    tag = head.find(kMetaTag, tagEnd);
  }
  return DeclaredCharset::None;
}

}  // namespace

DeclaredCharset DeclaredCharsetOf(std::string_view contentType, std::string_view page) {
  if (page.starts_with(kByteOrderMark)) {
    return DeclaredCharset::Utf8;
  }
  const DeclaredCharset header = HeaderCharset(contentType);
  return header != DeclaredCharset::None ? header : MetaCharset(page);
}

namespace {

// The page declared UTF-8 in GBK, without a byte-order mark.
Text GbkOfUtf8Page(std::string_view utf8) {
  if (utf8.starts_with(kByteOrderMark)) {
    utf8.remove_prefix(kByteOrderMark.size());
  }
  return Utf8ToGbk(utf8);
}

// Bytes that are valid UTF-8 and hold at least one multi-byte sequence. A page of Chinese
// text in GBK almost never is: its double-byte units seldom form UTF-8 sequences throughout.
bool IsMultiByteUtf8(std::string_view page) {
  bool multiByte = false;
  std::size_t at = 0;
  while (at < page.size()) {
    const auto lead = static_cast<unsigned char>(page[at]);
    if (lead < 0x80) {
      ++at;
      continue;
    }
    std::size_t length = 0;
    unsigned least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      least = 0x10000;
    } else {
      return false;
    }
    if (at + length > page.size()) {
      return false;
    }
    unsigned code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(page[at + i]);
      if ((next & 0xC0) != 0x80) {
        return false;
      }
      code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    multiByte = true;
    at += length;
  }
  return multiByte;
}

// UTF-8 when declared so, or when nothing is declared and the bytes are UTF-8 text.
bool ReadsAsUtf8(std::string_view contentType, std::string_view page) {
  const DeclaredCharset declared = DeclaredCharsetOf(contentType, page);
  return declared == DeclaredCharset::Utf8 ||
         (declared == DeclaredCharset::None && IsMultiByteUtf8(page));
}

}  // namespace

// Both forms read the body in place, so that a large page is held at most twice: as it came
// and as it is converted.
Text PageText(const FetchResult& answer) {
  const std::string_view page = TextPart(answer.body);
  if (!ReadsAsUtf8(answer.contentType, page)) {
    return Text(page);
  }
  return GbkOfUtf8Page(page);
}

Text PageText(FetchResult&& answer) {
  const std::string_view page = TextPart(answer.body);
  if (!ReadsAsUtf8(answer.contentType, page)) {
    return AsText(std::move(answer.body));
  }
  return GbkOfUtf8Page(page);
}

}  // namespace kelvrane
