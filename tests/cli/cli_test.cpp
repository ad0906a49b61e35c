// kelvrane-cli run as a program against the mock marketplace: exit status, stdout, stderr
// and the files it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "base/codepage.h"
#include "base/text.h"
#include "pages/script_policy.h"
#include "support/file_faults.h"
#include "support/loopback_server.h"
#include "support/mock_marketplace.h"
#include "support/system.h"
#include "support/test_environment.h"
#include "web/raw_listener.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;

// Starts the command-line program as a child process and compares its exit status, its two output
// streams and the files it leaves with what is expected. RunCli sends the streams to files and
// reads them back after the program has ended, and FileTree turns a folder into a map that can be
// compared in one step. The CliTest tests each get a fresh folder and a mock shop filled in SetUp;
// the cookie tests use a plain loopback server or none. Tests that the platform cannot support
// skip themselves.
std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream all;
  // A file that cannot be opened yields an empty text here, not an error, so a missing file shows
  // up as a content mismatch.
  all << file.rdbuf();
  return all.str();
}

// The status starts at -1, the value that the memory test takes to mean that the program did not
// end by itself.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The program under test: the one built beside these tests, or an installed one named by the
// environment variable KELVRANE_CLI (the package check of ./test).
std::string CliPath() {
  const char* installed = std::getenv("KELVRANE_CLI");
  // A variable that is set but empty counts as not set.
  return installed && *installed ? std::string(installed) : std::string(KELVRANE_CLI_PATH);
}

// Runs kelvrane-cli in `folder` with `arguments`; stdout and stderr are kept apart. With a
// memory limit (in KiB) the program runs under the shell's "ulimit -v".
CliRun RunCli(const fs::path& folder, const std::vector<std::string>& arguments,
              long memoryLimit = 0) {
  // The captured output gets a folder of its own, so it does not show up in the file trees that
  // the tests compare.
  const fs::path outPath = fs::path(MakeTempFolder("cli-out")) / "out";
  const fs::path errPath = outPath.parent_path() / "err";
  fs::path program = PathFromUtf8(CliPath());
  std::vector<std::string> words = arguments;
  if (memoryLimit > 0) {
    program = "/bin/sh";
    // After "-c" and its command, the shell takes the next word as $0 and the rest as "$@", so the
    // program path must come before the arguments. The quotes keep arguments with blanks whole.
    // Through exec the program replaces the shell, and its exit status is the one RunProgram sees;
    // if ulimit fails, the program does not start.
    words = {"-c", "ulimit -v " + std::to_string(memoryLimit) + " && exec \"$0\" \"$@\"",
             CliPath()};
    words.insert(words.end(), arguments.begin(), arguments.end());
  }
  CliRun run;
  run.status = RunProgram(program, words, folder, outPath, errPath);
  run.out = ReadAll(outPath);
  run.err = ReadAll(errPath);
  return run;
}

std::string Fixture(const std::string& name) {
  return ReadAll(fs::path(KELVRANE_TEST_DATA) / name);
}

// Maps names relative to the root to file contents. A folder gets a "/" after its name and an
// empty content, which keeps an empty folder apart from an empty file.
std::map<std::string, std::string> FileTree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = Utf8Of(fs::relative(entry.path(), root));
    tree[entry.is_directory() ? name + "/" : name] =
        entry.is_directory() ? "" : ReadAll(entry.path());
  }
  return tree;
}

class CliTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture. The fixtures hold {{BASE}} where the shop's address
  // belongs, because that address is known only at run time.
  void SetUp() override {
    folder_ = MakeTempFolder("cli");
    const auto fill = [this](const std::string& name) {
      return TextReplace(Fixture(name), "{{BASE}}", shop_.Base());
    };
    shop_.Serve("/c/item.htm?id=5", fill("item.html"));
    shop_.Serve("/c/desc.js", fill("desc.js"));
    shop_.Serve("/c/item.css", fill("item.css"), 200, "text/css");
    // The first three pictures are reached through the item page, its description script and its
    // style sheet; solo.png is there to be asked for by its own address.
    for (const char* picture : {"/c/main.jpg", "/c/d.gif", "/c/bg.png", "/p/solo.png"}) {
      shop_.ServePicture(picture);
    }
  }

  std::string Pic(const std::string& target) const { return MockMarketplace::PictureBytes(target); }

  // The working directory of most runs, and also the save folder when a test names none.
  fs::path folder_;
  MockMarketplace shop_;
};

TEST_F(CliTest, HelpPrintsTheUsage) {
  const CliRun run = RunCli(folder_, {"--help"});
  EXPECT_EQ(run.status, 0);
  // Finding the text at position 0 makes this a check of how the output begins.
  EXPECT_EQ(run.out.rfind("Usage: kelvrane-cli [--save-folder DIR]", 0), 0u) << run.out;
  EXPECT_EQ(run.err, "");
}

