// What Windows adds to a request: revocation checks that do not fail where the revocation
// servers are out of reach (company networks often block them, and Schannel's strict check then
// fails every https fetch), and the proxy of the system's settings, which libcurl does not read.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "base/wide_text.h"
#include "web/curl_support.h"
#include "web/system_proxy.h"

namespace kelvrane::web_detail {

namespace {

constexpr const wchar_t* kInternetSettings =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::string SettingText(const wchar_t* name) {
  DWORD size = 0;
  if (::RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS ||
      size < sizeof(wchar_t)) {
    return {};
  }
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (::RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, name, RRF_RT_REG_SZ, nullptr,
                     text.data(), &size) != ERROR_SUCCESS) {
    return {};
  }
  text.resize(size / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') {
    text.pop_back();
  }
  return Utf8FromWide(text);
}

// The user's proxy settings as they stand at the program's start.
struct SystemProxySettings {
  bool enabled = false;
  std::string proxyList;
  std::string bypassList;
};

SystemProxySettings ReadSystemProxySettings() {
  SystemProxySettings settings;
  DWORD enabled = 0;
  DWORD size = sizeof enabled;
  settings.enabled = ::RegGetValueW(HKEY_CURRENT_USER, kInternetSettings, L"ProxyEnable",
                                    RRF_RT_REG_DWORD, nullptr, &enabled, &size) == ERROR_SUCCESS &&
                     enabled != 0;
  if (settings.enabled) {
    settings.proxyList = SettingText(L"ProxyServer");
    settings.bypassList = SettingText(L"ProxyOverride");
  }
  return settings;
}

// Whether the environment names a proxy, as libcurl reads it (which then uses it itself).
bool EnvironmentNamesProxy() {
  for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') {
      return true;
    }
  }
  return false;
}

}  // namespace

void SetPlatformTransport(CURL* easy, bool secure) {
  curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
  if (EnvironmentNamesProxy()) {
    return;
  }
  // Read once: the registry is not asked again for every picture.
  static const SystemProxySettings settings = ReadSystemProxySettings();
  if (!settings.enabled) {
    return;
  }
  const ProxyChoice choice =
      ProxyFromWindowsSettings(settings.proxyList, settings.bypassList, secure ? "https" : "http");
  if (!choice.proxy.empty()) {
    curl_easy_setopt(easy, CURLOPT_PROXY, choice.proxy.c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, choice.noProxy.c_str());
  }
}

}  // namespace kelvrane::web_detail
