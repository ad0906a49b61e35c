#include "pages/main_videos.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <unordered_set>
#include <utility>

#include "base/text.h"
#include "pages/marketplaces.h"
#include "pages/picture_addresses.h"

namespace kelvrane {

namespace {

constexpr std::string_view kVideoSuffix = ".mp4";
constexpr std::string_view kUrlKey = "\"videoUrl\"";
constexpr std::string_view kUrlListKey = "\"videoUrls\"";
constexpr std::string_view kIdKey = "\"videoId\"";
constexpr std::size_t kLongestId = 64;

struct Candidate {
  std::size_t position = 0;
  Text address;
  Text name;  // VideoName of the address
};

Text Lower(std::string_view text) {
  Text lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
  return lower;
}

int HexValue(char c) {
  if (IsAsciiDigit(c)) {
    return c - '0';
  }
  const char lower = AsciiLower(c);
  if (lower >= 'a' && lower <= 'f') {
    return lower - 'a' + 10;
  }
  return -1;
}

// %XX escapes decoded; a "%" that starts no escape stays as it is.
Text PercentDecoded(std::string_view text) {
  Text decoded;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '%' && at + 2 < text.size()) {
      const int high = HexValue(text[at + 1]);
      const int low = HexValue(text[at + 2]);
      if (high >= 0 && low >= 0) {
        decoded.push_back(static_cast<char>(high * 16 + low));
        at += 2;
        continue;
      }
    }
    decoded.push_back(text[at]);
  }
  return decoded;
}

// What a JSON string that starts with the quote at `quote` holds, and where it ends.
struct JsonString {
  bool ended = false;   // the closing quote was found
  bool usable = false;  // ended, and every escape gave an ASCII byte
  Text value;
  std::size_t end = 0;  // just after the closing quote
};

JsonString ReadJsonString(std::string_view text, std::size_t quote) {
  JsonString string;
  string.usable = true;
  for (std::size_t at = quote + 1; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      string.ended = true;
      string.end = at + 1;
      return string;
    }
    if (c != '\\') {
      string.value.push_back(c);
      continue;
    }
    if (at + 1 >= text.size()) {
      break;
    }
    const char escaped = text[++at];
    switch (escaped) {
      case '"':
      case '\\':
      case '/':
        string.value.push_back(escaped);
        break;
      case 'u': {
        int code = 0;
        for (std::size_t digit = 1; digit <= 4; ++digit) {
          const int value = at + digit < text.size() ? HexValue(text[at + digit]) : -1;
          code = value < 0 || code < 0 ? -1 : code * 16 + value;
        }
        if (code < 0) {
          string.usable = false;
          break;
        }
        at += 4;
        if (code < 0x80) {
          string.value.push_back(static_cast<char>(code));
        } else {
          string.usable = false;
        }
        break;
      }
      default:
        string.usable = false;  // a control escape has no place in an address
        break;
    }
  }
  string.ended = false;
  string.usable = false;
  string.end = text.size();
  return string;
}

std::size_t SkipSpaces(std::string_view text, std::size_t at) {
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
    ++at;
  }
  return at;
}

// The position of the value after `key` and its colon, or npos when no colon follows.
std::size_t ValueAfterKey(std::string_view text, std::size_t key, std::size_t keySize) {
  std::size_t at = SkipSpaces(text, key + keySize);
  if (at >= text.size() || text[at] != ':') {
    return std::string_view::npos;
  }
  return SkipSpaces(text, at + 1);
}

// A video address, with the name it is known by; nothing else (VideoName).
void TakeAddress(std::vector<Candidate>& candidates, std::size_t position, std::string_view address,
                 std::string_view scheme) {
  if (std::optional<Text> name = VideoName(address)) {
    candidates.push_back({position, ResolveAddress(address, scheme), std::move(*name)});
  }
}

void TakeJsonAddress(std::vector<Candidate>& candidates, std::size_t position,
                     const JsonString& string, std::string_view scheme) {
  if (string.usable) {
    TakeAddress(candidates, position, string.value, scheme);
  }
}

