#include "pages/picture_addresses.h"

#include <span>
#include <string>

#include "base/text.h"
#include "pages/address_pattern.h"
#include "pages/cut.h"
#include "web/pattern.h"

namespace kelvrane {

namespace {

constexpr std::string_view kSecureScheme = "https";
constexpr std::string_view kPlainScheme = "http";

// Bytes that never stand in an address as a page writes it.
constexpr std::string_view kNonAddressBytes = "\"'<>(){}|^`";

// Entities that a page writes for quotes and angle brackets inside attribute values.
constexpr std::string_view kEndingEntities[] = {"&quot;", "&#34;", "&#39;",
                                                "&apos;", "&lt;",  "&gt;"};

// A protocol-relative address starts right after one of these bytes, or after a quote entity.
constexpr std::string_view kRelativeOpeners = "\"'=(,";
constexpr std::string_view kQuoteEntity = "&quot;";

// The picture names that a "_" size mark may follow.
constexpr std::string_view kPictureNameEnds[] = {".jpg", ".jpeg", ".png", ".gif",
                                                 ".JPG", ".JPEG", ".PNG", ".GIF"};
constexpr std::string_view kMarkedExtension = ".jpg";
constexpr std::string_view kWebpMark = "_.webp";
// Word marks, after "_" or after ".".
constexpr std::string_view kUnderscoreWordMarks[] = {"b"};
constexpr std::string_view kDotWordMarks[] = {"summ", "search"};

// Digits from `at` on; how many.
std::size_t DigitsAt(std::string_view text, std::size_t at) {
  std::size_t count = 0;
  while (at + count < text.size() && IsAsciiDigit(text[at + count])) {
    ++count;
  }
  return count;
}

// "<w>x<h>", "<w>x<h>q<n>" or "q<n>": the shapes of a numeric size mark.
bool IsNumericMark(std::string_view mark) {
  std::size_t at = 0;
  if (!mark.empty() && mark[0] != 'q') {
    const std::size_t width = DigitsAt(mark, at);
    if (width == 0 || at + width >= mark.size() || mark[at + width] != 'x') {
      return false;
    }
    at += width + 1;
    const std::size_t height = DigitsAt(mark, at);
    if (height == 0) {
      return false;
    }
    at += height;
    if (at == mark.size()) {
      return true;
    }
  }
  if (at >= mark.size() || mark[at] != 'q') {
    return false;
  }
  const std::size_t quality = DigitsAt(mark, at + 1);
  return quality > 0 && at + 1 + quality == mark.size();
}

bool IsOneOf(std::string_view text, std::span<const std::string_view> choices) {
  for (std::string_view choice : choices) {
    if (text == choice) {
      return true;
    }
  }
  return false;
}

bool EndsWithPictureName(std::string_view text) {
  for (std::string_view end : kPictureNameEnds) {
    if (text.ends_with(end)) {
      return true;
    }
  }
  return false;
}

// One size mark less at the end of `address`, or false when it ends in none.
bool StripOneMark(Text& address) {
  if (address.ends_with(kWebpMark)) {
    address.resize(address.size() - kWebpMark.size());
    return true;
  }
  if (!address.ends_with(kMarkedExtension)) {
    return false;
  }
  const std::string_view head =
      std::string_view(address).substr(0, address.size() - kMarkedExtension.size());
  // The mark runs back over letters and digits to its "_" or ".".
  std::size_t markStart = head.size();
  while (markStart > 0 && IsAsciiLetterOrDigit(head[markStart - 1])) {
    --markStart;
  }
  if (markStart == 0 || markStart == head.size()) {
    return false;
  }
  const char separator = head[markStart - 1];
  const std::string_view mark = head.substr(markStart);
  const std::string_view name = head.substr(0, markStart - 1);
  if (separator == '_' && (IsNumericMark(mark) || IsOneOf(mark, kUnderscoreWordMarks)) &&
      EndsWithPictureName(name)) {
    address.resize(name.size());
    return true;
  }
  if (separator == '.' && (IsNumericMark(mark) || IsOneOf(mark, kDotWordMarks)) && !name.empty() &&
      name.back() != '/') {
    address.erase(markStart - 1, mark.size() + 1);  // ".<mark>" goes, ".jpg" stays
    return true;
  }
  return false;
}

// How long the address start at `at` is ("http://", "https://" or a protocol-relative "//"
// after an opener), 0 when no address starts there.
std::size_t AddressStartAt(std::string_view text, std::size_t at) {
  for (std::string_view start : kAbsoluteAddressStarts) {
    if (text.substr(at).starts_with(start)) {
      return start.size();
    }
  }
  if (!text.substr(at).starts_with(kRelativeAddressStart)) {
    return 0;
  }
  if (at == 0) {
    return 0;
  }
  const bool opened = kRelativeOpeners.find(text[at - 1]) != std::string_view::npos ||
                      text.substr(0, at).ends_with(kQuoteEntity) ||
                      (text[at - 1] == ' ' && at >= 2 && text[at - 2] == ',');
  return opened ? kRelativeAddressStart.size() : 0;
}

struct Span {
  std::size_t start;
  std::size_t end;
};

// Every address that the scan finds, in order of position.
std::vector<Span> ScanAddresses(std::string_view text) {
  std::vector<Span> spans;
  std::size_t at = 0;
  while (at < text.size()) {
    if (IsLeadByte(text[at])) {
      at += 2;
      continue;
    }
    const std::size_t startSize = AddressStartAt(text, at);
    if (startSize == 0) {
      ++at;
      continue;
    }
    const std::size_t hostStart = at + startSize;
    // The host is tested before the end is looked for, so each byte is scanned once.
    if (hostStart >= text.size() || !IsAsciiLetterOrDigit(text[hostStart])) {
      at = hostStart;
      continue;
    }
    const std::size_t end = AddressEnd(text, hostStart);
    spans.push_back({at, end});
    at = end;
  }
  return spans;
}

// A pattern match is taken as it is when nothing but address bytes comes before the quotes,
// single quotes and parentheses at its end, which the harvest removes anyway.
bool PatternMatchIsClean(std::string_view text, const MatchPart& whole) {
  std::size_t contentEnd = whole.start + whole.length;
  while (contentEnd > whole.start &&
         std::string_view("\"')").find(text[contentEnd - 1]) != std::string_view::npos) {
    --contentEnd;
  }
  return AddressEnd(text, whole.start) >= contentEnd;
}

}  // namespace

std::string_view DocumentScheme(std::string_view documentAddress) {
  const std::string_view secure = "https://";
  return SameIgnoringCase(documentAddress.substr(0, secure.size()), secure) ? kSecureScheme
                                                                            : kPlainScheme;
}

std::size_t AddressHostStart(std::string_view address) {
  for (const std::string_view start : kAbsoluteAddressStarts) {
    if (StartsWithIgnoringCase(address, start)) {
      return start.size();
    }
  }
  return address.starts_with(kRelativeAddressStart) ? kRelativeAddressStart.size() : 0;
}

Text ResolveAddress(std::string_view written, std::string_view scheme) {
  if (written.starts_with(kRelativeAddressStart)) {
    return TextJoin({scheme, ":", written});
  }
  return Text(written);
}

std::size_t AddressEnd(std::string_view text, std::size_t from) {
  std::size_t at = from;
  while (at < text.size()) {
    const char c = text[at];
    if (IsLeadByte(c)) {
      if (at + 1 >= text.size()) {
        return at;  // a lone lead byte at the end belongs to nothing
      }
      at += 2;
      continue;
    }
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F ||
        kNonAddressBytes.find(c) != std::string_view::npos) {
      return at;
    }
    if (c == '&') {
      for (std::string_view entity : kEndingEntities) {
        if (text.substr(at).starts_with(entity)) {
          return at;
        }
      }
    }
    ++at;
  }
  return at;
}

