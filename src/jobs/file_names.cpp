#include "jobs/file_names.h"

#include <string>

#include "base/codepage.h"
#include "base/codepage_sequences.h"
#include "base/text.h"
#include "pages/picture_kind.h"

namespace kelvrane {

namespace {

// Characters that Windows takes in no name ("\\", "/" are separators and go on their own; "?"
// stays, see FitFileName).
constexpr std::string_view kRefusedCharacters = "<>:\"|*";

constexpr std::string_view kDeviceNames[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
constexpr std::string_view kNumberedDevices[] = {"COM", "LPT"};

// The name with every control character and refused character turned into "_". "|" can be
// the second byte of a double-byte character, which stays as it is.
Text WithoutRefusedCharacters(std::string_view name) {
  Text out(name);
  std::size_t at = 0;
  while (at < out.size()) {
    const char c = out[at];
    if (IsAsciiControl(c) || kRefusedCharacters.find(c) != std::string_view::npos) {
      out[at] = '_';
    }
    at += codepage::GbkSequenceAt(std::string_view(out).substr(at)).size;
  }
  return out;
}

bool IsDotOrSpace(char c) {
  return c == '.' || c == ' ';
}

Text WithoutTrailingDotsOrSpaces(Text name) {
  while (!name.empty() && IsDotOrSpace(name.back())) {
    name.pop_back();
  }
  return name;
}

// What Windows takes for a device: the text before the first "." without its trailing spaces.
bool IsDeviceName(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') {
    stem.remove_suffix(1);
  }
  for (std::string_view device : kDeviceNames) {
    if (SameIgnoringCase(stem, device)) {
      return true;
    }
  }
  for (std::string_view device : kNumberedDevices) {
    if (stem.size() == device.size() + 1 &&
        SameIgnoringCase(stem.substr(0, device.size()), device) && IsAsciiDigit(stem.back())) {
      return true;
    }
  }
  return false;
}

bool EndsInPictureKind(std::string_view name) {
  const std::string_view beforeQuery = name.substr(0, name.find('?'));
  for (std::string_view kind : kPictureKinds) {
    if (name.ends_with(kind) || beforeQuery.ends_with(kind)) {
      return true;
    }
  }
  return false;
}

}  // namespace

Text FitFileName(std::string_view name, std::size_t maxBytes) {
  constexpr std::size_t kMaxExtensionBytes = 16;
  const Text fit = WithoutRefusedCharacters(name);
  const std::string utf8 = GbkToUtf8(fit);
  if (utf8.size() <= maxBytes) {
    return fit;
  }
  const std::size_t dot = utf8.rfind('.');
  const bool hasExtension =
      dot != std::string::npos && dot > 0 && utf8.size() - dot <= kMaxExtensionBytes;
  const std::string extension = hasExtension ? utf8.substr(dot) : std::string();
  std::size_t keep = maxBytes > extension.size() ? maxBytes - extension.size() : 0;
  // utf8[keep] is the first byte left out: back off while it continues a character.
  while (keep > 0 && (static_cast<unsigned char>(utf8[keep]) & 0xC0) == 0x80) {
    --keep;
  }
  return Utf8ToGbk(utf8.substr(0, keep) + extension);
}

Text AddressFileName(std::string_view address) {
  const TextList items = TextSplit(address, "/");
  if (items.empty() || items.back() == "." || items.back() == "..") {
    return {};
  }
  Text name =
      WithoutTrailingDotsOrSpaces(WithoutRefusedCharacters(WithoutSeparators(items.back())));
  if (name.empty()) {
    name = "_";
  }
  if (IsDotOrSpace(name.front())) {
    name.front() = '_';
  }
  if (IsDeviceName(name)) {
    name.insert(0, "_");
  }
  const Text addressKind = PictureKind(address);
  const std::string_view kind =
      addressKind.empty() ? kPictureKinds[0] : std::string_view(addressKind);
  if (!EndsInPictureKind(name)) {
    name += kind;
  }
  name = WithoutTrailingDotsOrSpaces(FitFileName(name));
  if (!EndsInPictureKind(name)) {
    // A query cut short took the kind with it.
    name = TextJoin(
        {WithoutTrailingDotsOrSpaces(FitFileName(name, kMaxFileNameBytes - kind.size())), kind});
  }
  return name;
}

}  // namespace kelvrane
