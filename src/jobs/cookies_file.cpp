/*
 * Loads a cookies file into the shared store and keeps its name for the next start. The two are
 * separate steps: ImportCookiesFile leaves the remembered name alone, and a caller that wants the
 * file again also calls RememberCookiesFile. ImportRememberedCookiesFile joins them by reading the
 * name back and running the same import, so a remembered file that has since gone gives Missing,
 * not nullopt.
 */
#include "jobs/cookies_file.h"

#include "base/codepage.h"
#include "base/convert.h"
#include "base/files.h"
#include "base/text.h"
#include "web/fetch.h"

namespace kelvrane {

namespace {

// In the data folder: the name of the cookies file, as GBK Text.
constexpr std::string_view kRememberedName = "cookies_file.txt";

Text RememberedNamePath() {
  return TextJoin({WindowsFolder(), kRememberedName});
}

}  // namespace

CookiesImport ImportCookiesFile(std::string_view path) {
  if (path.empty() || !PathExists(path))
    return {CookiesOutcome::Missing, 0};
  const Bytes content = ReadWholeFile(path);
  // An empty result does not tell an empty file from one that could not be read, so the message
  // for Unreadable names both causes.
  if (content.empty())
    return {CookiesOutcome::Unreadable, 0};
  const int cookies = ImportCookies(content.view());
  if (cookies == 0)
    return {CookiesOutcome::NoCookie, 0};
  return {CookiesOutcome::Loaded, cookies};
}

Text CookiesImportMessage(const CookiesImport& import, std::string_view path) {
  switch (import.outcome) {
    case CookiesOutcome::Loaded:
      return TextJoin({Gbk("已导入"), AsText(import.cookies), Gbk("个Cookie："), path});
    case CookiesOutcome::Missing:
      return TextJoin({Gbk("找不到Cookie文件："), path});
    case CookiesOutcome::Unreadable:
      return TextJoin({Gbk("无法读取Cookie文件（文件为空或没有读取权限）："), path});
    case CookiesOutcome::NoCookie:
      return TextJoin({Gbk("Cookie文件中没有Netscape格式的Cookie："), path});
  }
  return {};
}

Text RememberedCookiesFile() {
  Text name = AsText(ReadWholeFile(RememberedNamePath()));
  // One line: whatever follows a line end is not part of the name.
  const std::size_t end = name.find_first_of("\r\n");
  if (end != Text::npos)
    name.resize(end);
  return name;
}

bool RememberCookiesFile(std::string_view path) {
  // The name is written without a line end. An empty path reads back as no remembered file.
  return WriteWholeFile(RememberedNamePath(), {path});
}

std::optional<CookiesImport> ImportRememberedCookiesFile() {
  const Text path = RememberedCookiesFile();
  if (path.empty())
    return std::nullopt;
  return ImportCookiesFile(path);
}

}  // namespace kelvrane
