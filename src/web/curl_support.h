// Owning wrappers for libcurl handles, the one-time library set-up and the address check that
// every request of this layer goes through.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string_view>

#include "web/fetch.h"

namespace kelvrane::web_detail {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct UrlDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

struct CurlStringDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

// Initialises libcurl once for the process, from whichever thread comes first. True when the
// library is usable.
bool CurlReady();

// Appends one header line; false when curl could not store it.
bool AppendHeader(HeaderList& list, const char* line);

// The limits of one transfer: the connect limit; giving up once no byte has moved either way
// for the stall limit (the time spent connecting does not count) or when bytes trickle at less
// than one a second for that long; and giving up once the bytes moved over the last averaging
// span, counted from the connection, average less than the minimum speed. A limit of 0 or less
// stands for the default. Also the total deadline and the size limit of the body's kind: an
// answer that announces more than the limit is refused at once (the body callbacks stop one
// that grows past it). Applied on construction; the object must outlive the transfer.
class TransferLimits {
 public:
  TransferLimits(CURL* easy, const FetchLimits& limits, BodyKind kind);
  TransferLimits(const TransferLimits&) = delete;
  TransferLimits& operator=(const TransferLimits&) = delete;

  // Non-zero when the transfer is to end.
  int Check(curl_off_t movedBytes);
  // Whether Check ended the transfer.
  bool GaveUp() const { return gaveUp_; }
  // The most body bytes the transfer may bring.
  std::size_t MaxBodyBytes() const { return maxBodyBytes_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Sample {
    Clock::time_point when;
    curl_off_t bytes = 0;
  };

  bool TooSlow(Clock::time_point now, curl_off_t movedBytes);

  CURL* easy_;
  std::chrono::seconds stallLimit_;
  std::chrono::seconds averagingSpan_;
  curl_off_t minBytesPerSecond_;
  std::size_t maxBodyBytes_;
  Clock::time_point lastMove_ = Clock::now();
  curl_off_t lastBytes_ = -1;
  // Byte counts since the connection, at least a sampling step apart, oldest first; the first
  // one is the newest that lies a whole averaging span back, once there is one.
  std::deque<Sample> samples_;
  bool gaveUp_ = false;
};

// What every request of this layer asks of curl: the parsed address, http and https only (also
// when following a redirect), redirects followed, the HTTP version, the agent text, and no
// signals (requests run on many threads).
void SetWebRequest(CURL* easy, CURLU* url, long httpVersion, const char* agent);

// What the platform adds to every request. Windows: certificate revocation checked as far as
// the revocation servers can be reached (a certificate that is revoked is still refused, one
// whose revocation cannot be checked is not), and the proxy of the system's settings when the
// environment names none. Linux: nothing (libcurl reads the proxy from the environment).
void SetPlatformTransport(CURL* easy, bool secure);

// Size limits of an address's parts, in bytes.
inline constexpr std::size_t kMaxHostBytes = 256;
inline constexpr std::size_t kMaxUserBytes = 128;
inline constexpr std::size_t kMaxObjectBytes = 2048;  // path and query together

// Parses an "http://" or "https://" address (scheme in any letter case) into a curl URL handle,
// after cutting it at its first "#". Spaces and bytes outside ASCII are percent-encoded the way
// curl's URL API encodes them. Null when the address is refused: no scheme or another scheme,
// an empty or too long host, a too long user name, password or object, control bytes, or
// anything else curl cannot parse.
UrlHandle ParseWebAddress(std::string_view address);

}  // namespace kelvrane::web_detail
