// The cookies file: which of its lines go into the store, what the window says of it, the
// size limit, and the remembered file that is named once when it fails at start.
#include "jobs/cookies_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/data_folders.h"
#include "base/files.h"
#include "base/text.h"
#include "support/test_environment.h"
#include "web/fetch.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;

JobSettings SettingsFor(TextList domains) {
  JobSettings settings;
  settings.marketplaceDomains = std::move(domains);
  return settings;
}

const JobSettings kSettings = SettingsFor({"taobao.com", "tmall.com", "1688.com"});
constexpr std::int64_t kNow = 1'800'000'000;

class CookiesFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCookies();
    folder_ = PathFromUtf8(MakeTempFolder("cookies"));
    ForgetCookiesFile();
  }
  void TearDown() override {
    ClearCookies();
    ForgetCookiesFile();
  }

  std::string Write(const std::string& name, const std::string& content) {
    std::ofstream(folder_ / name, std::ios::binary) << content;
    return Utf8Of(folder_ / name);
  }

  fs::path folder_;
};

// Cookies of a domain that no test fetches from, so that the shared store sends them nowhere;
// the domain stands for a marketplace here.
constexpr char kGoodCookies[] =
    "# Netscape HTTP Cookie File\n"
    "cookies-table.test\tFALSE\t/\tFALSE\t0\tsid\tvalue-one\n"
    "#HttpOnly_cookies-table.test\tFALSE\t/\tFALSE\t0\ttk\tvalue-two\n";
const JobSettings kTableSettings = SettingsFor({"cookies-table.test"});

TEST_F(CookiesFileTest, EachKindOfFileAndWhatTheWindowIsTold) {
  struct Case {
    std::string description;
    std::string path;  // UTF-8
    CookiesOutcome outcome;
    int cookies;
    std::string message;  // UTF-8, followed by the path
  };
  const std::vector<Case> cases = {
      {"no file picked", "", CookiesOutcome::Missing, 0, "找不到Cookie文件："},
      {"missing file", Utf8Of(folder_ / "missing.txt"), CookiesOutcome::Missing, 0,
       "找不到Cookie文件："},
      {"a folder", Utf8Of(folder_), CookiesOutcome::Unreadable, 0,
       "无法读取Cookie文件（文件为空或没有读取权限）："},
      {"empty file", Write("empty.txt", ""), CookiesOutcome::Unreadable, 0,
       "无法读取Cookie文件（文件为空或没有读取权限）："},
      {"no cookie line", Write("none.txt", "# Netscape HTTP Cookie File\nno cookie here\n"),
       CookiesOutcome::NoCookie, 0,
       "这个文件里没有Cookie。请用浏览器的Cookie导出扩展导出cookies.txt后再导入："},
      {"two cookies, one of them HttpOnly", Write("cookies.txt", kGoodCookies),
       CookiesOutcome::Loaded, 2, "已导入2个Cookie："},
  };
  for (const Case& c : cases) {
    const CookiesImport import = ImportCookiesFile(Utf8ToGbk(c.path), kTableSettings);
    EXPECT_EQ(import.outcome, c.outcome) << c.description;
    EXPECT_EQ(import.cookies, c.cookies) << c.description;
    const std::string message = GbkToUtf8(CookiesImportMessage(import, Utf8ToGbk(c.path)));
    EXPECT_EQ(message, c.message + c.path) << c.description;
    for (const char* value : {"value-one", "value-two"}) {
      EXPECT_EQ(message.find(value), std::string::npos) << c.description;
    }
  }
}

TEST_F(CookiesFileTest, TheRememberedNameIsLoadedAgain) {
  ASSERT_TRUE(RememberCookiesFile(""));
  EXPECT_EQ(RememberedCookiesFile(), "");
  EXPECT_FALSE(ImportRememberedCookiesFile(kTableSettings).has_value());

  const Text good = Utf8ToGbk(Write("cookies.txt", kGoodCookies));
  ASSERT_TRUE(RememberCookiesFile(good));
  EXPECT_EQ(RememberedCookiesFile(), good);
  std::optional<RememberedImport> atStart = ImportRememberedCookiesFile(kTableSettings);
  ASSERT_TRUE(atStart.has_value());
  EXPECT_EQ(atStart->import.outcome, CookiesOutcome::Loaded);
  EXPECT_EQ(atStart->import.cookies, 2);

  // Only the first line names the file.
  ASSERT_TRUE(RememberCookiesFile(good + "\r\nsomething else"));
  EXPECT_EQ(RememberedCookiesFile(), good);

  // A remembered file that has gone stays remembered and is missing at the next start.
  std::filesystem::remove(folder_ / "cookies.txt");
  atStart = ImportRememberedCookiesFile(kTableSettings);
  ASSERT_TRUE(atStart.has_value());
  EXPECT_EQ(atStart->import.outcome, CookiesOutcome::Missing);
  EXPECT_EQ(RememberedCookiesFile(), good);
}

