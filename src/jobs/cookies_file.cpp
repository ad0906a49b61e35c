#include "jobs/cookies_file.h"

#include <charconv>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/data_folders.h"
#include "base/files.h"
#include "base/text.h"
#include "jobs/marketplace_hosts.h"
#include "web/fetch.h"

namespace kelvrane {

namespace {

// In the data folder: the name of the cookies file, as GBK Text, on the first line; the second
// line holds kFailedMark once a start failed to import it.
constexpr std::string_view kRememberedName = "cookies_file.txt";
constexpr std::string_view kFailedMark = "failed";

constexpr std::size_t kSecureField = 3;
constexpr std::size_t kExpiryField = 4;

Text RememberedNamePath() {
  return TextJoin({WindowsFolder(), kRememberedName});
}

// The remembered name and whether the failure mark follows it.
struct Remembered {
  Text path;
  bool failed = false;
};

Remembered ReadRemembered() {
  const Text content = AsText(ReadWholeFile(RememberedNamePath()));
  Remembered remembered;
  // Whatever follows the first line end is not part of the name.
  const std::size_t end = content.find_first_of("\r\n");
  remembered.path = content.substr(0, end);
  if (end != Text::npos) {
    std::string_view rest = std::string_view(content).substr(end);
    while (!rest.empty() && (rest.front() == '\r' || rest.front() == '\n')) {
      rest.remove_prefix(1);
    }
    remembered.failed = rest.substr(0, rest.find_first_of("\r\n")) == kFailedMark;
  }
  return remembered;
}

bool WriteRemembered(std::string_view path, bool failed) {
  if (failed) {
    return WriteWholeFile(RememberedNamePath(), {path, "\n", kFailedMark, "\n"});
  }
  return WriteWholeFile(RememberedNamePath(), {path});
}

// The tab-separated field at `index` of a cookie line.
std::string_view Field(std::string_view line, std::size_t index) {
  for (std::size_t i = 0; i < index; ++i) {
    line.remove_prefix(line.find('\t') + 1);
  }
  return line.substr(0, line.find('\t'));
}

// Whether a cookie line's expiry lies at or before `now`. 0 is a cookie of the browser
// session, which is live; a field that is no number is left for the store to read.
bool Expired(std::string_view line, std::int64_t now) {
  const std::string_view expiry = Field(line, kExpiryField);
  std::int64_t seconds = 0;
  const auto [end, error] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), seconds);
  if (error != std::errc() || end != expiry.data() + expiry.size()) {
    return false;
  }
  return seconds != 0 && seconds <= now;
}

// Appends a cookie line with its secure field (the fourth) set, so that the store sends the
// cookie over https only.
void AppendSecureLine(std::string& out, std::string_view line) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < kSecureField; ++i) {
    start = line.find('\t', start) + 1;
  }
  const std::size_t end = line.find('\t', start);
  out.append(line.substr(0, start));
  out.append("TRUE");
  out.append(line.substr(end));
}

// The size of the file at `path`, when it is a regular file whose size can be read.
std::optional<std::uintmax_t> RegularFileSize(std::string_view path) {
  const std::string native = NativePath(path);
  const std::filesystem::path file(std::u8string(native.begin(), native.end()));
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) {
    return std::nullopt;
  }
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) {
    return std::nullopt;
  }
  return size;
}

}  // namespace

CookiesImport ImportCookiesText(std::string_view text, const JobSettings& settings,
                                std::int64_t now) {
  CookiesImport import;
  int marketplaceLines = 0;
  std::string live;
  for (const std::string_view line : NetscapeCookieLines(text)) {
    std::string_view domain = Field(line, 0);
    if (domain.starts_with(kHttpOnlyCookiePrefix)) {
      domain.remove_prefix(kHttpOnlyCookiePrefix.size());
    }
    if (!IsMarketplaceHost(settings.marketplaceDomains, domain)) {
      ++import.leftOut;
      continue;
    }
    ++marketplaceLines;
    if (Expired(line, now)) {
      ++import.expired;
      continue;
    }
    if (settings.secureMarketplaceHosts) {
      AppendSecureLine(live, line);
    } else {
      live.append(line);
    }
    live.push_back('\n');
  }
  if (marketplaceLines == 0) {
    import.outcome =
        import.leftOut == 0 ? CookiesOutcome::NoCookie : CookiesOutcome::NoMarketplaceCookie;
    return import;
  }
  if (live.empty()) {
    import.outcome = CookiesOutcome::AllExpired;
    return import;
  }
  import.cookies = ImportCookies(live);
  import.outcome = import.cookies == 0 ? CookiesOutcome::NoCookie : CookiesOutcome::Loaded;
  return import;
}

