#include "jobs/text_helpers.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "base/text_buffer.h"
#include "jobs/ordered_replace.h"

namespace kelvrane {

namespace {

constexpr std::string_view kDefaultStartMarker = "&#";
constexpr std::string_view kDefaultEndMarker = ";";
constexpr std::string_view kAnchorOpen = "<a ";
constexpr std::string_view kAnchorClose = "</a>";
constexpr std::string_view kTagEnd = ">";

void AppendUnit(std::string& units, std::uint32_t unit) {
  units.push_back(static_cast<char>(unit & 0xFF));
  units.push_back(static_cast<char>((unit >> 8) & 0xFF));
}

// Appends the UTF-16LE units of one reference's number. A lone surrogate stands for no
// character, so it becomes the code page's default character right here; otherwise two
// neighbouring references could pair up into one character.
void AppendReference(std::string& units, std::int32_t number) {
  if (number <= 0 || number > 0x10FFFF)
    return;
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
  if (text.empty())
    return {};
  if (startMarker.empty())
    startMarker = kDefaultStartMarker;
  if (endMarker.empty())
    endMarker = kDefaultEndMarker;
  if (TextFind(text, startMarker) < 1)
    return {};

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
  if (terminated.empty() || terminated.back() != '\0')
    terminated.append(2, '\0');
  std::size_t end = 0;
  while (end + 1 < terminated.size() && (terminated[end] != '\0' || terminated[end + 1] != '\0')) {
    end += 2;
  }
  return Utf16LeToGbk(std::string_view(terminated).substr(0, end));
}

Text DateTimeText(const Moment& moment) {
  char text[96];
  std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d", moment.year, moment.month, moment.day,
                moment.hour, moment.minute, moment.second);
  return text;
}

Text RemoveHyperlinksFromText(std::string_view text) {
  // The text is cut at every "<a "; each piece after the first names a tag, "<a " + the piece
  // up to its first ">" + ">", and every occurrence of that tag goes, piece after piece. Text
  // that comes together where a tag went can make a tag that a later piece removes.
  const TextList pieces = TextSplit(text, kAnchorOpen);
  std::vector<Replacement> tags;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const TextList body = TextSplit(pieces[i], kTagEnd);
    if (!body.empty())
      tags.push_back({TextJoin({kAnchorOpen, body.front(), kTagEnd}), {}});
  }
  return TextReplace(ReplaceInOrder(text, tags), kAnchorClose);
}

void RemoveHyperlinks(WindowState& state) {
  const Text description = state.GetText(TextControl::编辑框5);
  state.SetText(TextControl::编辑框5, RemoveHyperlinksFromText(description));
}

}  // namespace kelvrane
