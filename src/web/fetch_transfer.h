// One prepared request of this layer's fetches, shared by the single fetch and by transfer
// groups: the address, the agent text and Accept headers, the Referer, the process's cookie store,
// the proxy from the environment, redirects, certificate checks and the time limits.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "web/curl_support.h"
#include "web/fetch.h"

namespace kelvrane::web_detail {

// Where a transfer's body goes: never more than maxBytes of it.
struct BodySink {
  CURL* easy = nullptr;
  std::string* body = nullptr;
  std::size_t maxBytes = 0;
  bool sized = false;
  bool tooLarge = false;  // the body grew past maxBytes; the transfer was ended there
  BodySpill spill;        // empty: the body stays in memory
  std::uint64_t spilled = 0;
  std::string head;       // the first bytes of a spilled body
  bool spillAll = false;  // every piece goes to the spill as it arrives
};

// Which requests of a transfer went where (NetworkReach).
struct ReachCheck {
  CURL* easy = nullptr;
  NetworkReach reach = NetworkReach::Anywhere;
  bool proxied = false;  // the environment names a proxy: only host names tell
  bool asked = false;    // a request has been checked
  bool firstLocal = false;
  bool refused = false;
};

// Lives at one place from preparation to its end: curl keeps pointers into it.
struct Transfer {
  UrlHandle url;
  HeaderList headers;
  EasyHandle easy;
  std::optional<TransferLimits> limits;
  BodySink sink;
  ReachCheck reach;
  FetchResult result;
};

// A transfer ready to run, or null when the address is refused or curl cannot be set up.
// `referer`, when not empty, goes out as the Referer header.
std::unique_ptr<Transfer> PrepareTransfer(std::string_view address, const FetchLimits& limits,
                                          RequestCookies cookies, BodyKind kind,
                                          BodySpill spill = {},
                                          RequestAgent agent = RequestAgent::Browser,
                                          std::string_view referer = {},
                                          NetworkReach reach = NetworkReach::Anywhere);

// Takes the end of the transfer into its result: whether it ran to its end, whether a time or
// size limit ended it, the final status, and the room of a body much shorter than announced given
// back.
void EndTransfer(Transfer& transfer, CURLcode code);

}  // namespace kelvrane::web_detail