Text StripSizeMarks(std::string_view address) {
  Text stripped(address);
  while (StripOneMark(stripped)) {
  }
  return stripped;
}

std::vector<AddressCandidate> FindAddressCandidates(std::string_view text,
                                                    std::string_view scheme) {
  Pattern pattern;
  MatchList matches;
  if (PatternCompile(pattern, kAddressPattern)) {
    matches = PatternFindAll(pattern, text);
  }
  const std::vector<Span> scanned = ScanAddresses(text);

  std::vector<AddressCandidate> candidates;
  candidates.reserve(matches.size() + scanned.size());
  std::size_t next = 0;          // the next scanned address
  std::size_t coveredStart = 0;  // the last kept pattern match
  std::size_t coveredEnd = 0;
  auto emitScannedBefore = [&](std::size_t limit) {
    for (; next < scanned.size() && scanned[next].start < limit; ++next) {
      const Span span = scanned[next];
      if (span.start >= coveredStart && span.start < coveredEnd) {
        continue;  // the pattern's own candidate stands for it
      }
      if (span.end - span.start > kLongestFetchableAddress) {
        continue;
      }
      const std::string_view written = text.substr(span.start, span.end - span.start);
      candidates.push_back({false, Text(written), ResolveAddress(written, scheme)});
    }
  };
  for (const Match& match : matches) {
    const MatchPart& whole = match.parts[0];
    emitScannedBefore(whole.start);
    if (!PatternMatchIsClean(text, whole)) {
      continue;  // the scanned addresses inside it come instead
    }
    coveredStart = whole.start;
    coveredEnd = whole.start + whole.length;
    if (whole.length > kLongestFetchableAddress) {
      continue;  // and the scan's address at its start is as long
    }
    const Text cleaned = RemoveEach(MatchText(match, text), {")", "'", "\""});
    candidates.push_back({true, cleaned, cleaned});
  }
  emitScannedBefore(text.size());
  return candidates;
}

}  // namespace kelvrane
