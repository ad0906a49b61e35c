#include "web/system_proxy.h"

#include <vector>

namespace kelvrane {

namespace {

// The entries of a settings list, split at ';' and blanks.
std::vector<std::string_view> Entries(std::string_view list) {
  std::vector<std::string_view> entries;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || list[i] == ';' || list[i] == ' ' || list[i] == '\t') {
      if (i > start) {
        entries.push_back(list.substr(start, i - start));
      }
      start = i + 1;
    }
  }
  return entries;
}

void AddHost(std::string& list, std::string_view host) {
  if (!list.empty()) {
    list += ',';
  }
  list += host;
}

}  // namespace

ProxyChoice ProxyFromWindowsSettings(std::string_view proxyList, std::string_view bypassList,
                                     std::string_view scheme) {
  ProxyChoice choice;
  std::string_view forEvery;
  std::string_view forScheme;
  for (std::string_view entry : Entries(proxyList)) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      forEvery = forEvery.empty() ? entry : forEvery;
    } else if (entry.substr(0, equals) == scheme && forScheme.empty()) {
      forScheme = entry.substr(equals + 1);
    }
  }
  choice.proxy = std::string(forScheme.empty() ? forEvery : forScheme);
  if (choice.proxy.empty()) {
    return choice;
  }
  choice.noProxy = "localhost,127.0.0.1,::1";
  for (std::string_view entry : Entries(bypassList)) {
    if (entry.starts_with("*.")) {
      entry.remove_prefix(1);
    }
    if (entry.find_first_of("*<") == std::string_view::npos && entry != ".") {
      AddHost(choice.noProxy, entry);
    }
  }
  return choice;
}

}  // namespace kelvrane
