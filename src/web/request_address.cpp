#include "web/request_address.h"

#include "base/text.h"
#include "web/curl_support.h"

namespace kelvrane {

namespace {

constexpr std::string_view kPlainScheme = "http://";
constexpr std::string_view kSecureScheme = "https://";

// A part of a parsed address, empty when it has none.
std::string UrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) {
    return {};
  }
  const web_detail::CurlString owned(text);
  return std::string(text);
}

bool StartsWithPlainScheme(std::string_view address) {
  return StartsWithIgnoringCase(address, kPlainScheme);
}

}  // namespace

std::string RequestHost(std::string_view address) {
  const web_detail::UrlHandle url = web_detail::ParseWebAddress(address);
  if (!url) {
    return {};
  }
  std::string host = UrlPart(url.get(), CURLUPART_HOST);
  for (char& c : host) {
    c = AsciiLower(c);
  }
  return host;
}

std::string SecureAddress(std::string_view address) {
  if (!StartsWithPlainScheme(address)) {
    return std::string(address);
  }
  const web_detail::UrlHandle url = web_detail::ParseWebAddress(address);
  if (!url || !UrlPart(url.get(), CURLUPART_PORT).empty()) {
    return std::string(address);
  }
  return TextJoin({kSecureScheme, address.substr(kPlainScheme.size())});
}

}  // namespace kelvrane
