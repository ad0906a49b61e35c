// Downloading a page or a file over HTTP or HTTPS.
#pragma once

#include <string_view>

#include "base/types.h"

namespace kelvrane {

// Give up on a connection after these limits; the body that arrived so far is kept. A value of
// 0 or less stands for the default. These defaults are the program's time limits.
struct FetchLimits {
  long connectSeconds = 60;
  long stallSeconds = 60;  // no byte arrived for this long
  // Once connected, a transfer that moved fewer than minBytesPerSecond a second on average over
  // the last averagingSeconds is given up, so that a server cannot stretch one by trickling.
  long minBytesPerSecond = 1000;
  long averagingSeconds = 30;
  // A PEM file of certificates trusted besides the system's (a test's own server); null: only
  // the system's.
  const char* extraTrustedCertificates = nullptr;
};

inline constexpr FetchLimits kDefaultFetchLimits{};

struct FetchResult {
  Bytes body;                    // whatever arrived, whatever the status
  long status = 0;               // the final HTTP status, 0 when there was no answer
  bool complete = false;         // the transfer ran to its end: not broken off, no redirect refused
  bool timedOut = false;         // given up by one of the time limits
  std::string contentType = {};  // the final answer's Content-Type header, empty when it had none
  // A whole answer arrived and its status was below 400.
  bool succeeded() const { return complete && status > 0 && status < 400; }
};

// The body of the answer, whatever its status, or empty Bytes when there was none. The
// address is cut at its first "#"; only "http://" and "https://" addresses are fetched, with
// hosts up to 256 bytes and path and query up to 2048 bytes. Spaces and bytes outside ASCII go
// out percent-encoded. Redirects are followed, cookies are kept for the whole process, the
// proxy comes from the environment and https certificates are checked. A transfer that breaks
// off or stalls gives the part that arrived.
Bytes FetchBytes(std::string_view address, const FetchLimits& limits = kDefaultFetchLimits);

// Adds the cookies of a cookies file in the Netscape format (what browsers' cookie-export tools
// write: one cookie a line, seven fields apart by tabs; "#" starts a comment line, except the
// "#HttpOnly_" prefix of a cookie line) to the cookie store that every fetch of the process
// shares. Gives how many cookies were taken; their values are never shown anywhere.
int ImportCookies(std::string_view netscapeText);

// As FetchBytes, also telling whether the answer was a success.
FetchResult FetchChecked(std::string_view address, const FetchLimits& limits = kDefaultFetchLimits);

}  // namespace kelvrane
