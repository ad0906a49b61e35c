#include "pages/description_forms.h"

#include <algorithm>

#include "base/text.h"
#include "pages/picture_addresses.h"

namespace kelvrane {

namespace {

constexpr std::string_view kQuotes = "\"'";

constexpr std::string_view kJsonDescriptionMarker = "var offer_details=";
constexpr std::string_view kJsonContentKey = "\"content\":\"";

}  // namespace

bool IsFetchableAddress(std::string_view address) {
  const std::size_t hostStart = AddressHostStart(address);
  return hostStart > 0 && hostStart < address.size() && IsAsciiLetterOrDigit(address[hostStart]);
}

std::optional<Text> AddressAfterKey(std::string_view page, std::string_view key) {
  if (key.empty()) {
    return std::nullopt;
  }
  std::size_t found = page.find(key);
  while (found != std::string_view::npos) {
    const std::size_t from = found + key.size();
    const std::size_t next = page.find(key, from);
    const std::size_t reach = std::min({next, page.size(), from + kKeyValueReach});
    std::size_t at = from;
    while (at < reach) {
      const std::size_t open = page.find_first_of(kQuotes, at);
      if (open == std::string_view::npos || open >= reach) {
        break;
      }
      const std::size_t close = page.find(page[open], open + 1);
      if (close == std::string_view::npos || close > reach) {
        break;
      }
      const std::string_view value = page.substr(open + 1, close - open - 1);
      if (IsFetchableAddress(value)) {
        return Text(value);
      }
      at = close + 1;
    }
    found = next;
  }
  return std::nullopt;
}

std::optional<Text> UnescapeJsonString(std::string_view fromContent) {
  Text text;
  text.reserve(fromContent.size());
  for (std::size_t at = 0; at < fromContent.size(); ++at) {
    const char c = fromContent[at];
    if (IsLeadByte(c) && at + 1 < fromContent.size()) {
      text += fromContent.substr(at, 2);  // a GBK character whose second byte may be "\\"
      ++at;
      continue;
    }
    if (c == '"') {
      return text;
    }
    if (c != '\\' || at + 1 >= fromContent.size()) {
      text += c;
      continue;
    }
    const char escaped = fromContent[++at];
    switch (escaped) {
      case '"':
      case '/':
      case '\\':
        text += escaped;
        break;
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case 't':
        text += '\t';
        break;
      default:
        text += '\\';
        text += escaped;
        break;
    }
  }
  return std::nullopt;
}

Text DescriptionDocumentText(std::string_view document) {
  const std::size_t marker = document.find(kJsonDescriptionMarker);
  if (marker == std::string_view::npos) {
    return Text(document);
  }
  const std::size_t content = document.find(kJsonContentKey, marker);
  if (content == std::string_view::npos) {
    return Text(document);
  }
  return UnescapeJsonString(document.substr(content + kJsonContentKey.size())).value_or(Text());
}

}  // namespace kelvrane
