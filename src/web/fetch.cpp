#include "web/fetch.h"

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>  // madvise, where the system has it
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "settings.h"
#include "web/fetch_transfer.h"
#include "web/network_reach.h"

namespace kelvrane {

namespace {

using web_detail::BodySink;

// The program's own agent text, which the maker's server has always seen.
constexpr std::string_view kProgramAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr const char* kAcceptHeader = "Accept: */*";
constexpr const char* kAcceptLanguageHeader = "Accept-Language: zh-CN,zh;q=0.9";
// curl's receive buffer: the largest piece handed over at once.
constexpr long kReadChunkBytes = 102400;
constexpr std::size_t kKeepSpareBytes = 1024 * 1024;

// What every fetch of the process shares: the cookie store, behind one lock per kind of
// shared data. Created on the first fetch and never destroyed, since worker threads that are
// never joined may still fetch while the process ends.
struct FetchSetup {
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;
};

void LockShared(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<FetchSetup*>(user)->locks[static_cast<std::size_t>(data)].lock();
}

void UnlockShared(CURL*, curl_lock_data data, void* user) {
  static_cast<FetchSetup*>(user)->locks[static_cast<std::size_t>(data)].unlock();
}

FetchSetup* SharedFetchSetup() {
  static std::once_flag once;
  static FetchSetup* setup = nullptr;
  std::call_once(once, [] {
    if (!web_detail::CurlReady()) {
      return;
    }
    auto made = std::make_unique<FetchSetup>();
    made->share = curl_share_init();
    if (made->share == nullptr) {
      return;
    }
    if (curl_share_setopt(made->share, CURLSHOPT_LOCKFUNC, LockShared) != CURLSHE_OK ||
        curl_share_setopt(made->share, CURLSHOPT_UNLOCKFUNC, UnlockShared) != CURLSHE_OK ||
        curl_share_setopt(made->share, CURLSHOPT_USERDATA, made.get()) != CURLSHE_OK ||
        curl_share_setopt(made->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) != CURLSHE_OK) {
      curl_share_cleanup(made->share);
      return;
    }
    setup = made.release();  // lives until the process ends
  });
  return setup;
}

// Lets `easy` use the cookies of the store that every fetch shares.
void UseSharedCookies(CURL* easy, const FetchSetup& setup) {
  curl_easy_setopt(easy, CURLOPT_SHARE, setup.share);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookie engine on, nothing read from disk
}

// A handle that reaches the shared cookie store, for work on the store alone; empty when
// there is none.
web_detail::EasyHandle CookieStoreHandle() {
  FetchSetup* setup = SharedFetchSetup();
  if (setup == nullptr) {
    return web_detail::EasyHandle();
  }
  web_detail::EasyHandle easy(curl_easy_init());
  if (easy) {
    UseSharedCookies(easy.get(), *setup);
  }
  return easy;
}

// A large body is written once into fresh memory, where first-touch page faults cost more than
// the copying itself; asking for huge pages over the reserved room cuts their number.
void PreferHugePages(std::string& buffer) {
#ifdef MADV_HUGEPAGE
  constexpr std::size_t kHugePage = 2u * 1024 * 1024;
  if (buffer.capacity() < 2 * kHugePage) {
    return;
  }
  const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data());
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (begin + buffer.capacity()) & ~(kHugePage - 1);
  if (last > first) {
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);  // only a hint
  }
#else
  (void)buffer;
#endif
}

constexpr std::size_t kHeadBytes = 64;

// Hands `bytes` over to the spill, keeping the first of them as the head; false when the spill
// failed.
bool SpillPiece(BodySink& sink, std::string_view bytes) {
  if (sink.head.size() < kHeadBytes) {
    sink.head.append(bytes.substr(0, kHeadBytes - sink.head.size()));
  }
  if (!sink.spill(bytes)) {
    return false;
  }
  sink.spilled += bytes.size();
  return true;
}

// Hands what memory holds of the body over to the spill and gives its room back; false when
// the spill failed.
bool SpillHeld(BodySink& sink) {
  std::string& body = *sink.body;
  if (!body.empty() && !SpillPiece(sink, body)) {
    return false;
  }
  std::string().swap(body);
  return true;
}

