#include "base/text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kelvrane {

namespace {

// Whether `sub` stands in `t` at byte `at`; the caller makes sure that it fits.
bool MatchesAt(std::string_view t, std::size_t at, std::string_view sub, bool ignoreCase) {
  const std::string_view here = t.substr(at, sub.size());
  return ignoreCase ? SameIgnoringCase(here, sub) : here == sub;
}

// Moves `boundary`, a unit boundary, to the first unit boundary at or after `target`. Runs of
// single-byte units are passed eight bytes at a time.
std::size_t StepTo(std::string_view t, std::size_t boundary, std::size_t target) {
  while (boundary < target) {
    while (target - boundary >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, t.data() + boundary, sizeof word);
      if ((word & 0x8080808080808080ULL) != 0) {
        break;
      }
      boundary += 8;
    }
    if (boundary >= target) {
      break;
    }
    boundary += UnitSize(t, boundary);
  }
  return boundary;
}

// The first occurrence of `sub` (not empty) that starts on a unit boundary at or after `from`,
// which is itself a boundary; npos when there is none. Same result as stepping unit by unit and
// comparing at each step, but the plain search runs at library speed and the stepping only
// checks where a raw match lies.
std::size_t FindOnUnitBoundary(std::string_view t, std::string_view sub, std::size_t from,
                               bool ignoreCase) {
  if (ignoreCase) {
    for (std::size_t i = from; i < t.size() && t.size() - i >= sub.size(); i += UnitSize(t, i)) {
      if (MatchesAt(t, i, sub, true)) {
        return i;
      }
    }
    return std::string_view::npos;
  }
  std::size_t boundary = from;
  std::size_t search = from;
  for (;;) {
    const std::size_t candidate = t.find(sub, search);
    if (candidate == std::string_view::npos) {
      return candidate;
    }
    boundary = StepTo(t, boundary, candidate);
    if (boundary == candidate) {
      return candidate;
    }
    search = boundary;  // the raw match began on the second byte of a unit
  }
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  // Stepping over the units of `a` steps over those of `b` too: a lead byte only ever equals a
  // lead byte, and a letter only ever folds to a letter.
  std::size_t i = 0;
  while (i < a.size()) {
    if (IsLeadByte(a[i])) {
      const std::size_t unit = std::min<std::size_t>(2, a.size() - i);
      if (a.substr(i, unit) != b.substr(i, unit)) {
        return false;
      }
      i += unit;
      continue;
    }
    if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
    ++i;
  }
  return true;
}

bool StartsWithIgnoringCase(std::string_view t, std::string_view start) {
  return SameIgnoringCase(t.substr(0, start.size()), start);
}

int TextLen(std::string_view t) {
  return static_cast<int>(t.size());
}

Text TextLeft(std::string_view t, int n) {
  if (n <= 0) {
    return {};
  }
  return Text(t.substr(0, static_cast<std::size_t>(n)));
}

Text TextRight(std::string_view t, int n) {
  if (n <= 0) {
    return {};
  }
  const auto count = static_cast<std::size_t>(n);
  if (count >= t.size()) {
    return Text(t);
  }
  return Text(t.substr(t.size() - count));
}

int TextFind(std::string_view t, std::string_view sub, int start, bool ignoreCase) {
  const std::size_t s = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
  if (s >= t.size()) {
    return -1;
  }
  if (sub.empty()) {
    return 1;
  }
  const std::size_t at = FindOnUnitBoundary(t, sub, s, ignoreCase);
  return at == std::string_view::npos ? -1 : static_cast<int>(at) + 1;
}

Text TextReplace(std::string_view t, std::string_view old, std::string_view replacement, int start,
                 int count, bool caseSensitive) {
  const std::size_t s = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
  if (t.empty() || old.empty() || s >= t.size() || count == 0) {
    return Text(t);
  }
  Text out;
  out.reserve(t.size());
  std::size_t i = 0;  // everything before i is in out
  std::size_t from = s;
  int left = count;  // negative: no limit
  while (left != 0) {
    const std::size_t at = FindOnUnitBoundary(t, old, from, !caseSensitive);
    if (at == std::string_view::npos) {
      break;
    }
    out.append(t.substr(i, at - i));
    out.append(replacement);  // never searched again
    i = at + old.size();
    from = i;
    if (left > 0) {
      --left;
    }
  }
  out.append(t.substr(i));
  return out;
}

TextList TextSplit(std::string_view t, std::string_view separator, int maxItems) {
  TextList items;
  if (t.empty() || maxItems == 0) {
    return items;
  }
  if (separator.empty()) {
    items.emplace_back(t);
    return items;
  }
  std::size_t cut = 0;
  for (;;) {
    const std::size_t at = FindOnUnitBoundary(t, separator, cut, false);
    if (at == std::string_view::npos) {
      break;
    }
    items.emplace_back(t.substr(cut, at - cut));
    cut = at + separator.size();
    if (maxItems > 0 && items.size() >= static_cast<std::size_t>(maxItems)) {
      return items;  // the rest of t is dropped
    }
  }
  if (cut < t.size()) {
    items.emplace_back(t.substr(cut));
  }
  return items;
}

namespace {

// Size of the blank (a space or a full-width space 0xA1 0xA1) at `i`, or 0 when there is none.
std::size_t BlankSize(std::string_view t, std::size_t i) {
  if (t[i] == ' ') {
    return 1;
  }
  if (static_cast<unsigned char>(t[i]) == 0xA1 && i + 1 < t.size() &&
      static_cast<unsigned char>(t[i + 1]) == 0xA1) {
    return 2;
  }
  return 0;
}

}  // namespace

Text TextTrim(std::string_view t) {
  std::size_t begin = 0;
  while (begin < t.size()) {
    const std::size_t blank = BlankSize(t, begin);
    if (blank == 0) {
      break;
    }
    begin += blank;
  }
  std::size_t end = begin;
  std::size_t i = begin;
  while (i < t.size()) {
    const std::size_t blank = BlankSize(t, i);
    if (blank != 0) {
      i += blank;
      continue;
    }
    i += UnitSize(t, i);
    end = i < t.size() ? i : t.size();
  }
  return Text(t.substr(begin, end - begin));
}

Text TextUpper(std::string_view t) {
  Text out(t);
  std::size_t i = 0;
  while (i < out.size()) {
    if (IsLeadByte(out[i])) {
      i += UnitSize(out, i);
      continue;
    }
    if (out[i] >= 'a' && out[i] <= 'z') {
      out[i] = static_cast<char>(out[i] - 'a' + 'A');
    }
    ++i;
  }
  return out;
}

Text TextJoin(std::initializer_list<std::string_view> parts) {
  std::size_t total = 0;
  for (std::string_view part : parts) {
    total += part.size();
  }
  Text out;
  out.reserve(total);
  for (std::string_view part : parts) {
    out.append(part);
  }
  return out;
}

int TextCompare(std::string_view a, std::string_view b) {
  // std::char_traits<char>::compare compares as unsigned char, like strcmp.
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Text TextOfSpaces(int n) {
  if (n <= 0) {
    return {};
  }
  return Text(static_cast<std::size_t>(n), ' ');
}

Text TextOfCode(int code) {
  const auto byte = static_cast<unsigned char>(code);  // code modulo 256
  if (byte == 0) {
    return {};
  }
  return Text(1, static_cast<char>(byte));
}

Text PercentEncoded(std::string_view text, bool (*staysPlain)(char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Text encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (staysPlain(c)) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

}  // namespace kelvrane
