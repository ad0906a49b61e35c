// kelvrane-cli run as a program against the mock marketplace: exit status, stdout, stderr
// and the files it leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/text.h"
#include "support/file_faults.h"
#include "support/loopback_server.h"
#include "support/mock_marketplace.h"
#include "support/system.h"
#include "support/test_environment.h"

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
  // The folder really exists, so its case cannot pass merely because the folder is missing.
  fs::create_directories(folder_ / PathFromUtf8("emoji-\xF0\x9F\x98\x80"));
  // Covers no address at all, an unknown option, an option without its value, an input that is
  // missing or is a folder, and a save folder that is unfit, missing or empty.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--save-folder", "emoji-\xF0\x9F\x98\x80", shop_.Url("/c/item.htm?id=5")},
      {"--bogus", shop_.Url("/c/item.htm?id=5")},
      {shop_.Url("/c/item.htm?id=5"), "--save-folder"},
      {"--input", Utf8Of(folder_ / "missing.txt")},
      {"--input", Utf8Of(folder_)},
      {"--save-folder", Utf8Of(folder_ / "not-there"), shop_.Url("/c/item.htm?id=5")},
      {"--save-folder", "", shop_.Url("/c/item.htm?id=5")},
  };
  for (const auto& arguments : cases) {
    const CliRun run = RunCli(folder_, arguments);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Usage: kelvrane-cli"), std::string::npos) << run.err;
  }
  EXPECT_TRUE(shop_.Requests().empty());
  EXPECT_TRUE(fs::is_empty(folder_ / PathFromUtf8("emoji-\xF0\x9F\x98\x80")));
  // The one entry is the folder made above, so none of the runs left a file behind.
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

  // The rejected "no-dot" sets the status to 1, yet the other two addresses are still worked
  // through.
  EXPECT_EQ(run.status, 1) << run.err;
  // stdout: the log and the style-sheet list exactly as they were appended.
  EXPECT_EQ(run.out, shop_.Url("/c/main.jpg") + "\r\n" + shop_.Url("/c/d.gif") + "\r\n" +
                         shop_.Url("/c/item.css") + "\r\n\r\n" + shop_.Url("/c/bg.png") + "\r\n" +
                         shop_.Url("/p/solo.png"));
  EXPECT_NE(run.err.find("\n宝贝链接还未输入！\n"), std::string::npos) << run.err;
  // One file is solo.png, three are the pictures of the item. The saved description page is not
  // counted, though it is in the tree below.
  for (const char* label : {"\n新下载：1个文件\n", "\n新下载：3个文件\n"}) {
    EXPECT_NE(run.err.find(label), std::string::npos) << label;
  }

  // The save folder is taken from the current directory; local links name it absolutely.
  const fs::path save = folder_ / PathFromUtf8("保存");
  // The link holds the folder names as percent-encoded UTF-8, while the page around it is saved in
  // GBK.
  const std::string link = FileLink(Utf8Of(folder_)) +
                           "/%E4%BF%9D%E5%AD%98/5_Vantoq/%E5%AE%9D%E8%B4%9D%E6%8F%8F%E8%BF%B0/";
  const std::map<std::string, std::string> expected = {
      {"5_Vantoq/", ""},
      {"5_Vantoq/主图及属性图/", ""},
      {"5_Vantoq/主图及属性图/1.jpg", Pic("/c/main.jpg")},
      {"5_Vantoq/宝贝描述/", ""},
      {"5_Vantoq/宝贝描述/A0.gif", Pic("/c/d.gif")},
      {"5_Vantoq/宝贝描述/详情.html", Utf8ToGbk("<p>描述<img src=\"" + link + "A0.gif\"></p>")},
      {"5_Vantoq/其他图片/", ""},
      {"5_Vantoq/其他图片/1.png", Pic("/c/bg.png")},
      {"solo.png", Pic("/p/solo.png")},
  };
  // Comparing the whole tree also catches extra files, such as a CSV file that --no-csv should
  // have prevented.
  EXPECT_EQ(FileTree(save), expected);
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
  // Nothing listens on this port, so the connection fails and no HTTP status comes back.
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
  // The unreachable page is expected twice, so equal failure lines must not be merged. In the row
  // with "no-dot" the status is 1 although a picture fails as well: a rejected address outranks
  // the 3 for failures.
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
       {"未能下载：" + dead + "/item.htm?id=6（网络错误）",
        "未能下载：" + dead + "/item.htm?id=6（网络错误）"}},
      {"a rejected address keeps its status", {"no-dot", item}, "/c/main.jpg", false, 1, {}},
      {"a read-only save folder",
       {shop_.Url("/p/solo.png")},
       "",
       true,
       3,
       {"未能保存：" + shop_.Url("/p/solo.png") + " -> " + folder + "/solo.png（没有写入权限）"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files left by an earlier case could hide a failed save, so each case starts with an empty
    // folder.
    fs::remove_all(saveFolder);
    fs::create_directories(saveFolder);
    if (!c.missing.empty())
      shop_.Remove(c.missing);
    std::optional<ReadOnlyFolder> locked;
    if (c.readOnly) {
      locked.emplace(folder);
      // Where the folder cannot be made read-only the case is passed over, not failed. The
      // continue also skips the step that puts a missing picture back, so a row should not set
      // both readOnly and missing.
      if (!locked->ready()) {
        std::cout << "skipped: read-only folder: " << locked->why() << "\n";
        continue;
      }
    }
    std::vector<std::string> arguments = {"--save-folder", "保存", "--no-csv"};
    arguments.insert(arguments.end(), c.addresses.begin(), c.addresses.end());
    const CliRun run = RunCli(folder_, arguments);
    // The lock has to go before the next case, which deletes and recreates this folder.
    locked.reset();
    // The shop is shared by all the cases, so the picture is put back for the next one.
    if (!c.missing.empty())
      shop_.ServePicture(c.missing);

    EXPECT_EQ(run.status, c.status) << run.err;
    std::vector<std::string> lines;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) {
      // Both kinds of failure line, for saving and for downloading, begin with these two
      // characters; the rest of stderr is ignored.
      if (line.rfind("未能", 0) == 0)
        lines.push_back(line);
    }
    // For the rejected address only the number of lines is checked: one, for the missing picture.
    if (c.status != 1) {
      EXPECT_EQ(lines, c.lines) << run.err;
    } else {
      EXPECT_EQ(lines.size(), 1u) << run.err;
    }
    if (!c.lines.empty() && c.status == 3) {
      EXPECT_NE(run.err.find("，失败："), std::string::npos) << run.err;
    }
  }
}

