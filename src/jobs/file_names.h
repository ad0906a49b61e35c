// The names of files and folders that a job makes from what a page says: an address, an item
// id. One rule for every system, so that the same address gives the same name everywhere and
// on every run, and a page never chooses a name that a system takes for something else.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/types.h"

namespace kelvrane {

// The longest name of one file or folder that the file system takes, in bytes of UTF-8.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// A name (GBK) made fit for the file system: every control character and each of < > : " | *
// becomes "_", and a name whose UTF-8 form is longer than `maxBytes` is cut short on a
// character boundary before its extension (the text from its last "." when that is at most 16
// bytes), which it keeps. A name that fits and holds none of those characters comes back
// unchanged. "?" stays: an address name keeps its query (a.jpg?v=2), which Windows refuses as
// a name, so that the write fails there as the existence test's wildcard expects.
Text FitFileName(std::string_view name, std::size_t maxBytes = kMaxFileNameBytes);

// The file name of a picture saved under its address: the last item of the address split at
// "/" (a query stays part of it), made safe on every system:
// - "\\" and "/" become "_" (WithoutSeparators), and FitFileName's characters too;
// - a trailing "." or space goes (Windows drops them itself, and "x.jpg." would be "x.jpg");
// - a leading "." or space becomes "_": no hidden file, no file such as .bash_profile;
// - "_" goes in front of a name that Windows keeps for a device (CON, PRN, AUX, NUL, COM0 to
//   COM9, LPT0 to LPT9, CONIN$, CONOUT$, in any letter case, with or without an extension);
// - a name that ends in no picture kind (.jpg, .gif, .png), neither itself nor before its
//   query, gets the address's kind (PictureKind), or ".jpg" when the address holds none, as
//   the «….jpg_.webp» form of the single-picture download can leave: desktop.ini becomes
//   desktop.ini.jpg;
// - the length is capped as FitFileName caps it, the picture kind kept.
// Empty when the split gives no item or the item is "." or "..", which name a folder.
Text AddressFileName(std::string_view address);

}  // namespace kelvrane