// Takes the next piece of a body, as libcurl hands it over after its transfer decoding, so
// that what a small encoded answer unpacks to counts as much as what it says it is. A body
// announced by Content-Length is given its room at once (never more than the limit, since
// libcurl refuses a larger announcement); one without grows by doubling, capped at the limit.
// A piece that would take the body past the limit ends the transfer, keeping what arrived.
std::size_t ReceiveBody(char* data, std::size_t, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  std::string& body = *sink->body;
  // With a spill, memory holds at most kSpillBytes of the body at a time.
  const std::size_t heldAtMost =
      sink->spill ? std::min(sink->maxBytes, kSpillBytes) : sink->maxBytes;
  try {
    if (!sink->sized && !sink->spillAll) {
      sink->sized = true;
      curl_off_t announced = -1;
      if (curl_easy_getinfo(sink->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) ==
              CURLE_OK &&
          announced > 0 && static_cast<std::uint64_t>(announced) <= sink->maxBytes) {
        if (static_cast<std::uint64_t>(announced) > heldAtMost) {
          sink->spillAll = true;  // a body announced past what memory holds goes out at once
        } else {
          body.reserve(static_cast<std::size_t>(announced));
          PreferHugePages(body);
        }
      }
    }
    const std::uint64_t arrived = sink->spilled + body.size();
    if (count > sink->maxBytes - std::min<std::uint64_t>(arrived, sink->maxBytes)) {
      sink->tooLarge = true;
      return 0;
    }
    if (sink->spill && (sink->spillAll || body.size() + count > heldAtMost)) {
      // Once spilling, every piece goes out as it comes: memory holds none of the body.
      sink->spillAll = true;
      if (!SpillHeld(*sink) || !SpillPiece(*sink, std::string_view(data, count))) {
        return 0;
      }
      return count;
    }
    const std::size_t needed = body.size() + count;
    if (needed > body.capacity()) {
      // A fresh string gets exactly the room asked for, where reserve may double past it.
      std::string grown;
      grown.reserve(std::min(std::max(needed, 2 * body.capacity()), heldAtMost));
      grown.append(body);
      body.swap(grown);
    }
    body.append(data, count);
  } catch (...) {
    return 0;  // out of memory: end the transfer, keeping what arrived
  }
  return count;
}

}  // namespace

namespace web_detail {

std::unique_ptr<Transfer> PrepareTransfer(std::string_view address, const FetchLimits& limits,
                                          RequestCookies cookies, BodyKind kind, BodySpill spill,
                                          RequestAgent agent, std::string_view referer,
                                          NetworkReach reach) {
  if (address.empty()) {
    return nullptr;
  }
  auto transfer = std::make_unique<Transfer>();
  transfer->url = ParseWebAddress(address);
  if (!transfer->url) {
    return nullptr;
  }
  FetchSetup* setup = SharedFetchSetup();
  if (setup == nullptr || !AppendHeader(transfer->headers, kAcceptHeader) ||
      (agent == RequestAgent::Browser && !AppendHeader(transfer->headers, kAcceptLanguageHeader))) {
    return nullptr;
  }
  transfer->easy.reset(curl_easy_init());
  if (!transfer->easy) {
    return nullptr;
  }
  CURL* h = transfer->easy.get();

  // HTTP/1.1 with keep-alive, HTTP/2 where a secure server offers it.
  const std::string agentText(AgentText(agent));
  SetWebRequest(h, transfer->url.get(), CURL_HTTP_VERSION_2TLS, agentText.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, transfer->headers.get());
  if (!referer.empty()) {
    const std::string refererText(referer);
    curl_easy_setopt(h, CURLOPT_REFERER, refererText.c_str());  // curl keeps a copy
  }
  if (cookies == RequestCookies::Sent) {
    UseSharedCookies(h, *setup);
  }
  if (limits.extraTrustedCertificates != nullptr) {
    curl_easy_setopt(h, CURLOPT_CAINFO, limits.extraTrustedCertificates);
  }
  transfer->limits.emplace(h, limits, kind);
  transfer->sink.easy = h;
  transfer->sink.body = &transfer->result.body.mutable_str();
  transfer->sink.maxBytes = transfer->limits->MaxBodyBytes();
  transfer->sink.spill = std::move(spill);
  // A video goes to its spill from the first byte, so that the spill sees how it starts.
  transfer->sink.spillAll = kind == BodyKind::Video && transfer->sink.spill;
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReadChunkBytes);
  // libcurl's transfer decoding stays on: with it off, libcurl 7.88 hands chunked bodies over
  // with their chunk framing. What it decodes (chunked, and a gzip or deflate transfer
  // encoding) is counted against the limit in ReceiveBody. No Accept-Encoding is sent, so a
  // Content-Encoding is kept as it came and is never unpacked.
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ReceiveBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer->sink);
  CheckNetworkReach(h, reach, transfer->reach);
  return transfer;
}

