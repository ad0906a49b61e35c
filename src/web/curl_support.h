// Owning wrappers for libcurl handles, the one-time library set-up and the address check that
// every request of this layer goes through.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string_view>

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