TEST_F(CliTest, UsageErrorsStopBeforeAnythingRuns) {
  fs::create_directories(folder_ / PathFromUtf8("emoji-\xF0\x9F\x98\x80"));
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--save-folder", "emoji-\xF0\x9F\x98\x80", shop_.Url("/c/item.htm?id=5")},
      {"--bogus", shop_.Url("/c/item.htm?id=5")},
      {shop_.Url("/c/item.htm?id=5"), "--save-folder"},
      {"--save-folder", Utf8Of(folder_ / "not-there"), shop_.Url("/c/item.htm?id=5")},
      {"--save-folder", "", shop_.Url("/c/item.htm?id=5")},
      {"--items-ahead", "9", shop_.Url("/c/item.htm?id=5")},
      {"--items-ahead", "-1", shop_.Url("/c/item.htm?id=5")},
      {shop_.Url("/c/item.htm?id=5"), "--items-ahead"},
  };
  for (const auto& arguments : cases) {
    const CliRun run = RunCli(folder_, arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Usage: kelvrane-cli"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(shop_.Requests().empty());
  EXPECT_TRUE(fs::is_empty(folder_ / PathFromUtf8("emoji-\xF0\x9F\x98\x80")));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(CliTest, RunsEveryAddressInTurn) {
  // The address file: blanks and a carriage return around a picture address, empty lines.
  std::ofstream(folder_ / "list.txt", std::ios::binary)
      << "\r\n   " << shop_.Url("/p/solo.png") << "  \r\n\n";
  fs::create_directories(folder_ / PathFromUtf8("保存"));
  const std::string item = shop_.Url("/c/item.htm?id=5");
  const CliRun run = RunCli(folder_, {"--save-folder", "保存", "--no-csv", "--input", "list.txt",
                                      item.substr(std::string("http://").size()), "no-dot"});

  EXPECT_EQ(run.status, 1) << run.err;
  // stdout: the log and the style-sheet list exactly as they were appended.
  EXPECT_EQ(run.out, shop_.Url("/c/main.jpg") + "\r\n" + shop_.Url("/c/d.gif") + "\r\n" +
                         shop_.Url("/c/item.css") + "\r\n\r\n" + shop_.Url("/c/bg.png") + "\r\n" +
                         shop_.Url("/p/solo.png"));
  EXPECT_NE(run.err.find("\n宝贝链接还未输入！\n"), std::string::npos) << run.err;
  for (const char* label : {"\n新下载：1个文件\n", "\n新下载：3个文件\n"}) {
    EXPECT_NE(run.err.find(label), std::string::npos) << label;
  }

  // The save folder is taken from the current directory; local links name it absolutely.
  const fs::path save = folder_ / PathFromUtf8("保存");
  const std::string link = FileLink(Utf8Of(folder_)) +
                           "/%E4%BF%9D%E5%AD%98/5_Vantoq/%E5%AE%9D%E8%B4%9D%E6%8F%8F%E8%BF%B0/";
  const std::map<std::string, std::string> expected = {
      {"5_Vantoq/", ""},
      {"5_Vantoq/主图及属性图/", ""},
      {"5_Vantoq/主图及属性图/1.jpg", Pic("/c/main.jpg")},
      {"5_Vantoq/宝贝描述/", ""},
      {"5_Vantoq/宝贝描述/A0.gif", Pic("/c/d.gif")},
      {"5_Vantoq/宝贝描述/详情.html",
       WithScriptPolicy(Utf8ToGbk("<p>描述<img src=\"" + link + "A0.gif\"></p>"))},
      {"5_Vantoq/其他图片/", ""},
      {"5_Vantoq/其他图片/1.png", Pic("/c/bg.png")},
      {"solo.png", Pic("/p/solo.png")},
  };
  EXPECT_EQ(FileTree(save), expected);
}

// What an app, a chat or a sheet hands out reaches the item, as an argument and as a list line
// alike: blanks and full-width marks around and in it, a share text, tracking parameters of a
// marketplace address; and a 淘宝 page without an item id is refused with the reason.
TEST_F(CliTest, EveryFormOfAnAddressReachesTheItemAsArgumentAndAsListLine) {
  const std::string base = shop_.Base();
  const std::vector<std::string> forms = {
      "\u3000 " + base + "/c/item.htm？id＝5 ",
      "【淘宝】" + base + "/c/item.htm?id=5 CZ321 「宝贝标题」点击链接直接打开",
      "看看这个：" + base + "/c/item.htm?id=5",
  };
  for (const bool asListLine : {false, true}) {
    for (const std::string& form : forms) {
      SCOPED_TRACE(form + (asListLine ? " (list line)" : " (argument)"));
      shop_.ClearRequests();
      const fs::path save = folder_ / "save";
      fs::remove_all(save);
      fs::create_directories(save);
      std::vector<std::string> arguments = {"--save-folder", "save", "--no-csv"};
      if (asListLine) {
        std::ofstream(folder_ / "list.txt", std::ios::binary) << form << "\r\n";
        arguments.insert(arguments.end(), {"--input", "list.txt"});
      } else {
        arguments.push_back(form);
      }
      const CliRun run = RunCli(folder_, arguments);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_GE(shop_.RequestCount("/c/item.htm?id=5"), 1);
      EXPECT_TRUE(fs::exists(save / "5_Vantoq" / PathFromUtf8("主图及属性图") / "1.jpg"));
    }
  }
  const CliRun refused = RunCli(folder_, {"https://item.taobao.com/item.htm?spm=a1z10"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("这个网址没有指向宝贝页面，请打开宝贝详情页后复制它的网址"),
            std::string::npos)
      << refused.err;
}

// Whatever a list fetches ahead, its items run one after another: a run gives, byte for byte,
// what a run with --items-ahead 0 gives, the same item twice and a failure included. Fetching
// ahead means that the next items' pages and documents are asked for while the first item's
// main picture is held back.
TEST_F(CliTest, ItemsFetchedAheadGiveWhatItemsOneAfterAnotherGive) {
  std::string list = "# 店铺\n";
  for (int k = 1; k <= 4; ++k) {
    const std::string folder = "/c" + std::to_string(k) + "/";
    const auto fill = [&](const std::string& name) {
      return TextReplace(TextReplace(Fixture(name), "{{BASE}}", shop_.Base()), "/c/", folder);
    };
    const std::string page = folder + "item.htm?id=1" + std::to_string(k);
    shop_.Serve(page, fill("item.html"));
    shop_.Serve(folder + "desc.js", fill("desc.js"));
    shop_.Serve(folder + "item.css", fill("item.css"), 200, "text/css");
    shop_.ServePicture(folder + "bg.png");
    if (k != 3) {
      shop_.ServePicture(folder + "d.gif");  // the third item's is missing
    }
    if (k == 1) {
      shop_.ServePictureLate(folder + "main.jpg", 1000);
    } else {
      shop_.ServePicture(folder + "main.jpg");
    }
    list += shop_.Url(page) + "\n";
    if (k == 3) {
      list += shop_.Url(page) + "\n宝贝\n";
    }
  }
  std::ofstream(folder_ / "list.txt", std::ios::binary) << list;

  struct Result {
    CliRun run;
    std::string told;  // stderr without the progress and counter lines, which follow the clock
    std::map<std::string, std::string> tree;
    std::vector<std::string> requests;
  };
  std::map<std::string, Result> results;
  for (const char* ahead : {"0", "2"}) {
    // One save folder for both runs, since the local copies name it; the data package's
    // times are those of the run.
    fs::remove_all(folder_ / "save");
    fs::create_directories(folder_ / "save");
    shop_.ClearRequests();
    Result& result = results[ahead];
    result.run =
        RunCli(folder_, {"--save-folder", "save", "--items-ahead", ahead, "--input", "list.txt"});
    std::istringstream lines(result.run.err);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("进度：") && !line.starts_with("新下载：")) {
        result.told += line + "\n";
      }
    }
    const std::regex time(R"(\d{4}-\d{1,2}-\d{1,2} \d{1,2}:\d{1,2}:\d{1,2})");
    for (auto& [name, bytes] : FileTree(folder_ / "save")) {
      result.tree[name] = std::regex_replace(bytes, time, "(time)");
    }
    result.requests = shop_.Requests();
  }
  const Result& alone = results["0"];
  const Result& ahead = results["2"];
  EXPECT_EQ(alone.run.status, 1) << alone.run.err;  // the line that is no address
  EXPECT_NE(alone.told.find("未能保存：" + shop_.Url("/c3/d.gif")), std::string::npos)
      << alone.told;
  EXPECT_NE(alone.told.find("汇总：共6项，完成5项"), std::string::npos) << alone.told;
  EXPECT_EQ(ahead.run.status, alone.run.status);
  EXPECT_EQ(ahead.run.out, alone.run.out);
  EXPECT_EQ(ahead.told, alone.told);
  EXPECT_EQ(ahead.tree, alone.tree);
  EXPECT_GT(alone.tree.size(), 20u);

  const auto at = [](const std::vector<std::string>& requests, const std::string& target) {
    return std::find(requests.begin(), requests.end(), target) - requests.begin();
  };
  const auto held = at(ahead.requests, "answered /c1/main.jpg");
  ASSERT_LT(held, static_cast<std::ptrdiff_t>(ahead.requests.size()));
  for (const char* target : {"/c2/item.htm?id=12", "/c2/desc.js", "/c2/item.css",
                             "/c3/item.htm?id=13", "/c3/desc.js", "/c3/item.css"}) {
    EXPECT_LT(at(ahead.requests, target), held) << target;
  }
  EXPECT_GT(at(alone.requests, "/c2/item.htm?id=12"), at(alone.requests, "answered /c1/main.jpg"));
}

TEST_F(CliTest, AddressFileMayStartWithAByteOrderMark) {
  // In the second form the mark stands alone on the first line, which must then count as empty and
  // not as an address.
  for (const std::string& start : {std::string("\xEF\xBB\xBF"), std::string("\xEF\xBB\xBF\r\n")}) {
    const fs::path folder = MakeTempFolder("cli-bom");
    std::ofstream(folder / "list.txt", std::ios::binary)
        << start << shop_.Url("/p/solo.png") << "\r\n";
    const CliRun run = RunCli(folder, {"--input", "list.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, shop_.Url("/p/solo.png"));
    // The folder is both working and save folder, so the address file itself belongs to the
    // expected tree and must be unchanged.
    EXPECT_EQ(FileTree(folder), (std::map<std::string, std::string>{
                                    {"list.txt", start + shop_.Url("/p/solo.png") + "\r\n"},
                                    {"solo.png", Pic("/p/solo.png")}}));
  }
}

// An address file that cannot be read ends the run before anything is fetched, saying which
// file and why; the status is that of a rejected address.
TEST_F(CliTest, UnreadableAddressFileStopsBeforeAnythingRuns) {
  std::ofstream(folder_ / "utf16.txt", std::ios::binary) << std::string(
      "\xFF\xFE"
      "a\0.\0",
      6);
  struct Case {
    std::string file;
    std::string why;
  };
  const std::vector<Case> cases = {
      {Utf8Of(folder_ / "missing.txt"), "文件不存在"},
      {Utf8Of(folder_), "这是一个文件夹"},
      {"utf16.txt", "是UTF-16编码，请另存为UTF-8编码"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const CliRun run =
        RunCli(folder_, {shop_.Url("/p/solo.png"), "--input", c.file, "--failed", "failed.txt"});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "kelvrane-cli：无法读取地址文件 " + c.file + "：" + c.why + "\n");
  }
  EXPECT_TRUE(shop_.Requests().empty());
  EXPECT_FALSE(fs::exists(folder_ / "failed.txt"));
}

// An address file is outside input: a byte-order mark, comments and blank lines are skipped,
// and a line that is no address is named by its line number while the batch goes on.
TEST_F(CliTest, AddressFileLinesThatAreNoAddressAreReportedAndSkipped) {
  const std::string solo = shop_.Url("/p/solo.png");
  std::ofstream(folder_ / "list.txt", std::ios::binary)
      << "\xEF\xBB\xBF# 我的店铺\r\n"
      << "\r\n"
      << "  # " << shop_.Url("/c/item.htm?id=5") << "\r\n"
      << "宝贝\r\n"
      << "item.taobao.com/item.htm?id=1 和 2\r\n"
      << std::string("x.\0y", 4) << "\r\n"
      << std::string(64 * 1024, 'a') + ".jpg\r\n"
      << "\t" << solo << "\t\r\n";
  const CliRun run = RunCli(folder_, {"--input", "list.txt"});

  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, solo);
  for (const std::string& line :
       {std::string("地址文件 list.txt 第4行不是网址，已跳过：宝贝\n"),
        std::string(
            "地址文件 list.txt 第5行不是网址，已跳过：item.taobao.com/item.htm?id=1 和 2\n"),
        std::string("地址文件 list.txt 第6行不是网址，已跳过：x.\\x00y\n"),
        std::string("地址文件 list.txt 第7行不是网址，已跳过：aaaa"),
        std::string("汇总：共5项，完成1项，新下载1个文件，失败0个，不是网址4项\n")}) {
    EXPECT_NE(run.err.find(line), std::string::npos) << line << "\n" << run.err;
  }
  EXPECT_EQ(run.err.find("宝贝链接还未输入"), std::string::npos) << run.err;
  EXPECT_EQ(shop_.Requests(), std::vector<std::string>{"/p/solo.png"});
  EXPECT_EQ(ReadAll(folder_ / "solo.png"), Pic("/p/solo.png"));
}

// A list of 100,000 lines goes through line by line: the line numbers count every line, and
// the one address at its end is fetched.
TEST_F(CliTest, LongAddressFileIsReadAsTheBatchGoes) {
  {
    std::ofstream list(folder_ / "list.txt", std::ios::binary);
    for (int line = 1; line < 100000; ++line) {
      list << (line % 2 == 0 ? "\n" : "# 注释\n");
    }
    list << shop_.Url("/p/solo.png") << "\nno-address\n";
  }
  const CliRun run = RunCli(folder_, {"--input", "list.txt"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, shop_.Url("/p/solo.png"));
  EXPECT_NE(run.err.find("\n地址文件 list.txt 第100001行不是网址，已跳过：no-address\n"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(shop_.Requests(), std::vector<std::string>{"/p/solo.png"});
}

// The summary on stderr counts the batch and names the items that had failures; --failed
// writes their addresses, so that the file as --input repeats only them.
TEST_F(CliTest, SummaryNamesTheFailedItemsAndTheFailedFileRepeatsThem) {
  const std::string item = shop_.Url("/c/item.htm?id=5");
  const std::string missing = shop_.Url("/p/missing.png");
  const std::string solo = shop_.Url("/p/solo.png");
  std::ofstream(folder_ / "list.txt", std::ios::binary) << item << "\n"
                                                        << missing << "\n"
                                                        << solo << "\n";
  const CliRun run = RunCli(folder_, {"--no-csv", "--input", "list.txt", "--failed", "again.txt"});

  EXPECT_EQ(run.status, 3) << run.err;
  const std::string summary =
      "汇总：共3项，完成3项，新下载4个文件，失败1个\n有失败的网址：\n" + missing + "\n";
  ASSERT_TRUE(run.err.ends_with(summary)) << run.err;
  EXPECT_EQ(ReadAll(folder_ / "again.txt"), missing + "\n");

  // The repeat: only the failed picture is asked for, and once it is there, nothing fails.
  shop_.ServePicture("/p/missing.png");
  shop_.ClearRequests();
  const CliRun again = RunCli(folder_, {"--input", "again.txt", "--failed", "again.txt"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(shop_.Requests(), std::vector<std::string>{"/p/missing.png"});
  EXPECT_TRUE(again.err.ends_with("汇总：共1项，完成1项，新下载1个文件，失败0个\n")) << again.err;
  EXPECT_EQ(ReadAll(folder_ / "again.txt"), "");
  EXPECT_EQ(ReadAll(folder_ / "missing.png"), Pic("/p/missing.png"));
}

// A list whose fourth item page asks for verification: the rest of that marketplace is not
// tried, in the --failed file with the fourth, and says so; another site's item goes on; status
// 3. A busy answer with Retry-After is waited for and asked again, and the list goes through.
TEST_F(CliTest, AMarketplaceThatAsksForVerificationIsNotAskedAgainInTheRun) {
  struct Case {
    const char* name;
    int status;          // of the fourth item page's answer
    std::string header;  // and its header, when it has one
    std::string value;
    std::string body;
    bool pauses;
    std::string reason;  // of the fourth item, when it pauses
  };
  const std::vector<Case> cases = {
      {"slider page", 200, "", "", "<div id=\"nc_1_wrapper\"></div>", true, "需要验证"},
      {"deny answer", 200, "", "", "{\"ret\":[\"RGV587_ERROR::SM\"],\"rgv587_flag\":\"sm\"}", true,
       "需要验证"},
      {"redirect to the sign-in page", 302, "Location", "/member/login.jhtml?redirectURL=x",
       "<html><form id=\"login-form\"></form></html>", true, "需要登录"},
      {"busy once", 429, "Retry-After", "2", "<html>busy</html>", false, ""},
  };
  MockMarketplace other;  // another site, on another host name
  other.Serve("/o/item.htm?id=9", TextReplace(Fixture("item.html"), "{{BASE}}", shop_.Base()));
  const std::string otherItem =
      "http://localhost:" + other.Host().substr(other.Host().find(':') + 1) + "/o/item.htm?id=9";
  const std::string page = TextReplace(Fixture("item.html"), "{{BASE}}", shop_.Base());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    shop_.ClearRequests();
    other.ClearRequests();
    std::vector<std::string> items;
    for (int id = 1; id <= 6; ++id) {
      const std::string target = "/v/item.htm?id=" + std::to_string(id);
      shop_.Serve(target, page);
      items.push_back(shop_.Url(target));
    }
    if (c.status == 302) {
      shop_.ServeOnce("/v/item.htm?id=4", 302, c.header, shop_.Url(c.value));
      shop_.Serve(c.value, c.body);
    } else if (c.pauses) {
      shop_.Serve("/v/item.htm?id=4", c.body, c.status);
    } else {
      shop_.ServeOnce("/v/item.htm?id=4", c.status, c.header, c.value, c.body);
    }
    std::ofstream list(folder_ / "list.txt", std::ios::binary);
    for (std::size_t i = 0; i < items.size(); ++i) {
      list << items[i] << "\n";
      if (i == 4) {
        list << otherItem << "\n";
      }
    }
    list.close();
    const CliRun run = RunCli(folder_, {"--no-csv", "--items-ahead", "0", "--input", "list.txt",
                                        "--failed", "again.txt"});
    for (const auto& arrival : shop_.Arrivals()) {
      EXPECT_NE(arrival.agent.find("Chrome/"), std::string::npos) << arrival.target;
    }
    EXPECT_EQ(other.RequestCount("/o/item.htm?id=9"), 1);
    if (!c.pauses) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(shop_.RequestCount("/v/item.htm?id=4"), 2);
      EXPECT_EQ(shop_.RequestCount("/v/item.htm?id=6"), 1);
      EXPECT_EQ(ReadAll(folder_ / "again.txt"), "");
      continue;
    }
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(shop_.RequestCount("/v/item.htm?id=5"), 0);
    EXPECT_EQ(shop_.RequestCount("/v/item.htm?id=6"), 0);
    EXPECT_NE(run.err.find("未能下载：" + items[3] + "（" + c.reason), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("127.0.0.1要求验证或登录，本次不再打开127.0.0.1的宝贝页面：在浏览器中"
                           "打开127.0.0.1完成验证或登录，导出cookies.txt，然后用 --cookies 和 "
                           "--input 失败列表 再运行"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("汇总：共7项，完成5项"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("127.0.0.1要求验证或登录：2项未尝试"), std::string::npos) << run.err;
    EXPECT_EQ(ReadAll(folder_ / "again.txt"), items[3] + "\n" + items[4] + "\n" + items[5] + "\n");
  }
}

// With items fetched ahead, the pause holds as well: the items behind the one that met the check
// are not run and go into --failed.
TEST_F(CliTest, TheLookAheadStopsAtAMarketplaceThatAsks) {
  const std::string page = TextReplace(Fixture("item.html"), "{{BASE}}", shop_.Base());
  std::ofstream list(folder_ / "list.txt", std::ios::binary);
  std::vector<std::string> items;
  for (int id = 1; id <= 5; ++id) {
    const std::string target = "/w/item.htm?id=" + std::to_string(id);
    shop_.Serve(target, id == 2 ? "<script>x5secdata='1'</script>" : page);
    items.push_back(shop_.Url(target));
    list << items.back() << "\n";
  }
  list.close();
  const CliRun run = RunCli(folder_, {"--no-csv", "--input", "list.txt", "--failed", "again.txt"});
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(ReadAll(folder_ / "again.txt"),
            items[1] + "\n" + items[2] + "\n" + items[3] + "\n" + items[4] + "\n");
  // The items behind it were fetched ahead at most, never run: nothing of theirs was saved.
  EXPECT_FALSE(fs::exists(folder_ / "3_Vantoq"));
  EXPECT_EQ(shop_.RequestCount("/w/item.htm?id=5"), 0);
  EXPECT_NE(run.err.find("3项未尝试"), std::string::npos) << run.err;
}

#ifndef _WIN32
// What a terminal shows: the program runs with stderr on a pseudo-terminal of its own; stdout
// goes to a file.
struct TerminalRun {
  int status = -1;
  std::string out;
  std::string screen;
};

// `words`: the program and its arguments.
TerminalRun RunOnTerminal(const fs::path& folder, std::vector<std::string> words) {
  const fs::path outPath = fs::path(MakeTempFolder("cli-out")) / "out";
  // Everything the child needs is made before the fork: after it, only exec may follow.
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const std::string out = outPath.string();
  const std::string where = folder.string();
  int terminal = -1;
  const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0 || ::chdir(where.c_str()) != 0) {
      ::_exit(126);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  TerminalRun run;
  if (pid < 0) {
    return run;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got > 0) {
      run.screen.append(buffer, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has closed its side
    }
  }
  ::close(terminal);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadAll(outPath);
  return run;
}
#endif

// On a terminal the count and progress show on one line written over in place; in a file
// they come as lines, as a log wants them.
TEST_F(CliTest, ProgressIsOneUpdatingLineOnATerminal) {
#ifdef _WIN32
  GTEST_SKIP() << "a pseudo-terminal is a Linux test tool";
#else
  const std::string solo = shop_.Url("/p/solo.png");
  const std::string item = shop_.Url("/c/item.htm?id=5");
  std::ofstream(folder_ / "list.txt", std::ios::binary) << solo << "\n" << item << "\n";
  const TerminalRun run = RunOnTerminal(folder_, {CliPath(), "--no-csv", "--input", "list.txt"});

  EXPECT_EQ(run.status, 0) << run.screen;
  EXPECT_EQ(run.out, solo + shop_.Url("/c/main.jpg") + "\r\n" + shop_.Url("/c/d.gif") + "\r\n" +
                         shop_.Url("/c/item.css") + "\r\n\r\n" + shop_.Url("/c/bg.png") + "\r\n");
  for (const std::string& shown :
       {std::string("\r[1/2] solo.png 新下载：1个文件"),
        std::string("\r[2/2] 5_Vantoq 新下载：3个文件"),
        std::string("汇总：共2项，完成2项，新下载4个文件，失败0个\r\n")}) {
    EXPECT_NE(run.screen.find(shown), std::string::npos) << shown << "\n" << run.screen;
  }
  EXPECT_EQ(run.screen.find("进度："), std::string::npos) << run.screen;
  // Every line the status line took is blanked before the summary starts.
  const std::size_t summary = run.screen.find("汇总：");
  ASSERT_NE(summary, std::string::npos);
  EXPECT_TRUE(run.screen.substr(0, summary).ends_with(" \r")) << run.screen;
  // Each change shows in place: no line end between the counts of one batch.
  EXPECT_EQ(run.screen.substr(0, summary).find('\n'), std::string::npos) << run.screen;

  // The same batch into a file: a line for each count and each progress value.
  const fs::path fresh = MakeTempFolder("cli-logged");
  fs::copy_file(folder_ / "list.txt", fresh / "list.txt");
  const CliRun logged = RunCli(fresh, {"--no-csv", "--input", "list.txt"});
  EXPECT_EQ(logged.status, 0) << logged.err;
  EXPECT_EQ(logged.out, run.out);
  for (const char* line : {"\n新下载：1个文件\n", "\n新下载：3个文件\n", "\n进度：100\n"}) {
    EXPECT_NE(logged.err.find(line), std::string::npos) << line << logged.err;
  }
  EXPECT_EQ(logged.err.find('\r'), std::string::npos) << logged.err;

  // A list from a pipe is read once: the line then counts without the size of the batch.
  const fs::path piped = MakeTempFolder("cli-piped");
  const TerminalRun pipe = RunOnTerminal(
      piped,
      {"/bin/sh", "-c", "printf '%s\\n' \"$1\" | exec \"$0\" --input /dev/stdin", CliPath(), solo});
  EXPECT_EQ(pipe.status, 0) << pipe.screen;
  EXPECT_EQ(pipe.out, solo);
  EXPECT_NE(pipe.screen.find("\r[1] solo.png 新下载：1个文件"), std::string::npos) << pipe.screen;
#endif
}

// A page too big for the memory left ends its own job, reported; the next address runs.
TEST_F(CliTest, RunningOutOfMemoryEndsOnlyThatJob) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a program under the address sanitizer cannot run within a memory limit";
#elif defined(_WIN32)
  GTEST_SKIP() << "the memory limit comes from the shell's ulimit, which Windows does not have";
#endif
  // The page is 122,880 KiB and the limit 300,000 KiB of address space, so two copies of the page
  // fit but a third does not.
  shop_.Serve("/big/item.htm?id=9", std::string(std::size_t{120} << 20, 'x'));
  const CliRun run = RunCli(
      folder_, {"--no-csv", shop_.Url("/big/item.htm?id=9"), shop_.Url("/p/solo.png")}, 300000);
  EXPECT_NE(run.status, -1) << "the program did not end by itself: " << run.err;
  EXPECT_NE(run.err.find("\n新下载：0个文件，失败：1个\n"), std::string::npos) << run.err;
  // The picture comes after the big page on the command line, so its presence shows that the run
  // went on.
  EXPECT_EQ(ReadAll(folder_ / "solo.png"), Pic("/p/solo.png"));
}

TEST_F(CliTest, FlagsUntickTheOptions) {
  // The "--" ends the options; what follows is taken as an address.
  const CliRun run = RunCli(folder_, {"--no-page-pictures", "--no-classify", "--keep-links", "--",
                                      shop_.Url("/c/item.htm?id=5")});
  EXPECT_EQ(run.status, 0) << run.err;
  // Only the style-sheet phase ran, straight into the save folder (the current directory).
  EXPECT_EQ(FileTree(folder_), (std::map<std::string, std::string>{{"bg.png", Pic("/c/bg.png")}}));
  EXPECT_EQ(run.out, shop_.Url("/c/item.css") + "\r\n\r\n" + shop_.Url("/c/bg.png") + "\r\n");
  // The description script must not even be requested when its phase is off, not just left
  // unsaved.
  EXPECT_EQ(shop_.RequestCount("/c/desc.js"), 0);
}

TEST_F(CliTest, NoVideoLeavesOutTheMainVideos) {
  const std::string video = std::string(
                                "\0\0\0\x18"
                                "ftypmp42",
                                12) +
                            "a short video";
  shop_.Serve("/c/v/1.mp4", video, 200, "video/mp4");
  shop_.Serve("/c/item.htm?id=5", TextReplace(Fixture("item.html"), "{{BASE}}", shop_.Base()) +
                                      "<script>var v={\"videoUrl\":\"" + shop_.Url("/c/v/1.mp4") +
                                      "\"};</script>");
  const fs::path videoPath = folder_ / PathFromUtf8("5_Vantoq/主图及属性图/主图视频.mp4");

  const CliRun without = RunCli(folder_, {"--no-csv", "--no-video", shop_.Url("/c/item.htm?id=5")});
  EXPECT_EQ(without.status, 0) << without.err;
  EXPECT_FALSE(fs::exists(videoPath));
  EXPECT_EQ(shop_.RequestCount("/c/v/1.mp4"), 0);

  const CliRun with = RunCli(folder_, {"--no-csv", shop_.Url("/c/item.htm?id=5")});
  EXPECT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(ReadAll(videoPath), video);
}

TEST_F(CliTest, SaveFolderKeepsItsSymbolicLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links to folders need administrator rights on Windows";
#endif
  fs::create_directories(folder_ / "real");
  fs::create_directory_symlink(folder_ / "real", folder_ / "via");
  const CliRun run =
      RunCli(folder_, {"--save-folder", "via", "--no-csv", shop_.Url("/c/item.htm?id=5")});
  EXPECT_EQ(run.status, 0) << run.err;
  // The copy is read through the real folder, but its links must name "via": the save folder has
  // to be made absolute without resolving the symbolic link.
  const std::string copy = ReadAll(folder_ / PathFromUtf8("real/5_Vantoq/宝贝描述/详情.html"));
  EXPECT_NE(copy.find(FileLink(Utf8Of(folder_)) + "/via/5_Vantoq/"), std::string::npos) << copy;
}

// Whatever a job could not save is named on stderr, one line each, and the exit status says
// that the run finished with failures.
TEST_F(CliTest, FailuresAreReportedOnStderrAndExitWithThree) {
  const std::string item = shop_.Url("/c/item.htm?id=5");
  const std::string dead = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort());
  const fs::path saveFolder = folder_ / PathFromUtf8("保存");
  const std::string folder = Utf8Of(saveFolder);
  const std::string pictures = folder + "/5_Vantoq/主图及属性图/";
  struct Case {
    const char* name;
    std::vector<std::string> addresses;
    std::string missing;  // a picture answered with 404 during the run
    bool readOnly;        // the save folder refuses new files
    int status;
    std::vector<std::string> lines;  // failure lines expected on stderr, in order
  };
  const std::vector<Case> cases = {
      {"all saved", {item}, "", false, 0, {}},
      {"a picture answered with 404",
       {item},
       "/c/main.jpg",
       false,
       3,
       {"未能保存：" + shop_.Url("/c/main.jpg") + " -> " + pictures + "1.jpg（HTTP 404）"}},
      {"an unreachable page",
       {dead + "/item.htm?id=6"},
       "",
       false,
       3,
       {"未能下载：" + dead + "/item.htm?id=6（网络错误）"}},
      {"a login page in place of the item",
       {shop_.Url("/c/login.htm?id=7")},
       "",
       false,
       3,
       {"未能下载：" + shop_.Url("/c/login.htm?id=7") +
        "（需要登录：请用 --cookies 导入浏览器导出的cookies.txt）"}},
      {"a page without an item",
       {shop_.Url("/c/shop.htm?id=8")},
       "",
       false,
       3,
       {"未能下载：" + shop_.Url("/c/shop.htm?id=8") + "（页面中没有宝贝）"}},
      {"a rejected address keeps its status", {"no-dot", item}, "/c/main.jpg", false, 1, {}},
      // Checked before anything is fetched: one message, and the batch stops there.
      {"a read-only save folder", {shop_.Url("/p/solo.png"), item}, "", true, 1, {}},
  };
  shop_.Serve("/c/login.htm?id=7", "<form id=\"login-form\"><input id=\"fm-login-id\"></form>");
  shop_.Serve("/c/shop.htm?id=8", "<html><body>shop</body></html>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(saveFolder);
    fs::create_directories(saveFolder);
    shop_.ClearRequests();
    if (!c.missing.empty()) {
      shop_.Remove(c.missing);
    }
    std::optional<ReadOnlyFolder> locked;
    if (c.readOnly) {
      locked.emplace(folder);
      if (!locked->ready()) {
        std::cout << "skipped: read-only folder: " << locked->why() << "\n";
        continue;
      }
    }
    std::vector<std::string> arguments = {"--save-folder", "保存", "--no-csv"};
    arguments.insert(arguments.end(), c.addresses.begin(), c.addresses.end());
    const CliRun run = RunCli(folder_, arguments);
    locked.reset();
    if (!c.missing.empty()) {
      shop_.ServePicture(c.missing);
    }

    EXPECT_EQ(run.status, c.status) << run.err;
    std::vector<std::string> lines;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) {
      if (line.rfind("未能", 0) == 0) {
        lines.push_back(line);
      }
    }
    if (c.readOnly) {
      EXPECT_TRUE(lines.empty()) << run.err;
      EXPECT_NE(run.err.find("保存位置不存在或不能写入：" + folder + "（U盘是否已拔出？）"),
                std::string::npos)
          << run.err;
      EXPECT_EQ(shop_.RequestCount("/p/solo.png"), 0);
      EXPECT_EQ(shop_.RequestCount("/c/main.jpg"), 0);
    } else if (c.status != 1) {
      EXPECT_EQ(lines, c.lines) << run.err;
    } else {
      EXPECT_EQ(lines.size(), 1u) << run.err;
    }
    if (!c.lines.empty() && c.status == 3) {
      EXPECT_NE(run.err.find("，失败："), std::string::npos) << run.err;
    }
  }
}

// Bytes that would drive a terminal (set its title, erase a line, move up a line), in a page's
// style-sheet address or in an address of the input file, never reach the terminal as such.
TEST_F(CliTest, ControlBytesNeverReachTheTerminal) {
  const std::string drive = "\x1b]0;owned\x07\x1b[2K\x1b[1A";
  const std::string shown = "\\x1b]0;owned\\x07\\x1b[2K\\x1b[1A";
  shop_.Serve("/c/item.htm?id=5",
              TextReplace(TextReplace(Fixture("item.html"), "</head>",
                                      "<link rel=\"stylesheet\" href=\"{{BASE}}/c/x" + drive +
                                          ".css\"></head>"),
                          "{{BASE}}", shop_.Base()));
  const std::string picture = shop_.Url("/p/a" + drive + ".png");
  std::ofstream(folder_ / "list.txt", std::ios::binary) << picture << "\n";
  const CliRun run =
      RunCli(folder_, {"--no-csv", shop_.Url("/c/item.htm?id=5"), "--input", "list.txt"});

  EXPECT_EQ(run.status, 3) << run.err;
  // The clean lines stay as they were; the hostile sheet is not listed at all.
  EXPECT_EQ(run.out, shop_.Url("/c/main.jpg") + "\r\n" + shop_.Url("/c/d.gif") + "\r\n" +
                         shop_.Url("/c/item.css") + "\r\n\r\n" + shop_.Url("/c/bg.png") + "\r\n" +
                         TextReplace(picture, drive, shown));
  EXPECT_NE(run.err.find("未能保存：" + TextReplace(picture, drive, shown) + " -> "),
            std::string::npos)
      << run.err;
  for (const std::string& output : {run.out, run.err}) {
    for (std::size_t at = 0; at < output.size(); ++at) {
      const auto byte = static_cast<unsigned char>(output[at]);
      const bool lineEnd = byte == '\n' || (byte == '\r' && output.substr(at, 2) == "\r\n");
      EXPECT_FALSE((byte < 0x20 || byte == 0x7F) && !lineEnd)
          << "control byte " << int{byte} << " at " << at << " of " << output;
    }
  }
}

TEST_F(CliTest, HelpDocumentsTheExitStatusForFailures) {
  const CliRun run = RunCli(folder_, {"--help"});
  EXPECT_NE(run.out.find("需要登录"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("需要验证"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("页面中没有宝贝"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("3 when no address was rejected but a job finished with failures"),
            std::string::npos)
      << run.out;
}

// A cookies file in the Netscape format gives only its cookies for the marketplaces, and says
// how many others it left out; a page at another host (here the loopback server) gets none of
// them. Their values are never printed.
TEST(CliCookiesTest, OnlyMarketplaceCookiesAreTakenAndNoneIsShown) {
  LoopbackServer server;
  std::mutex mutex;
  std::vector<std::string> cookieHeaders;
  server.server().Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex);
    cookieHeaders.push_back(request.get_header_value("Cookie"));
    // An item page for the job: it names a picture, one that no phase fetches.
    response.set_content("<html><img src=\"//127.0.0.1/p.png\"></html>", "text/html; charset=GBK");
  });
  server.Start();
  const fs::path folder = MakeTempFolder("cli-cookies");
  std::ofstream(folder / "cookies.txt", std::ios::binary)
      << "# Netscape HTTP Cookie File\r\n\r\n"
      << ".taobao.com\tTRUE\t/\tFALSE\t0\tsid\tsecret42\r\n"
      << "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\ttk\thidden7\n"
      << "other.test\tTRUE\t/\tFALSE\t0\tx\tnot-for-here\n"
      << "broken line without tabs\n";
  const CliRun run = RunCli(folder, {"--cookies", "cookies.txt", server.Url("/item.htm?id=1")});
  EXPECT_EQ(run.status, 0) << run.err;
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(cookieHeaders.empty());
    for (const std::string& header : cookieHeaders) {
      EXPECT_EQ(header, "");
    }
  }
  EXPECT_NE(run.err.find("1 cookies from cookies.txt, 2 for other sites left out"),
            std::string::npos)
      << run.err;
  for (const std::string& output : {run.out, run.err}) {
    for (const char* value : {"secret42", "hidden7", "not-for-here"}) {
      EXPECT_EQ(output.find(value), std::string::npos) << value;
    }
  }
}

// With every host routed through the proxy variables to listeners on 127.0.0.1: the item page
// at a marketplace host is asked for over https (a tunnel to port 443), never over plain http.
TEST(CliCookiesTest, MarketplacePagesAreFetchedOverHttps) {
  RawListener plain("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
  RawListener secure("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  const EnvironmentChange httpProxy("http_proxy",
                                    ("http://127.0.0.1:" + std::to_string(plain.port())).c_str());
  const EnvironmentChange httpsProxy("https_proxy",
                                     ("http://127.0.0.1:" + std::to_string(secure.port())).c_str());
  const fs::path folder = MakeTempFolder("cli-cookies");
  std::ofstream(folder / "cookies.txt", std::ios::binary)
      << ".taobao.com\tTRUE\t/\tFALSE\t0\tsid\tsecret42\n";
  const CliRun run =
      RunCli(folder, {"--cookies", "cookies.txt", "http://item.taobao.com/item.htm?id=1"});
  EXPECT_EQ(run.status, 3) << run.err;
  const std::vector<std::string> tunnels = secure.requests();
  ASSERT_FALSE(tunnels.empty());
  for (const std::string& tunnel : tunnels) {
    EXPECT_EQ(tunnel.rfind("CONNECT item.taobao.com:443 HTTP/1.1\r\n", 0), 0u) << tunnel;
    EXPECT_EQ(tunnel.find("secret42"), std::string::npos);
  }
  for (const std::string& request : plain.requests()) {
    EXPECT_EQ(request.find("item.taobao.com"), std::string::npos) << request;
  }
}

// A file whose cookies for the marketplaces have all expired stops the run before any fetch,
// with exit status 1; a file over 10 MB, or one without a cookie for the marketplaces, is a
// usage error. What is no regular file (a device that never ends) is read only as far as it
// takes to tell that it is too large.
TEST(CliCookiesTest, ExpiredOversizeOrForeignCookiesFileStopsBeforeAnyFetch) {
  LoopbackServer server;
  std::atomic<int> requests{0};
  server.server().Get(".*", [&](const httplib::Request&, httplib::Response& response) {
    ++requests;
    response.set_content("<html></html>", "text/html; charset=GBK");
  });
  server.Start();
  const fs::path folder = MakeTempFolder("cli-cookies");
  std::ofstream(folder / "expired.txt", std::ios::binary)
      << ".taobao.com\tTRUE\t/\tFALSE\t1600000000\tsid\tstale-value-9\n"
      << ".other.test\tTRUE\t/\tFALSE\t0\tx\tlive-elsewhere\n";
  std::ofstream(folder / "foreign.txt", std::ios::binary)
      << ".other.test\tTRUE\t/\tFALSE\t0\tx\tlive-elsewhere\n";
  std::ofstream(folder / "big.txt", std::ios::binary) << "x";
  fs::resize_file(folder / "big.txt", 10 * 1024 * 1024 + 1);
  const struct {
    const char* file;
    int status;
    const char* message;
  } cases[] = {
      {"expired.txt", 1,
       "every cookie for the marketplaces in the cookies file expired.txt has expired"},
      {"foreign.txt", 2, "the cookies file foreign.txt holds no cookie for the marketplaces"},
      {"big.txt", 2, "the cookies file big.txt is larger than 10 MB"},
      {"/dev/zero", 2, "the cookies file /dev/zero is larger than 10 MB"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(folder, {"--cookies", c.file, server.Url("/item.htm?id=1")});
    EXPECT_EQ(run.status, c.status) << c.file;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("stale-value-9"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("live-elsewhere"), std::string::npos) << run.err;
  }
  EXPECT_EQ(requests, 0);
  EXPECT_EQ(FileTree(folder).size(), 3u);  // nothing written beside the three files
}

TEST(CliCookiesTest, MissingUnreadableOrEmptyCookiesFileIsAUsageError) {
  const fs::path folder = MakeTempFolder("cli-cookies");
  std::ofstream(folder / "empty.txt", std::ios::binary) << "# Netscape HTTP Cookie File\n";
  // The three rows are a file that does not exist, a folder in place of a file, and a file with
  // nothing but its comment line.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"missing.txt", "cannot read the cookies file missing.txt"},
      {".", "cannot read the cookies file ."},
      {"empty.txt", "the cookies file empty.txt holds no cookie"},
  };
  for (const auto& [file, message] : cases) {
    const CliRun run = RunCli(folder, {"--cookies", file, "http://127.0.0.1:1/item.htm?id=1"});
    EXPECT_EQ(run.status, 2) << file;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    // The one entry is empty.txt, written above.
    EXPECT_EQ(FileTree(folder).size(), 1u) << file;  // nothing written
  }
}

// A picture server whose answer to /big.jpg can stop half-way and hold the connection open,
// as a stalled marketplace does, until it is let go.
class StallingPictureServer {
 public:
  explicit StallingPictureServer(std::string body) : body_(std::move(body)) {
    server_.server().Get("/big.jpg", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!stall_) {
        res.set_content(body_, "image/jpeg");
        return;
      }
      lock.unlock();
      res.set_content_provider(
          body_.size(), "image/jpeg",
          [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset == 0) {
              sink.write(body_.data(), body_.size() / 2);
            }
            std::unique_lock<std::mutex> held(mutex_);
            stalled_ = true;
            changed_.notify_all();
            changed_.wait_for(held, std::chrono::seconds(60), [this] { return !stall_; });
            return false;  // the connection breaks off with half of the body sent
          });
    });
    server_.Start();
  }
  ~StallingPictureServer() {
    Stall(false);
    server_.Stop();
  }

  std::string Url() const { return server_.Url("/big.jpg"); }
  void Stall(bool stall) {
    const std::lock_guard<std::mutex> lock(mutex_);
    stall_ = stall;
    stalled_ = false;
    changed_.notify_all();
  }
  // Waits until half of the body has gone out and the answer stalls.
  bool WaitForStall() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return stalled_; });
  }

 private:
  std::string body_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stall_ = false;
  bool stalled_ = false;
  LoopbackServer server_;
};

