// Downloading a page or a file over HTTP or HTTPS.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/types.h"

namespace kelvrane {

// What a transfer brings: each kind has limits of its own.
enum class BodyKind {
  Text,     // a page-like text: an item page, a description document, a style sheet
  Picture,  // a picture
  Video,    // a main video: long, and far larger than a picture
};

// How far one transfer of a kind may go. A body that grows past maxBytes (counted after
// libcurl's transfer decoding, which is what reaches memory) ends the transfer at once, and so
// does an answer that announces more; totalSeconds bounds the whole transfer, connection and
// redirects included. A value of 0 or less stands for the default.
struct BodyLimits {
  std::int64_t maxBytes = 0;
  long totalSeconds = 0;
};

inline constexpr BodyLimits kDefaultTextLimits{16LL * 1024 * 1024, 120};
inline constexpr BodyLimits kDefaultPictureLimits{50LL * 1024 * 1024, 600};
// A main video runs a minute or so: far below this, which bounds what one may decode to.
inline constexpr BodyLimits kDefaultVideoLimits{512LL * 1024 * 1024, 4 * 3600};

// Give up on a connection after these limits; the body that arrived so far is kept. A value of
// 0 or less stands for the default. These defaults are the program's time and size limits.
struct FetchLimits {
  long connectSeconds = 60;
  long stallSeconds = 60;  // no byte arrived for this long
  // Once connected, a transfer that moved fewer than minBytesPerSecond a second on average over
  // the last averagingSeconds is given up, so that a server cannot stretch one by trickling.
  long minBytesPerSecond = 1000;
  long averagingSeconds = 30;
  BodyLimits text = kDefaultTextLimits;
  BodyLimits picture = kDefaultPictureLimits;
  BodyLimits video = kDefaultVideoLimits;
  // A PEM file of certificates trusted besides the system's (a test's own server); null: only
  // the system's.
  const char* extraTrustedCertificates = nullptr;
};

inline constexpr FetchLimits kDefaultFetchLimits{};

// Where the body of a large answer goes as it arrives, so that it is never held whole: takes
// the next bytes, in order; false when they could not be kept, which ends the transfer.
using BodySpill = std::function<bool(std::string_view bytes)>;

// A transfer that has a spill holds its body in memory up to this many bytes. A body announced
// larger goes to the spill from its first byte, one that grows larger from then on: piece by
// piece as it arrives, none of it kept in memory. A video's body goes to its spill from its
// first byte, whatever its size, so that the spill can tell at once whether it is one.
inline constexpr std::size_t kSpillBytes = 8u * 1024 * 1024;

// Whether a request carries the cookies of the store that every fetch of the process shares,
// and keeps the ones its answers set there. A withheld request sends no cookie and keeps none.
enum class RequestCookies { Sent, Withheld };

// Who a request speaks as. The marketplaces and their picture servers are asked as a current
// desktop browser asks them: the build's browser agent text (KELVRANE_BROWSER_AGENT) and
// "Accept-Language: zh-CN,zh;q=0.9". The maker's server is asked as this program always
// asked it.
enum class RequestAgent { Browser, Program };

// The agent texts of the two.
std::string_view AgentText(RequestAgent agent);

// Which addresses the requests of a transfer may go to. As browsers keep a page that came from
// the internet from asking this computer or its local network for anything (IsLocalNetworkAddress,
// web/local_network.h), so are the fetches that such a page causes kept off them. Each request of
// a transfer, the first and every redirect, is checked just before it goes out, against the
// address its connection really reached (so that a name that leads there, at once or after a
// first answer, is caught too), and against the host name it asks for. With a proxy from the
// environment the connection reaches the proxy; only the host names are checked then.
enum class NetworkReach {
  Anywhere,
  InternetOnly,    // no request to this computer or its local network
  AsFirstRequest,  // as the first request went: a first one to the internet keeps the rest there
};

// The limits of one kind, with the defaults in place of values of 0 or less.
BodyLimits LimitsOf(const FetchLimits& limits, BodyKind kind);

struct FetchResult {
  Bytes body;                    // whatever arrived, whatever the status
  long status = 0;               // the final HTTP status, 0 when there was no answer
  bool complete = false;         // the transfer ran to its end: not broken off, no redirect refused
  bool timedOut = false;         // given up by one of the time limits
  bool tooLarge = false;         // given up because the body grew or was announced past its limit
  std::string contentType = {};  // the final answer's Content-Type header, empty when it had none
  // The address that gave the final answer, after redirects; empty when there was no answer.
  std::string address = {};
  // With a spill: the bytes handed over to it, none of which `body` holds then; 0 when the
  // body stayed in memory. `head` holds the first bytes of a spilled body.
  std::uint64_t spilledBytes = 0;
  std::string head = {};
  // The last request went to this computer or its local network (as NetworkReach tells).
  bool localNetwork = false;
  // A request was not sent since it would have gone there (NetworkReach); nothing arrived.
  bool refusedLocalNetwork = false;
  // A whole answer arrived and its status was below 400.
  bool succeeded() const { return complete && status > 0 && status < 400; }
};

// The body of the answer, whatever its status, or empty Bytes when there was none. The
// address is cut at its first "#"; only "http://" and "https://" addresses are fetched, with
// hosts up to 256 bytes and path and query up to 2048 bytes. Spaces and bytes outside ASCII go
// out percent-encoded. Redirects are followed, cookies are kept for the whole process, the
// proxy comes from the environment and https certificates are checked. A transfer that breaks
// off, stalls or grows past the size limit of its kind gives the part that arrived (never more
// than that limit).
Bytes FetchBytes(std::string_view address, const FetchLimits& limits = kDefaultFetchLimits,
                 RequestCookies cookies = RequestCookies::Sent, BodyKind kind = BodyKind::Text);

// The "#HttpOnly_" prefix that marks a cookie line of a cookies file in the Netscape format.
inline constexpr std::string_view kHttpOnlyCookiePrefix = "#HttpOnly_";

// The cookie lines of a cookies file in the Netscape format, in file order, each without its line
// end: lines of seven fields apart by tabs, holding no NUL byte; empty lines and comment lines
// ("#" but for the "#HttpOnly_" prefix) are passed over.
std::vector<std::string_view> NetscapeCookieLines(std::string_view netscapeText);

// Adds the cookies of a cookies file in the Netscape format (what browsers' cookie-export tools
// write: one cookie a line, seven fields apart by tabs; "#" starts a comment line, except the
// "#HttpOnly_" prefix of a cookie line) to the cookie store that every fetch of the process
// shares. Gives how many cookies were taken; their values are never shown anywhere.
int ImportCookies(std::string_view netscapeText);

// Removes every cookie from the shared store: the imported ones and those that answers set.
void ClearCookies();

// As FetchBytes, also telling whether the answer was a success.
FetchResult FetchChecked(std::string_view address, const FetchLimits& limits = kDefaultFetchLimits,
                         RequestCookies cookies = RequestCookies::Sent,
                         BodyKind kind = BodyKind::Text, RequestAgent agent = RequestAgent::Browser,
                         NetworkReach reach = NetworkReach::Anywhere);

}  // namespace kelvrane
