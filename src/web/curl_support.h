// Owning wrappers for libcurl handles, the one-time library set-up and the address check that
// every request of this layer goes through.
#pragma once

#include <curl/curl.h>

#include <chrono>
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

// The limits of one transfer: the connect limit, and giving up once no byte has moved either
// way for the stall limit (the time spent connecting does not count) or when bytes trickle at
// less than one a second for that long. A limit of 0 or less stands for the default. Applied
// on construction; the object must outlive the transfer.
class TransferLimits {
 public:
  TransferLimits(CURL* easy, const FetchLimits& limits);
  TransferLimits(const TransferLimits&) = delete;
  TransferLimits& operator=(const TransferLimits&) = delete;

  // Non-zero when the transfer is to end.
  int Check(curl_off_t movedBytes);

 private:
  CURL* easy_;
  std::chrono::seconds stallLimit_;
  std::chrono::steady_clock::time_point lastMove_ = std::chrono::steady_clock::now();
  curl_off_t lastBytes_ = -1;
};

// What every request of this layer asks of curl: the parsed address, http and https only (also
// when following a redirect), redirects followed, the HTTP version, the agent text, and no
// signals (requests run on many threads).
void SetWebRequest(CURL* easy, CURLU* url, long httpVersion, const char* agent);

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
