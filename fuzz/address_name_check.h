// The invariants of a picture's address name (AddressFileName), checked by the fuzz targets.
#pragma once

#include <string>
#include <string_view>

#include "base/codepage.h"
#include "base/types.h"
#include "fuzz_input.h"
#include "jobs/file_names.h"
#include "pages/picture_kind.h"

namespace kelvrane::fuzz {

// Derives the name once and tests it in two forms: the GBK bytes for its ends and picture kind,
// the UTF-8 conversion for forbidden characters and length. The first broken rule aborts the run
// through Check.
inline void CheckAddressName(std::string_view address) {
  const Text name = AddressFileName(address);
  // The second byte of a GBK character can equal a backslash or "|", so a search of the raw bytes
  // would report characters that are not there.
  const std::string utf8 = GbkToUtf8(name);
  Check(utf8.find_first_of("/\\") == std::string::npos, "an address name holds no separator",
        address);
  Check(name != "." && name != "..", "an address name is no dot folder", address);
  // An empty name is accepted; front() and back() below need at least one character.
  if (name.empty()) {
    return;
  }
  Check(name.front() != '.' && name.front() != ' ', "an address name starts with no dot or blank",
        address);
  Check(name.back() != '.' && name.back() != ' ', "an address name ends in no dot or blank",
        address);
  bool refused = false;
  // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and count
  // as control characters.
  for (const char c : utf8) {
    refused = refused || static_cast<unsigned char>(c) < 0x20 || c == 0x7F ||
              std::string_view("<>:\"|*").find(c) != std::string_view::npos;
  }
  Check(!refused, "an address name holds no character that Windows refuses but \"?\"", address);
  // "a.jpg?v=1" passes through its part "a.jpg"; without a "?" this is the whole name.
  const std::string_view beforeQuery = std::string_view(name).substr(0, name.find('?'));
  bool picture = false;
  for (std::string_view kind : kPictureKinds) {
    picture = picture || name.ends_with(kind) || beforeQuery.ends_with(kind);
  }
  Check(picture, "an address name ends in a picture kind", address);
  Check(utf8.size() <= kMaxFileNameBytes, "an address name fits the file system", address);
  Check(AddressFileName(address) == name, "an address gives the same name every time", address);
}

}  // namespace kelvrane::fuzz