void EndTransfer(Transfer& transfer, CURLcode code) {
  // A transfer that breaks off still leaves the part of the body that arrived.
  transfer.result.complete = code == CURLE_OK;
  transfer.result.tooLarge = transfer.sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED;
  transfer.result.timedOut =
      !transfer.result.tooLarge &&
      (code == CURLE_OPERATION_TIMEDOUT || (transfer.limits && transfer.limits->GaveUp()));
  // A spilled body went to its spill piece by piece as it came (a spill that failed ended the
  // transfer there); memory keeps none of it.
  const BodySink& sink = transfer.sink;
  transfer.result.spilledBytes = sink.spilled;
  transfer.result.head = sink.head;
  if (sink.spilled > 0) {
    transfer.result.body = Bytes();
  }
  // An answer much shorter than announced gives back the room set aside for it.
  std::string& body = transfer.result.body.mutable_str();
  if (body.capacity() > 2 * body.size() + kKeepSpareBytes) {
    body.shrink_to_fit();
  }
  long status = 0;
  if (curl_easy_getinfo(transfer.easy.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) {
    transfer.result.status = status;
  }
  transfer.result.refusedLocalNetwork = transfer.reach.refused;
  transfer.result.localNetwork = !transfer.reach.refused && WentToLocalNetwork(transfer.reach);
  const char* contentType = nullptr;
  if (curl_easy_getinfo(transfer.easy.get(), CURLINFO_CONTENT_TYPE, &contentType) == CURLE_OK &&
      contentType != nullptr) {
    transfer.result.contentType = contentType;
  }
  const char* answerAddress = nullptr;
  if (status > 0 &&
      curl_easy_getinfo(transfer.easy.get(), CURLINFO_EFFECTIVE_URL, &answerAddress) == CURLE_OK &&
      answerAddress != nullptr) {
    transfer.result.address = answerAddress;
  }
}

}  // namespace web_detail

std::string_view AgentText(RequestAgent agent) {
  return agent == RequestAgent::Browser ? settings::kBrowserAgent : kProgramAgent;
}

BodyLimits LimitsOf(const FetchLimits& limits, BodyKind kind) {
  const auto pick = [kind](const BodyLimits& text, const BodyLimits& picture,
                           const BodyLimits& video) -> const BodyLimits& {
    switch (kind) {
      case BodyKind::Picture:
        return picture;
      case BodyKind::Video:
        return video;
      case BodyKind::Text:
        break;
    }
    return text;
  };
  const BodyLimits& given = pick(limits.text, limits.picture, limits.video);
  const BodyLimits& fallback = pick(kDefaultTextLimits, kDefaultPictureLimits, kDefaultVideoLimits);
  return {given.maxBytes > 0 ? given.maxBytes : fallback.maxBytes,
          given.totalSeconds > 0 ? given.totalSeconds : fallback.totalSeconds};
}

FetchResult FetchChecked(std::string_view address, const FetchLimits& limits,
                         RequestCookies cookies, BodyKind kind, RequestAgent agent,
                         NetworkReach reach) {
  try {
    std::unique_ptr<web_detail::Transfer> transfer =
        web_detail::PrepareTransfer(address, limits, cookies, kind, {}, agent, {}, reach);
    if (!transfer) {
      return {};
    }
    web_detail::EndTransfer(*transfer, curl_easy_perform(transfer->easy.get()));
    return std::move(transfer->result);
  } catch (...) {
    return {};  // nothing escapes a fetch
  }
}

std::vector<std::string_view> NetscapeCookieLines(std::string_view netscapeText) {
  constexpr std::size_t kCookieTabs = 6;
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  while (from < netscapeText.size()) {
    std::size_t end = netscapeText.find('\n', from);
    if (end == std::string_view::npos) {
      end = netscapeText.size();
    }
    std::string_view line = netscapeText.substr(from, end - from);
    from = end + 1;
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    const bool comment = line.starts_with('#') && !line.starts_with(kHttpOnlyCookiePrefix);
    if (line.empty() || comment || line.find('\0') != std::string_view::npos ||
        static_cast<std::size_t>(std::count(line.begin(), line.end(), '\t')) != kCookieTabs) {
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

int ImportCookies(std::string_view netscapeText) {
  int taken = 0;
  try {
    const web_detail::EasyHandle easy = CookieStoreHandle();
    if (!easy) {
      return 0;
    }
    for (const std::string_view line : NetscapeCookieLines(netscapeText)) {
      const std::string cookie(line);
      if (curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, cookie.c_str()) == CURLE_OK) {
        ++taken;
      }
    }
  } catch (...) {
    // Out of memory: the cookies taken so far stay.
  }
  return taken;
}

void ClearCookies() {
  const web_detail::EasyHandle easy = CookieStoreHandle();
  if (!easy) {
    return;
  }
  curl_easy_setopt(easy.get(), CURLOPT_COOKIELIST, "ALL");
}

Bytes FetchBytes(std::string_view address, const FetchLimits& limits, RequestCookies cookies,
                 BodyKind kind) {
  return std::move(FetchChecked(address, limits, cookies, kind).body);
}

}  // namespace kelvrane
