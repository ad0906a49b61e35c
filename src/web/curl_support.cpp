/*
 * Checks and parses web addresses, sets the curl options common to web requests, and ends
 * transfers that stall or crawl. An address is checked as plain text before curl parses it, and
 * the resulting handle is what SetWebRequest gives to a transfer. TransferLimits hooks itself into
 * the transfer's progress callback, which brings the running byte count to Check; the stall test
 * and the averaged speed test there decide whether curl goes on.
 */
#include "web/curl_support.h"

#include <mutex>
#include <string>

#include "base/text.h"

namespace kelvrane::web_detail {

bool CurlReady() {
  // curl_global_init is reference counted and not safe to race; run it exactly once. The library
  // stays initialised until the process ends, since worker threads may still be fetching then.
  static std::once_flag once;
  // Written only inside call_once, which holds back other callers until it is done, so reading it
  // needs no lock. A failed set-up is remembered and not tried again.
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

bool AppendHeader(HeaderList& list, const char* line) {
  curl_slist* grown = curl_slist_append(list.get(), line);
  if (grown == nullptr) {
    return false;
  }
  // curl_slist_append returns the head of the list, which only changes when it was empty.
  if (!list) {
    // Resetting to a head the pointer already holds would free the list still in use.
    list.reset(grown);
  }
  return true;
}

namespace {

// Adds both directions, so an upload counts as movement too. A non-zero return makes curl abort
// the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  return static_cast<TransferLimits*>(user)->Check(downloaded + uploaded);
}

long PositiveOr(long value, long fallback) {
  return value > 0 ? value : fallback;
}

}  // namespace

TransferLimits::TransferLimits(CURL* easy, const FetchLimits& limits, BodyKind kind)
    : easy_(easy),
      stallLimit_(PositiveOr(limits.stallSeconds, kDefaultFetchLimits.stallSeconds)),
      averagingSpan_(PositiveOr(limits.averagingSeconds, kDefaultFetchLimits.averagingSeconds)),
      minBytesPerSecond_(
          PositiveOr(limits.minBytesPerSecond, kDefaultFetchLimits.minBytesPerSecond)),
      maxBodyBytes_(static_cast<std::size_t>(LimitsOf(limits, kind).maxBytes)) {
  // LimitsOf has already replaced values of 0 or less, so these two need no PositiveOr.
  const BodyLimits body = LimitsOf(limits, kind);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT, body.totalSeconds);
  curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(body.maxBytes));
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT,
                   PositiveOr(limits.connectSeconds, kDefaultFetchLimits.connectSeconds));
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stallLimit_.count()));
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
  // Without this curl never calls the progress function, and Check would not run.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
}

void SetWebRequest(CURL* easy, CURLU* url, long httpVersion, const char* agent) {
  constexpr const char* kWebProtocols = "http,https";
  constexpr long kMaxRedirects = 30;
  // curl keeps this pointer, not a copy, so the URL handle must stay alive through the transfer.
  curl_easy_setopt(easy, CURLOPT_CURLU, url);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kWebProtocols);
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kWebProtocols);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, httpVersion);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, agent);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  CurlString scheme;
  char* part = nullptr;
  // The returned string is allocated by curl and must be freed by it, hence CurlString. If the
  // scheme cannot be read, the request counts as not secure.
  if (curl_url_get(url, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
    scheme.reset(part);
  }
  SetPlatformTransport(easy, scheme && std::string_view(scheme.get()) == "https");
}

int TransferLimits::Check(curl_off_t movedBytes) {
  const auto now = Clock::now();
  curl_off_t connectMicroseconds = 0;
  const bool connected =
      curl_easy_getinfo(easy_, CURLINFO_CONNECT_TIME_T, &connectMicroseconds) == CURLE_OK &&
      connectMicroseconds > 0;
  // Each call before the connection restarts the stall clock, and no speed sample is taken yet.
  if (!connected) {
    lastBytes_ = movedBytes;
    lastMove_ = now;
    return 0;
  }
  // Must be worked out before lastBytes_ and lastMove_ are updated below, as it compares against
  // the previous call.
  const bool stalled = movedBytes == lastBytes_ && now - lastMove_ >= stallLimit_;
  if (movedBytes != lastBytes_) {
    lastBytes_ = movedBytes;
    lastMove_ = now;
  }
  // Kept for EndTransfer, which reports a timeout from it, because curl's own code then only says
  // that a callback aborted.
  gaveUp_ = stalled || TooSlow(now, movedBytes);
  return gaveUp_ ? 1 : 0;
}

