#include "web/web_client.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>

#include "base/convert.h"
#include "base/platform.h"
#include "base/text.h"
#include "web/curl_support.h"
#include "web/fetch.h"
#include "web/fetch_transfer.h"

namespace kelvrane {

using web_detail::EasyHandle;
using web_detail::HeaderList;
using web_detail::UrlHandle;

// The client's own connection set-up, shared by the client and its copies. Releasing any of
// them closes it for all.
struct WebClient::Root {
  std::atomic<bool> open{false};
  FetchLimits limits;
};

namespace {

constexpr const char* kAgent = "cctv.mtv";
constexpr const char* kFormContentType = "Content-Type: application/x-www-form-urlencoded";
constexpr std::string_view kPlainPrefix = "http://";
constexpr std::string_view kSecurePrefix = "https://";
constexpr int kDefaultPort = 80;
constexpr int kDefaultSecurePort = 443;
constexpr std::size_t kReadChunkBytes = 2048;

// Hands the answer over in pieces of at most 2048 bytes and lets the calling thread's window
// handle its pending events after each piece, so that a window thread stays responsive.
// The answer is held up to the text size limit; a longer one ends the transfer there.
struct AnswerSink {
  std::string* body = nullptr;
  std::size_t maxBytes = 0;
};

std::size_t ReceiveAnswer(char* data, std::size_t, std::size_t count, void* user) {
  auto* sink = static_cast<AnswerSink*>(user);
  if (count > sink->maxBytes - sink->body->size()) {
    return 0;
  }
  try {
    for (std::size_t done = 0; done < count;) {
      const std::size_t piece = std::min(kReadChunkBytes, count - done);
      sink->body->append(data + done, piece);
      done += piece;
      PumpEvents();
    }
  } catch (...) {
    return 0;  // ends the transfer; what arrived stays
  }
  return count;
}

struct RequestSpec {
  CURLU* url = nullptr;
  bool post = false;
  std::string_view body;
  curl_slist* headers = nullptr;
  std::string userName;
  std::string password;
};

// A request to an https address follows redirects only to https addresses: what it was asked
// for over a checked connection never comes over a plain one.
void KeepRedirectsSecure(CURL* easy, CURLU* url) {
  char* scheme = nullptr;
  if (curl_url_get(url, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
    return;
  }
  const web_detail::CurlString schemeText(scheme);
  if (SameIgnoringCase(schemeText.get(), "https")) {
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  }
}

Bytes Perform(const WebClient::Root& root, const RequestSpec& spec) {
  Bytes answer;
  EasyHandle easy(curl_easy_init());
  if (!easy) {
    return answer;
  }
  CURL* h = easy.get();
  web_detail::SetWebRequest(h, spec.url, CURL_HTTP_VERSION_1_1, kAgent);
  KeepRedirectsSecure(h, spec.url);
  web_detail::TransferLimits transferLimits(h, root.limits, BodyKind::Text);
  AnswerSink sink{&answer.mutable_str(), transferLimits.MaxBodyBytes()};
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(kReadChunkBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ReceiveAnswer);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  if (spec.headers != nullptr) {
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, spec.headers);
  }
  if (spec.post) {
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, spec.body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(spec.body.size()));
  }
  if (!spec.userName.empty()) {
    curl_easy_setopt(h, CURLOPT_USERNAME, spec.userName.c_str());
    curl_easy_setopt(h, CURLOPT_PASSWORD, spec.password.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
  }
  curl_easy_perform(h);
  return answer;
}

// The address with backslashes turned into slashes and every `prefix` removed, ignoring case.
Text CleanAddress(std::string_view address, std::string_view prefix) {
  const Text slashed = TextReplace(address, "\\", "/");
  return TextReplace(slashed, prefix, {}, 1, -1, false);
}

struct HostAndPath {
  Text hostPart;
  Text path;
};

// Splits at the first "/": the host part before it, the request path "/" and what follows.
HostAndPath SplitAtFirstSlash(const Text& address) {
  const int slash = TextFind(address, "/");
  if (slash < 1) {
    return {address, "/"};
  }
  return {TextLeft(address, slash - 1), "/" + address.substr(static_cast<std::size_t>(slash))};
}

// Builds the request address and checks that curl read back the same host and no user name, so
// that a host part holding "@", "?" or the like cannot point the request somewhere else.
UrlHandle RequestAddress(std::string_view scheme, const Text& host, int port, const Text& path) {
  const std::string address = std::string(scheme) + host + ":" + std::to_string(port) + path;
  UrlHandle url = web_detail::ParseWebAddress(address);
  if (!url) {
    return nullptr;
  }
  char* parsedHost = nullptr;
  char* parsedUser = nullptr;
  const bool hostRead = curl_url_get(url.get(), CURLUPART_HOST, &parsedHost, 0) == CURLUE_OK;
  web_detail::CurlString hostText(parsedHost);
  const bool hasUser = curl_url_get(url.get(), CURLUPART_USER, &parsedUser, 0) == CURLUE_OK;
  web_detail::CurlString userText(parsedUser);
  if (!hostRead || hasUser || !SameIgnoringCase(hostText.get(), host)) {
    return nullptr;
  }
  return url;
}

// Header lines given as one Text, separated by "\r\n"; empty lines are skipped.
bool AppendHeaderLines(HeaderList& list, std::string_view lines) {
  while (!lines.empty()) {
    const std::size_t end = lines.find("\r\n");
    const std::string line(lines.substr(0, end));
    lines = end == std::string_view::npos ? std::string_view{} : lines.substr(end + 2);
    if (!line.empty() && !web_detail::AppendHeader(list, line.c_str())) {
      return false;
    }
  }
  return true;
}

// curl adds "Accept: */*" and, for larger bodies, "Expect: 100-continue" on its own; the form
// posts go out with only the headers they name.
bool AppendPostDefaults(HeaderList& list) {
  return web_detail::AppendHeader(list, "Accept:") && web_detail::AppendHeader(list, "Expect:");
}

struct PostTarget {
  std::string_view scheme;
  const Text& host;
  int port;
  const Text& path;
};

// Posts `body` as a form, or with `headerLines` in place of the form's content type; nothing
// when the client is closed or the address is refused.
Bytes PostTo(const WebClient::Root* root, const PostTarget& target, std::string_view body,
             std::string_view headerLines = {}, std::string_view userName = {},
             std::string_view password = {}) {
  if (root == nullptr || !root->open) {
    return {};
  }
  UrlHandle url = RequestAddress(target.scheme, target.host, target.port, target.path);
  if (!url) {
    return {};
  }
  HeaderList headers;
  const bool headersAdded = headerLines.empty()
                                ? web_detail::AppendHeader(headers, kFormContentType)
                                : AppendHeaderLines(headers, headerLines);
  if (!headersAdded || !AppendPostDefaults(headers)) {
    return {};
  }
  RequestSpec spec;
  spec.url = url.get();
  spec.post = true;
  spec.body = body;
  spec.headers = headers.get();
  spec.userName = std::string(userName);
  spec.password = std::string(password);
  return Perform(*root, spec);
}

}  // namespace

FetchResult FetchMakerFile(std::string_view address, const FetchLimits& limits) {
  try {
    const std::unique_ptr<web_detail::Transfer> transfer = web_detail::PrepareTransfer(
        address, limits, RequestCookies::Withheld, BodyKind::Text, {}, RequestAgent::Program);
    if (!transfer) {
      return {};
    }
    KeepRedirectsSecure(transfer->easy.get(), transfer->url.get());
    web_detail::EndTransfer(*transfer, curl_easy_perform(transfer->easy.get()));
    return std::move(transfer->result);
  } catch (...) {
    return {};  // nothing escapes a fetch
  }
}

Text FormEncoded(std::string_view value) {
  return PercentEncoded(value, IsUnreservedByte);
}

WebClient::WebClient() : root_(std::make_shared<Root>()) {
  root_->open = web_detail::CurlReady();
}

WebClient::WebClient(const FetchLimits& limits) : WebClient() {
  root_->limits = limits;
}

WebClient::WebClient(std::shared_ptr<Root> root) : root_(std::move(root)) {}

WebClient::~WebClient() = default;

void WebClient::Release() {
  if (root_) {
    root_->open = false;
  }
  root_.reset();
}

std::unique_ptr<WebClient> WebClient::Copy() const {
  return std::unique_ptr<WebClient>(new WebClient(root_));
}

Bytes WebClient::Get(std::string_view address) {
  try {
    const Text cleaned = TextReplace(address, "\\", "/");
    if (!root_ || !root_->open) {
      return {};
    }
    UrlHandle url = web_detail::ParseWebAddress(cleaned);
    if (!url) {
      return {};
    }
    RequestSpec spec;
    spec.url = url.get();
    return Perform(*root_, spec);
  } catch (...) {
    return {};
  }
}

Bytes WebClient::PostForm(std::string_view address, std::string_view body) {
  try {
    const HostAndPath target = SplitAtFirstSlash(CleanAddress(address, kPlainPrefix));
    const TextList items = TextSplit(target.hostPart, ":");
    if (items.empty() || items.size() > 2) {
      return {};
    }
    int port = kDefaultPort;
    if (items.size() == 2) {
      const double number = AsNumber(items[1]);
      if (!std::isfinite(number) || number <= -1 || number >= 65536) {
        return {};
      }
      port = static_cast<int>(number);
      if (port == 0) {
        port = kDefaultPort;  // no port number: the service's own
      }
    }
    return PostTo(root_.get(), {kPlainPrefix, items[0], port, target.path}, body);
  } catch (...) {
    return {};
  }
}

Bytes WebClient::PostSecure(std::string_view address, std::string_view body, int port,
                            std::string_view userName, std::string_view password,
                            std::string_view headerLines) {
  try {
    const HostAndPath target = SplitAtFirstSlash(CleanAddress(address, kSecurePrefix));
    if (target.hostPart.empty() || TextFind(target.hostPart, ":") > 0) {
      return {};
    }
    if (port <= 0) {
      port = kDefaultSecurePort;
    }
    if (port > 65535) {
      return {};
    }
    return PostTo(root_.get(), {kSecurePrefix, target.hostPart, port, target.path}, body,
                  headerLines, userName, password);
  } catch (...) {
    return {};
  }
}

}  // namespace kelvrane