// A file tree with each date-time text of the CSV written as {{TIME}}.
std::map<std::string, std::string> TreeWithoutTimes(const fs::path& root) {
  static const std::regex kDateTime(R"(\d{4}-\d{1,2}-\d{1,2} \d{1,2}:\d{1,2}:\d{1,2})");
  std::map<std::string, std::string> tree = FileTree(root);
  for (auto& [name, bytes] : tree) {
    if (name.ends_with(".csv")) {
      bytes = std::regex_replace(bytes, kDateTime, "{{TIME}}");
    }
  }
  return tree;
}

// A harvest that is ended part-way leaves no short file under a real name, and the next run
// of the same address completes the tree so that it is byte for byte the tree of a run that
// was never ended.
class EndedRunTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    // The fixture's item with a large main picture from the stalling server in front.
    const std::string page = TextReplace(Fixture("item.html"), "{{BASE}}", shop_.Base());
    shop_.Serve(
        "/c/item.htm?id=8",
        TextReplace(page, "<img src=", "<img src=\"" + big_.Url() + "_60x60.jpg\">\n<img src="));
  }

  std::vector<std::string> Arguments(const std::string& saveFolder) const {
    return {"--save-folder", saveFolder, shop_.Url("/c/item.htm?id=8")};
  }

  static std::string BigPicture() {
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<char>(i * 131 + i / 251);
    }
    return bytes;
  }

  StallingPictureServer big_{BigPicture()};
};

