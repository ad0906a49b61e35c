#include "web/network_reach.h"

#include <cstdlib>
#include <string>

#include "web/local_network.h"

namespace kelvrane::web_detail {

namespace {

// Whether the environment names a proxy that curl may take (curl reads the same variables).
bool ProxyFromEnvironment() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      return true;
    }
  }
  return false;
}

// The host of the request under way: after a redirect, the one it went to.
std::string RequestedHost(CURL* easy) {
  char* address = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &address) != CURLE_OK || address == nullptr) {
    return {};
  }
  const UrlHandle url(curl_url());
  char* host = nullptr;
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address, 0) != CURLUE_OK ||
      curl_url_get(url.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
    return {};
  }
  const CurlString hostText(host);
  return hostText.get();
}

bool GoesToLocalNetwork(const ReachCheck& check, const char* connectedIp) {
  if (IsLocalNetworkHost(RequestedHost(check.easy))) {
    return true;
  }
  return !check.proxied && connectedIp != nullptr && IsLocalNetworkAddress(connectedIp);
}

// Called by curl once the connection of a request stands (new or reused, TLS included) and
// before the request goes out; aborting ends the transfer there.
int CheckRequest(void* user, char* connectedIp, char*, int, int) {
  auto* check = static_cast<ReachCheck*>(user);
  const bool local = GoesToLocalNetwork(*check, connectedIp);
  if (!check->asked) {
    check->asked = true;
    check->firstLocal = local;
  }
  const bool allowed = !local || check->reach == NetworkReach::Anywhere ||
                       (check->reach == NetworkReach::AsFirstRequest && check->firstLocal);
  if (!allowed) {
    check->refused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  return CURL_PREREQFUNC_OK;
}

}  // namespace

void CheckNetworkReach(CURL* easy, NetworkReach reach, ReachCheck& check) {
  check.easy = easy;
  check.reach = reach;
  check.proxied = ProxyFromEnvironment();
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, CheckRequest);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, &check);
}

bool WentToLocalNetwork(const ReachCheck& check) {
  char* ip = nullptr;
  if (curl_easy_getinfo(check.easy, CURLINFO_PRIMARY_IP, &ip) != CURLE_OK || ip == nullptr ||
      *ip == '\0') {
    return IsLocalNetworkHost(RequestedHost(check.easy));
  }
  return GoesToLocalNetwork(check, ip);
}

}  // namespace kelvrane::web_detail