TEST_F(CookiesFileTest, OnlyLiveMarketplaceLinesAreTaken) {
  const std::string live = std::to_string(kNow + 60);
  const std::string dead = std::to_string(kNow - 60);
  const struct {
    const char* name;
    std::string text;
    CookiesOutcome outcome;
    int cookies;
    int leftOut;
    int expired;
  } cases[] = {
      {"session and dated cookies",
       ".taobao.com\tTRUE\t/\tFALSE\t0\ta\t1\n"
       "#HttpOnly_item.taobao.com\tFALSE\t/\tTRUE\t" +
           live +
           "\tb\t2\r\n"
           "detail.tmall.com\tFALSE\t/\tFALSE\t" +
           live + "\tc\t3\n",
       CookiesOutcome::Loaded, 3, 0, 0},
      {"foreign lines left out",
       ".taobao.com\tTRUE\t/\tFALSE\t0\ta\t1\n"
       ".other.test\tTRUE\t/\tFALSE\t0\tb\t2\n"
       "nottaobao.com\tFALSE\t/\tFALSE\t0\tc\t3\n"
       "taobao.com.other.test\tFALSE\t/\tFALSE\t0\td\t4\n",
       CookiesOutcome::Loaded, 1, 3, 0},
      {"expired lines left out",
       ".1688.com\tTRUE\t/\tFALSE\t" + dead +
           "\ta\t1\n"
           ".1688.com\tTRUE\t/\tFALSE\t" +
           std::to_string(kNow) +
           "\tb\t2\n"
           ".1688.com\tTRUE\t/\tFALSE\t" +
           live + "\tc\t3\n",
       CookiesOutcome::Loaded, 1, 0, 2},
      {"all expired",
       ".taobao.com\tTRUE\t/\tFALSE\t" + dead +
           "\ta\t1\n"
           ".other.test\tTRUE\t/\tFALSE\t0\tb\t2\n",
       CookiesOutcome::AllExpired, 0, 1, 1},
      {"only foreign", ".other.test\tTRUE\t/\tFALSE\t0\tb\t2\n",
       CookiesOutcome::NoMarketplaceCookie, 0, 1, 0},
      {"no cookie line", "# Netscape HTTP Cookie File\nno cookie\n\ta\tb\n",
       CookiesOutcome::NoCookie, 0, 0, 0},
      {"empty", "", CookiesOutcome::NoCookie, 0, 0, 0},
      {"a NUL in a line", std::string(".taobao.com\tTRUE\t/\tFALSE\t0\ta\t1\0\n", 32),
       CookiesOutcome::NoCookie, 0, 0, 0},
  };
  for (const auto& c : cases) {
    ClearCookies();
    const CookiesImport import = ImportCookiesText(c.text, kSettings, kNow);
    EXPECT_EQ(import.outcome, c.outcome) << c.name;
    EXPECT_EQ(import.cookies, c.cookies) << c.name;
    EXPECT_EQ(import.leftOut, c.leftOut) << c.name;
    EXPECT_EQ(import.expired, c.expired) << c.name;
  }
}

// What the window says names the counts and the file, tells the seller what to do, and never
// shows a cookie's value.
TEST_F(CookiesFileTest, MessagesSayWhatCameAndWhatToDo) {
  const std::string path = Write("c.txt", "");
  const struct {
    CookiesImport import;
    const char* message;
  } cases[] = {
      {{CookiesOutcome::Loaded, 2}, "已导入2个Cookie："},
      {{CookiesOutcome::Loaded, 2, 3, 1},
       "已导入2个Cookie，另有3个不属于淘宝、天猫、1688的Cookie未导入，1个已过期的Cookie未导入："},
      {{CookiesOutcome::Missing}, "找不到Cookie文件："},
      {{CookiesOutcome::Unreadable}, "无法读取Cookie文件（文件为空或没有读取权限）："},
      {{CookiesOutcome::TooLarge},
       "Cookie文件太大（超过10MB），未读取。请用浏览器的Cookie导出扩展导出cookies.txt："},
      {{CookiesOutcome::NoCookie},
       "这个文件里没有Cookie。请用浏览器的Cookie导出扩展导出cookies.txt后再导入："},
      {{CookiesOutcome::NoMarketplaceCookie, 0, 4},
       "这个文件里没有淘宝、天猫、1688的Cookie，未导入。请先在浏览器中登录，再用Cookie导出扩展"
       "导出cookies.txt："},
      {{CookiesOutcome::AllExpired, 0, 0, 2},
       "这个文件里的Cookie都已过期，未导入，原有的Cookie照常使用。请在浏览器中重新登录后再导出"
       "cookies.txt："},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GbkToUtf8(CookiesImportMessage(c.import, Utf8ToGbk(path))), c.message + path);
  }
  for (const auto& c : cases) {
    EXPECT_EQ(GbkToUtf8(CookiesImportMessage(c.import, "")).find("Netscape"), std::string::npos);
  }
}

