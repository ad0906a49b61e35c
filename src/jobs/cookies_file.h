// The cookies file that the window imports: a cookies.txt in the Netscape format, as browsers'
// cookie-export tools write it. Its cookies go into the cookie store that every fetch of the
// process shares, and its name is remembered in the data folder so that the next start loads
// it again. Only the file's name is kept; the cookies' values are never shown, logged or copied.
#pragma once

#include <optional>
#include <string_view>

#include "base/types.h"

namespace kelvrane {

enum class CookiesOutcome { Loaded, Missing, Unreadable, NoCookie };

struct CookiesImport {
  CookiesOutcome outcome = CookiesOutcome::Missing;
  int cookies = 0;  // how many cookies went into the store
};

// Reads the file at `path` (a GBK path) and adds its cookies to the shared store. A file that
// is not there is Missing, one that gives nothing to read (a folder, no permission, empty) is
// Unreadable, and one without a single cookie line NoCookie.
CookiesImport ImportCookiesFile(std::string_view path);

// What the window tells of an import (GBK): how many cookies came from the file, or why none did.
Text CookiesImportMessage(const CookiesImport& import, std::string_view path);

// The name of the remembered cookies file (GBK), empty when none is remembered.
Text RememberedCookiesFile();
// Remembers `path` in the data folder; false when that could not be written.
bool RememberCookiesFile(std::string_view path);

// At start: the import of the remembered file, nothing when no file is remembered.
std::optional<CookiesImport> ImportRememberedCookiesFile();

}  // namespace kelvrane