TEST_F(EndedRunTest, ReRunAfterTheProcessWasEndedGivesTheWholeTree) {
  // The local copy and the CSV name the save folder: every run writes into the same one.
  const fs::path save = folder_ / "save";
  fs::create_directories(save);
  const CliRun whole = RunCli(folder_, Arguments("save"));
  ASSERT_EQ(whole.status, 0) << whole.err;
  const std::map<std::string, std::string> expected = TreeWithoutTimes(save);
  ASSERT_EQ(expected.at("8_Vantoq/主图及属性图/1.jpg"), BigPicture());
  ASSERT_TRUE(expected.contains("8_Vantoq/8_Vantoqcsv.csv"));

  enum class End { KilledMidTransfer, FileSizeLimitMidWrite };
  struct Case {
    const char* name;
    End end;
  };
  const std::vector<Case> cases = {
      {"killed while the picture arrives", End::KilledMidTransfer},
      {"ended by the file-size limit while the picture is written", End::FileSizeLimitMidWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(save);
    fs::create_directories(save);
    const fs::path outPath = fs::path(MakeTempFolder("cli-out")) / "out";
    if (c.end == End::KilledMidTransfer) {
      big_.Stall(true);
      StartedProgram run(PathFromUtf8(CliPath()), Arguments("save"), folder_, outPath,
                         outPath.parent_path() / "err");
      ASSERT_TRUE(run.started());
      ASSERT_TRUE(big_.WaitForStall());
      run.End();
      EXPECT_EQ(run.Wait(), -1);
      big_.Stall(false);
    } else {
#ifdef _WIN32
      continue;  // the file-size limit comes from the shell's ulimit, which Windows does not have
#endif
      // The system ends the program with SIGXFSZ as its write goes past 100 KiB (dash counts
      // in blocks of 512 bytes): the large picture is cut off part-way, the other files fit.
      std::vector<std::string> words = {"-c", "ulimit -c 0 && ulimit -f 200 && exec \"$0\" \"$@\"",
                                        CliPath()};
      const std::vector<std::string> arguments = Arguments("save");
      words.insert(words.end(), arguments.begin(), arguments.end());
      EXPECT_EQ(RunProgram("/bin/sh", words, folder_, outPath, outPath.parent_path() / "err"), -1);
    }
    // What the ended run left under a real name is whole.
    for (const auto& [name, bytes] : TreeWithoutTimes(save)) {
      const std::string last = name.substr(name.find_last_of('/', name.size() - 2) + 1);
      if (!last.starts_with(".")) {
        ASSERT_TRUE(expected.contains(name)) << name;
        EXPECT_EQ(bytes, expected.at(name)) << name;
      }
    }
    const CliRun again = RunCli(folder_, Arguments("save"));
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(TreeWithoutTimes(save), expected);
  }
}

}  // namespace
}  // namespace kelvrane::test