// A file over 10 MB is refused before a byte of it is read: the sparse file below would read
// as no cookie at all. One of exactly 10 MB is read.
TEST_F(CookiesFileTest, FileOverTenMegabytesIsRefusedUnread) {
  const std::string line = ".taobao.com\tTRUE\t/\tFALSE\t0\tsid\tvalue\n";
  const std::string big = Write("big.txt", "");
  fs::resize_file(PathFromUtf8(big), kMostCookiesFileBytes + 1);
  EXPECT_EQ(ImportCookiesFile(Utf8ToGbk(big), kSettings).outcome, CookiesOutcome::TooLarge);

  const std::string limit =
      Write("limit.txt", std::string(kMostCookiesFileBytes - line.size(), '\n') + line);
  ASSERT_EQ(fs::file_size(PathFromUtf8(limit)), kMostCookiesFileBytes);
  const CookiesImport read = ImportCookiesFile(Utf8ToGbk(limit), kSettings);
  EXPECT_EQ(read.outcome, CookiesOutcome::Loaded);
  EXPECT_EQ(read.cookies, 1);
}

TEST_F(CookiesFileTest, FilesThatGiveNothingSayWhy) {
  const struct {
    std::string path;
    CookiesOutcome outcome;
  } cases[] = {
      {"", CookiesOutcome::Missing},
      {Utf8Of(folder_ / "missing.txt"), CookiesOutcome::Missing},
      {Utf8Of(folder_), CookiesOutcome::Unreadable},
      {Write("empty.txt", ""), CookiesOutcome::Unreadable},
      {Write("none.txt", "# Netscape HTTP Cookie File\n"), CookiesOutcome::NoCookie},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ImportCookiesFile(Utf8ToGbk(c.path), kSettings).outcome, c.outcome) << c.path;
  }
}

// The remembered file is named at the first start that fails to load it, not at the ones
// after; once it loads again, the next failure is named again. Only a mark is kept beside the
// name, nothing of the file.
TEST_F(CookiesFileTest, RememberedFileThatFailsIsToldOnce) {
  EXPECT_FALSE(ImportRememberedCookiesFile(kSettings));
  const std::string path = Utf8Of(folder_ / "cookies.txt");
  ASSERT_TRUE(RememberCookiesFile(Utf8ToGbk(path)));

  const struct {
    const char* step;
    const char* content;  // null: no file
    CookiesOutcome outcome;
    bool tell;
  } starts[] = {
      {"gone", nullptr, CookiesOutcome::Missing, true},
      {"still gone", nullptr, CookiesOutcome::Missing, false},
      {"no cookie now", "# nothing\n", CookiesOutcome::NoCookie, false},
      {"back", ".taobao.com\tTRUE\t/\tFALSE\t0\tsid\tsecret-value\n", CookiesOutcome::Loaded,
       false},
      {"gone again", nullptr, CookiesOutcome::Missing, true},
  };
  for (const auto& start : starts) {
    std::error_code ignored;
    fs::remove(PathFromUtf8(path), ignored);
    if (start.content != nullptr) {
      Write("cookies.txt", start.content);
    }
    const std::optional<RememberedImport> imported = ImportRememberedCookiesFile(kSettings);
    ASSERT_TRUE(imported) << start.step;
    EXPECT_EQ(imported->import.outcome, start.outcome) << start.step;
    EXPECT_EQ(imported->tell, start.tell) << start.step;
    EXPECT_EQ(GbkToUtf8(imported->path), path) << start.step;
    EXPECT_EQ(GbkToUtf8(RememberedCookiesFile()), path) << start.step;
    const std::string kept = AsText(ReadWholeFile(TextJoin({WindowsFolder(), "cookies_file.txt"})));
    EXPECT_EQ(kept.find("secret-value"), std::string::npos) << start.step;
  }

  // A new import remembers its file without the mark.
  ASSERT_TRUE(RememberCookiesFile(Utf8ToGbk(path)));
  EXPECT_TRUE(ImportRememberedCookiesFile(kSettings)->tell);

  ASSERT_TRUE(ForgetCookiesFile());
  EXPECT_TRUE(RememberedCookiesFile().empty());
  EXPECT_FALSE(ImportRememberedCookiesFile(kSettings));
}

}  // namespace
}  // namespace kelvrane::test
