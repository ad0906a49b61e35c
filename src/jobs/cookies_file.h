// The cookies file that the window imports: a cookies.txt as browsers' cookie-export
// extensions write it. Only its cookies for the marketplaces that have not expired go into the
// cookie store that every fetch of the process shares, and its name is remembered in the data
// folder so that the next start loads it again. Only the file's name is kept; the cookies'
// values are never shown, logged or copied.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/types.h"
#include "jobs/job_settings.h"

namespace kelvrane {

// A larger file is no exported cookies.txt; it is refused without being read.
inline constexpr std::uintmax_t kMostCookiesFileBytes = 10 * 1024 * 1024;

enum class CookiesOutcome {
  Loaded,
  Missing,
  Unreadable,
  TooLarge,
  NoCookie,             // not a single cookie line
  NoMarketplaceCookie,  // cookie lines, none of them for the marketplaces
  AllExpired,           // the marketplaces' cookies have all expired
};

struct CookiesImport {
  CookiesOutcome outcome = CookiesOutcome::Missing;
  int cookies = 0;  // how many cookies went into the store
  int leftOut = 0;  // cookie lines for other sites, not imported
  int expired = 0;  // the marketplaces' cookie lines that had expired, not imported
};

// The cookie lines of a cookies file's text whose domain is one of the settings'
// marketplaceDomains or lies below one, and whose expiry (seconds since 1970, UTC) is 0 (a
// cookie of the browser session) or later than `now`, go into the shared store; the others
// change nothing there, so an expired line never removes a live cookie of its name. When the
// settings fetch the marketplaces over https, the cookies taken are marked for https only, so
// that not even a redirect to plain http carries them. Loaded once one went in.
CookiesImport ImportCookiesText(std::string_view text, const JobSettings& settings,
                                std::int64_t now);

// Reads the file at `path` (a GBK path) and imports its text, at the current time. A file that
// is not there is Missing, one over kMostCookiesFileBytes TooLarge (it is not read), and one
// that gives nothing to read (a folder, no permission, empty) Unreadable.
CookiesImport ImportCookiesFile(std::string_view path, const JobSettings& settings);

// What the window tells of an import (GBK): how many cookies came from the file and how many
// were left out, or why none came and what to do.
Text CookiesImportMessage(const CookiesImport& import, std::string_view path);

// The name of the remembered cookies file (GBK), empty when none is remembered.
Text RememberedCookiesFile();
// Remembers `path` in the data folder; false when that could not be written.
bool RememberCookiesFile(std::string_view path);
// Remembers no file any more; false when that could not be written.
bool ForgetCookiesFile();
// Empties the shared cookie store, so that no fetch sends a cookie any more, and forgets the
// remembered file; false when that could not be written.
bool StopUsingCookies();

// At start: the import of the remembered file, and whether to tell of it. A failure is told
// at the first start it happens at and then remembered (as a mark beside the name, never any
// content of the file), so that later starts that fail the same way stay silent; a start that
// loads the file again clears the mark.
struct RememberedImport {
  Text path;
  CookiesImport import;
  bool tell = false;
};
// Nothing when no file is remembered.
std::optional<RememberedImport> ImportRememberedCookiesFile(const JobSettings& settings);

}  // namespace kelvrane