// How far the JSON array or object that opens at `open` was read.
struct Container {
  bool closed = false;  // it ended with its closing bracket
  std::size_t end = 0;  // just after that bracket, or where the reading stopped
};

// The JSON array or object that opens at `open`: where it ends, or where it turned out never
// to close.
Container ContainerAt(std::string_view text, std::size_t open) {
  std::string closers;
  for (std::size_t at = open; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      const JsonString string = ReadJsonString(text, at);
      if (!string.ended) {
        return {false, text.size()};
      }
      at = string.end - 1;
    } else if (c == '[' || c == '{') {
      closers.push_back(c == '[' ? ']' : '}');
    } else if (c == ']' || c == '}') {
      if (closers.empty() || closers.back() != c) {
        return {false, at};
      }
      closers.pop_back();
      if (closers.empty()) {
        return {true, at + 1};
      }
    }
  }
  return {false, text.size()};
}

void JsonAddresses(std::string_view text, std::string_view scheme,
                   std::vector<Candidate>& candidates) {
  for (std::size_t key = text.find(kUrlKey); key != std::string_view::npos;
       key = text.find(kUrlKey, key + 1)) {
    const std::size_t value = ValueAfterKey(text, key, kUrlKey.size());
    if (value < text.size() && text[value] == '"') {
      TakeJsonAddress(candidates, value, ReadJsonString(text, value), scheme);
    }
  }
  // A list inside one read before is not read again: its strings were taken with the outer
  // list's, or the outer list never closed. So each byte is read as part of one list at most.
  std::size_t read = 0;
  for (std::size_t key = text.find(kUrlListKey); key != std::string_view::npos;
       key = text.find(kUrlListKey, key + 1)) {
    const std::size_t value = ValueAfterKey(text, key, kUrlListKey.size());
    if (value >= text.size()) {
      continue;
    }
    if (text[value] == '"') {
      TakeJsonAddress(candidates, value, ReadJsonString(text, value), scheme);
      continue;
    }
    if ((text[value] != '[' && text[value] != '{') || value < read) {
      continue;
    }
    const Container container = ContainerAt(text, value);
    read = container.end;
    if (!container.closed) {
      continue;
    }
    const std::size_t end = container.end;
    for (std::size_t at = value; at < end; ++at) {
      if (text[at] == '"') {
        const JsonString string = ReadJsonString(text, at);
        TakeJsonAddress(candidates, at, string, scheme);
        at = string.end - 1;
      }
    }
  }
}

// An address on `host` that starts with the slashes before `hostAt`, read to its end; the
// "\/" of a JSON text counts as "/". False when the address ran to the end of the text: every
// later one does too, as the reading ends at bytes that it looks at one by one.
bool HostAddress(std::string_view text, std::size_t hostAt, std::string_view host,
                 std::string_view scheme, std::vector<Candidate>& candidates) {
  std::size_t start = 0;
  if (hostAt >= 2 && text.substr(hostAt - 2, 2) == "//") {
    start = hostAt - 2;
  } else if (hostAt >= 4 && text.substr(hostAt - 4, 4) == "\\/\\/") {
    start = hostAt - 4;
  } else {
    return true;
  }
  const std::size_t afterHost = hostAt + host.size();
  if (afterHost >= text.size() || (text[afterHost] != '/' && text[afterHost] != '\\')) {
    return true;
  }
  for (const std::string_view written : {std::string_view("https:"), std::string_view("http:")}) {
    if (start >= written.size() &&
        SameIgnoringCase(text.substr(start - written.size(), written.size()), written)) {
      start -= written.size();
      break;
    }
  }
  Text address;
  std::size_t at = start;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '\\' && at + 1 < text.size() && text[at + 1] == '/') {
      address.push_back('/');
      at += 2;
      continue;
    }
    // A few bytes are enough to see the end of an address, an entity's start among them.
    if (c == '\\' || c == ',' || IsLeadByte(c) || AddressEnd(text.substr(at, 8), 0) == 0) {
      break;
    }
    address.push_back(c);
    ++at;
  }
  if (at == text.size()) {
    return false;  // an address that runs to the end of the text never ended
  }
  TakeAddress(candidates, start, TextReplace(address, "&amp;", "&"), scheme);
  return true;
}