CookiesImport ImportCookiesFile(std::string_view path, const JobSettings& settings) {
  if (path.empty() || !PathExists(path)) {
    return {CookiesOutcome::Missing};
  }
  const std::optional<std::uintmax_t> size = RegularFileSize(path);
  if (size && *size > kMostCookiesFileBytes) {
    return {CookiesOutcome::TooLarge};
  }
  const Bytes content = ReadWholeFile(path);
  if (content.empty()) {
    return {CookiesOutcome::Unreadable};
  }
  return ImportCookiesText(content.view(), settings, static_cast<std::int64_t>(std::time(nullptr)));
}

Text CookiesImportMessage(const CookiesImport& import, std::string_view path) {
  constexpr std::string_view kHowToExport = "请用浏览器的Cookie导出扩展导出cookies.txt";
  switch (import.outcome) {
    case CookiesOutcome::Loaded: {
      Text message = TextJoin({Gbk("已导入"), AsText(import.cookies), Gbk("个Cookie")});
      if (import.leftOut > 0) {
        message += TextJoin(
            {Gbk("，另有"), AsText(import.leftOut), Gbk("个不属于淘宝、天猫、1688的Cookie未导入")});
      }
      if (import.expired > 0) {
        message += TextJoin({Gbk("，"), AsText(import.expired), Gbk("个已过期的Cookie未导入")});
      }
      return TextJoin({message, Gbk("："), path});
    }
    case CookiesOutcome::Missing:
      return TextJoin({Gbk("找不到Cookie文件："), path});
    case CookiesOutcome::Unreadable:
      return TextJoin({Gbk("无法读取Cookie文件（文件为空或没有读取权限）："), path});
    case CookiesOutcome::TooLarge:
      return TextJoin(
          {Gbk("Cookie文件太大（超过10MB），未读取。"), Gbk(kHowToExport), Gbk("："), path});
    case CookiesOutcome::NoCookie:
      return TextJoin({Gbk("这个文件里没有Cookie。"), Gbk(kHowToExport), Gbk("后再导入："), path});
    case CookiesOutcome::NoMarketplaceCookie:
      return TextJoin({Gbk("这个文件里没有淘宝、天猫、1688的Cookie，未导入。请先在浏览器中登录，"
                           "再用Cookie导出扩展导出cookies.txt："),
                       path});
    case CookiesOutcome::AllExpired:
      return TextJoin({Gbk("这个文件里的Cookie都已过期，未导入，原有的Cookie照常使用。请在浏览器中"
                           "重新登录后再导出cookies.txt："),
                       path});
  }
  return {};
}

Text RememberedCookiesFile() {
  return ReadRemembered().path;
}

bool RememberCookiesFile(std::string_view path) {
  return WriteRemembered(path, false);
}

bool ForgetCookiesFile() {
  return WriteWholeFile(RememberedNamePath(), {});
}

bool StopUsingCookies() {
  ClearCookies();
  return ForgetCookiesFile();
}

std::optional<RememberedImport> ImportRememberedCookiesFile(const JobSettings& settings) {
  const Remembered remembered = ReadRemembered();
  if (remembered.path.empty()) {
    return std::nullopt;
  }
  RememberedImport result;
  result.path = remembered.path;
  result.import = ImportCookiesFile(remembered.path, settings);
  const bool failed = result.import.outcome != CookiesOutcome::Loaded;
  result.tell = failed && !remembered.failed;
  if (failed != remembered.failed) {
    WriteRemembered(remembered.path, failed);
  }
  return result;
}

}  // namespace kelvrane
