// The program-wide client that posts forms to the maker's server.
#pragma once

#include <memory>
#include <string_view>

#include "base/types.h"
#include "web/fetch.h"

namespace kelvrane {

// `value` as it goes into a form field: A-Z a-z 0-9 - . _ ~ as they are, every other byte as
// "%" and two upper-case hex digits, so that "&", "=", "+" and "%" in the value stay in it.
Text FormEncoded(std::string_view value);

// A file of the maker's server (the version file), fetched as FetchChecked fetches a text, as
// the program (RequestAgent::Program), but with no cookie sent or kept, so that the imported
// marketplace cookies never reach the maker, and, for an https address, following redirects only to
// https addresses.
FetchResult FetchMakerFile(std::string_view address, const FetchLimits& limits);

// The requests of this client end within the text limits of its FetchLimits, answers included.
// Posts follow no redirects: a post goes to the address it names or nowhere. A get of an https
// address follows redirects only to https addresses. No request carries a cookie.
class WebClient {
 public:
  // Opens the client's own connection set-up (agent "cctv.mtv").
  WebClient();
  // As above, giving up on a stalled or unreachable server after the given limits.
  explicit WebClient(const FetchLimits& limits);
  ~WebClient();

  void Release();
  std::unique_ptr<WebClient> Copy() const;
  Bytes Get(std::string_view address);
  Bytes PostForm(std::string_view address, std::string_view body);
  Bytes PostSecure(std::string_view address, std::string_view body, int port = 443,
                   std::string_view userName = {}, std::string_view password = {},
                   std::string_view headerLines = {});

  struct Root;

 private:
  explicit WebClient(std::shared_ptr<Root> root);
  std::shared_ptr<Root> root_;
};

}  // namespace kelvrane