void HostAddresses(std::string_view text, std::string_view scheme,
                   std::vector<Candidate>& candidates) {
  const Text lower = Lower(text);
  std::unordered_set<std::string_view> hosts;
  for (const Marketplace* marketplace : Marketplaces()) {
    for (const std::string_view host : marketplace->videoHosts) {
      if (!hosts.insert(host).second) {
        continue;
      }
      for (std::size_t at = lower.find(host); at != std::string::npos;
           at = lower.find(host, at + 1)) {
        if (!HostAddress(text, at, host, scheme, candidates)) {
          break;
        }
      }
    }
  }
}

bool IsVideoId(std::string_view id) {
  return !id.empty() && id.size() <= kLongestId && std::all_of(id.begin(), id.end(), [](char c) {
    return IsAsciiLetterOrDigit(c) || c == '_' || c == '-';
  });
}

std::vector<Text> VideoIds(std::string_view text) {
  std::vector<Text> ids;
  std::unordered_set<Text> seen;
  for (std::size_t key = text.find(kIdKey); key != std::string_view::npos;
       key = text.find(kIdKey, key + 1)) {
    const std::size_t value = ValueAfterKey(text, key, kIdKey.size());
    if (value >= text.size()) {
      continue;
    }
    Text id;
    if (text[value] == '"') {
      const JsonString string = ReadJsonString(text, value);
      if (!string.usable) {
        continue;
      }
      id = string.value;
    } else {
      std::size_t end = value;
      while (end < text.size() && IsAsciiDigit(text[end])) {
        ++end;
      }
      id = Text(text.substr(value, end - value));
    }
    if (IsVideoId(id) && seen.insert(Lower(id)).second) {
      ids.push_back(std::move(id));
    }
  }
  return ids;
}

}  // namespace

std::optional<Text> VideoName(std::string_view address) {
  const std::size_t hostStart = AddressHostStart(address);
  if (hostStart == 0) {
    return std::nullopt;
  }
  const std::string_view path = address.substr(0, address.find_first_of("?#"));
  const std::size_t pathStart = path.find('/', hostStart);
  if (pathStart == std::string_view::npos || pathStart == hostStart ||
      path.find('\\') != std::string_view::npos) {
    return std::nullopt;
  }
  const Text name = Lower(PercentDecoded(path.substr(path.rfind('/') + 1)));
  if (name.size() <= kVideoSuffix.size() || !name.ends_with(kVideoSuffix) ||
      name.starts_with('.') || std::any_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == '\\' || c == ':' || IsAsciiControl(c) || c == ' ';
      })) {
    return std::nullopt;
  }
  return name;
}

bool StartsLikeVideo(std::string_view firstBytes) {
  constexpr std::string_view kBoxType = "ftyp";
  static_assert(4 + kBoxType.size() == kVideoStartBytes);
  return firstBytes.size() >= kVideoStartBytes && firstBytes.substr(4, kBoxType.size()) == kBoxType;
}

bool IsVideoBody(std::string_view contentType, std::string_view body) {
  const Text type = Lower(contentType);
  for (const std::string_view text : {"text/", "html", "json", "xml", "javascript"}) {
    if (type.find(text) != Text::npos) {
      return false;
    }
  }
  return StartsLikeVideo(body);
}

MainVideos MainVideosOf(std::string_view pageText, std::string_view scheme) {
  std::vector<Candidate> candidates;
  HostAddresses(pageText, scheme, candidates);
  JsonAddresses(pageText, scheme, candidates);
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.position < b.position; });
  MainVideos videos;
  std::unordered_set<Text> names;
  for (Candidate& candidate : candidates) {
    if (names.insert(std::move(candidate.name)).second) {
      videos.addresses.push_back(std::move(candidate.address));
    }
  }
  for (Text& id : VideoIds(pageText)) {
    if (names.count(Lower(id) + Text(kVideoSuffix)) == 0) {
      videos.idsWithoutAddress.push_back(std::move(id));
    }
  }
  return videos;
}

}  // namespace kelvrane