bool TransferLimits::TooSlow(Clock::time_point now, curl_off_t movedBytes) {
  // Samples a quarter second apart keep at most a few hundred of them for any span.
  constexpr auto kSamplingStep = std::chrono::milliseconds(250);
  if (samples_.empty() || now - samples_.back().when >= kSamplingStep) {
    samples_.push_back({now, movedBytes});
  }
  // Drops the oldest sample while the next one is still a whole span old. With a 10 s span,
  // samples at 0, 0.25 and 0.5 s and the time at 10.3 s, the first goes and the one at 0.25 s
  // becomes the start.
  while (samples_.size() >= 2 && now - samples_[1].when >= averagingSpan_) {
    samples_.pop_front();
  }
  const Sample& start = samples_.front();
  const auto span = std::chrono::duration_cast<std::chrono::milliseconds>(now - start.when);
  // No verdict until a whole span has been measured. After that, 12000 bytes in 16000 ms against a
  // minimum of 1000 a second gives 12000000 < 16000000, too slow; exactly the minimum passes.
  if (span < averagingSpan_) {
    return false;
  }
  // moved / span < minimum, in whole bytes and milliseconds
  return (movedBytes - start.bytes) * 1000 < minBytesPerSecond_ * span.count();
}

namespace {

// Checks the scheme and the sizes of the parts as they stand in the address, before any
// encoding, so that curl never guesses a scheme for a bare host.
bool AddressPartsAcceptable(std::string_view address) {
  const std::size_t schemeEnd = address.find("://");
  if (schemeEnd == std::string_view::npos) {
    return false;
  }
  const std::string_view scheme = address.substr(0, schemeEnd);
  if (!SameIgnoringCase(scheme, "http") && !SameIgnoringCase(scheme, "https")) {
    return false;
  }
  const std::string_view rest = address.substr(schemeEnd + 3);
  const std::size_t authorityEnd = rest.find_first_of("/?");
  const std::string_view authority = rest.substr(0, authorityEnd);
  const std::string_view object =
      authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
  if (object.size() > kMaxObjectBytes) {
    return false;
  }

  std::string_view hostAndPort = authority;
  // The last "@" ends the user info and the first colon inside it ends the user name:
  // "a@b:c@host:80" gives user "a@b", password "c" and "host:80".
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view userInfo = authority.substr(0, at);
    hostAndPort = authority.substr(at + 1);
    const std::size_t colon = userInfo.find(':');
    const std::string_view user = userInfo.substr(0, colon);
    const std::string_view password =
        colon == std::string_view::npos ? std::string_view{} : userInfo.substr(colon + 1);
    if (user.size() > kMaxUserBytes || password.size() > kMaxUserBytes) {
      return false;
    }
  }
  std::string_view host = hostAndPort;
  // A bracketed IPv6 host contains colons, so it ends at its bracket instead: "[::1]:8080" gives
  // "[::1]", brackets counted in the size.
  if (!hostAndPort.empty() && hostAndPort.front() == '[') {
    const std::size_t close = hostAndPort.find(']');
    if (close == std::string_view::npos) {
      return false;
    }
    host = hostAndPort.substr(0, close + 1);
  } else {
    host = hostAndPort.substr(0, hostAndPort.find(':'));
  }
  return !host.empty() && host.size() <= kMaxHostBytes;
}

}  // namespace

UrlHandle ParseWebAddress(std::string_view address) {
  address = address.substr(0, address.find('#'));
  // c_str() below would end at a zero byte, and curl would then parse a shorter address than the
  // one checked.
  if (address.find('\0') != std::string_view::npos) {
    return nullptr;
  }
  if (!AddressPartsAcceptable(address)) {
    return nullptr;
  }
  if (!CurlReady()) {
    return nullptr;
  }
  UrlHandle url(curl_url());
  if (!url) {
    return nullptr;
  }
  // A string_view need not end in a zero byte, which curl requires.
  const std::string text(address);
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) !=
      CURLUE_OK) {
    return nullptr;
  }
  return url;
}

}  // namespace kelvrane::web_detail