TEST_F(CliTest, HelpDocumentsTheExitStatusForFailures) {
  const CliRun run = RunCli(folder_, {"--help"});
  EXPECT_NE(run.out.find("3 when no address was rejected but a job finished with failures"),
            std::string::npos)
      << run.out;
}

// A cookies file in the Netscape format reaches every request; its values are never printed.
TEST(CliCookiesTest, CookiesFileIsSentAndNeverShown) {
  LoopbackServer server;
  std::mutex mutex;
  std::vector<std::string> cookieHeaders;
  // The pattern matches any path, so the header of every GET request is recorded, whatever the
  // program asks for.
  server.server().Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
    // The handler runs on the server's threads, so the list is used under the mutex here and in
    // the checks below.
    std::lock_guard lock(mutex);
    cookieHeaders.push_back(request.get_header_value("Cookie"));
    response.set_content("<html></html>", "text/html; charset=GBK");
  });
  server.Start();
  const fs::path folder = MakeTempFolder("cli-cookies");
  // Mixes both line endings with a comment, an empty line and a broken line. The #HttpOnly_ line
  // looks like a comment but holds a cookie, and the other.test cookie belongs to a host that is
  // not asked.
  std::ofstream(folder / "cookies.txt", std::ios::binary)
      << "# Netscape HTTP Cookie File\r\n\r\n"
      << "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tsecret42\r\n"
      << "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\ttk\thidden7\n"
      << "other.test\tTRUE\t/\tFALSE\t0\tx\tnot-for-here\n"
      << "broken line without tabs\n";
  const CliRun run = RunCli(folder, {"--cookies", "cookies.txt", server.Url("/item.htm?id=1")});
  EXPECT_EQ(run.status, 0) << run.err;
  {
    std::lock_guard lock(mutex);
    // Without this an empty list would pass the loop below unnoticed.
    ASSERT_FALSE(cookieHeaders.empty());
    for (const std::string& header : cookieHeaders) {
      EXPECT_NE(header.find("sid=secret42"), std::string::npos) << header;
      EXPECT_NE(header.find("tk=hidden7"), std::string::npos) << header;
      EXPECT_EQ(header.find("not-for-here"), std::string::npos) << header;
    }
  }
  // The three are sid, tk and x: the cookie for the other host counts as read though it is not
  // sent, and the broken line is left out without an error.
  EXPECT_NE(run.err.find("3 cookies"), std::string::npos) << run.err;
  for (const std::string& output : {run.out, run.err}) {
    EXPECT_EQ(output.find("secret42"), std::string::npos);
    EXPECT_EQ(output.find("hidden7"), std::string::npos);
  }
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

}  // namespace
}  // namespace kelvrane::test