namespace kelvrane::test {
namespace {

// Ctrl-C in the middle of an item: that item ends, no other starts, the summary and the
// --failed file name what was not done, and the status says the batch was stopped. A second
// Ctrl-C ends the program at once.
TEST_F(EndedRunTest, CtrlCStartsNoNewItem) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no way to send Ctrl-C to one program";
#else
  const std::string item = shop_.Url("/c/item.htm?id=8");
  const std::string solo = shop_.Url("/p/solo.png");
  struct Case {
    const char* name;
    int signals;
  };
  for (const Case& c : {Case{"one Ctrl-C", 1}, Case{"two Ctrl-C", 2}}) {
    SCOPED_TRACE(c.name);
    const fs::path folder = MakeTempFolder("cli-interrupt");
    std::ofstream(folder / "list.txt", std::ios::binary) << item << "\n# 注释\n"
                                                         << solo << "\n宝贝\n";
    shop_.ClearRequests();
    big_.Stall(true);
    const fs::path outPath = fs::path(MakeTempFolder("cli-out")) / "out";
    const fs::path errPath = outPath.parent_path() / "err";
    StartedProgram run(PathFromUtf8(CliPath()), {"--input", "list.txt", "--failed", "again.txt"},
                       folder, outPath, errPath);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(big_.WaitForStall());
    run.Interrupt();
    if (c.signals == 2) {
      // The first signal has to be taken before the second comes, or the two are one.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      run.Interrupt();
      EXPECT_EQ(run.Wait(), -1);
      big_.Stall(false);
      EXPECT_FALSE(fs::exists(folder / "again.txt"));
      continue;
    }
    big_.Stall(false);
    EXPECT_EQ(run.Wait(), 130);
    const std::string err = ReadAll(errPath);
    // The item in progress ended as an item does, with the picture that broke off reported.
    EXPECT_NE(err.find("未能保存：" + big_.Url() + " -> "), std::string::npos) << err;
    EXPECT_TRUE(
        err.ends_with("汇总：共3项，完成1项，新下载3个文件，失败1个\n已中断：还有2项未下载，从" +
                      solo + "（地址文件 list.txt 第3行）起\n有失败的网址：\n" + item + "\n"))
        << err;
    const std::vector<std::string> requests = shop_.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/p/solo.png"), 0);
    EXPECT_EQ(ReadAll(folder / "again.txt"), item + "\n" + solo + "\n");
  }
#endif
}

// Ctrl-C while the list comes from a pipe that sends nothing more: the read that waits gives way
// at once, no line is read after it, and the --failed file keeps the address read so far and
// notes where the list goes on.
TEST_F(EndedRunTest, CtrlCEndsAReadThatWaitsOnAPipe) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no way to send Ctrl-C to one program";
#else
  const fs::path folder = MakeTempFolder("cli-pipe");
  ASSERT_EQ(::mkfifo((folder / "list.fifo").c_str(), 0600), 0);
  // Held open for writing, so that the list never ends; one address and nothing more.
  const int writer = ::open((folder / "list.fifo").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string item = shop_.Url("/c/item.htm?id=8");
  const std::string line = item + "\n";
  ASSERT_EQ(::write(writer, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  const fs::path outPath = fs::path(MakeTempFolder("cli-out")) / "out";
  const fs::path errPath = outPath.parent_path() / "err";
  StartedProgram run(PathFromUtf8(CliPath()), {"--input", "list.fifo", "--failed", "again.txt"},
                     folder, outPath, errPath);
  ASSERT_TRUE(run.started());
  // The batch reads ahead of the first item and waits for the second line.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  run.Interrupt();
  std::atomic<bool> ended{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 300 && !ended; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!ended) {
      run.End();  // the read never gave way
    }
  });
  const int status = run.Wait();
  ended = true;
  watchdog.join();
  ::close(writer);
  EXPECT_EQ(status, 130) << ReadAll(errPath);
  EXPECT_EQ(ReadAll(folder / "again.txt"),
            item + "\n# 中断时未读完：地址文件 list.fifo 第2行起的网址未读，也未下载\n");
  EXPECT_NE(ReadAll(errPath).find("未读：地址文件 list.fifo 第2行起\n"), std::string::npos)
      << ReadAll(errPath);
#endif
}

// --failed replaces a regular file only, whole: a link there is refused and its target stays as
// it was, and no fixed name beside it is written through.
TEST_F(CliTest, TheFailedListIsNeverWrittenThroughALink) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links need administrator rights on Windows";
#else
  std::ofstream(folder_ / "victim.txt", std::ios::binary) << "victim";
  fs::create_symlink(folder_ / "victim.txt", folder_ / "linked.txt");
  fs::create_symlink(folder_ / "victim.txt", folder_ / "again.txt.unfinished");
  const std::string item = shop_.Url("/c/item.htm?id=5");
  const CliRun linked = RunCli(folder_, {"--failed", "linked.txt", item});
  EXPECT_EQ(linked.status, 1) << linked.err;
  EXPECT_NE(linked.err.find("无法写入 linked.txt：路径中有链接"), std::string::npos) << linked.err;
  const CliRun beside = RunCli(folder_, {"--failed", "again.txt", item});
  EXPECT_EQ(beside.status, 0) << beside.err;
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder_ / "again.txt")));
  EXPECT_EQ(ReadAll(folder_ / "victim.txt"), "victim");
  EXPECT_TRUE(fs::is_symlink(folder_ / "linked.txt"));
#endif
}

}  // namespace
}  // namespace kelvrane::test
