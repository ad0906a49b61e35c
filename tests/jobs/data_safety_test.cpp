// A harvest job in a save folder that others can write to: links planted below the save folder
// never make the job write, read or enter anything outside it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "base/unfinished_files.h"
#include "job_test_support.h"
#include "jobs/file_names.h"
#include "jobs/harvest_context.h"
#include "jobs/harvest_steps.h"
#include "jobs/job_folder.h"
#include "jobs/package/package_pictures.h"
#include "support/file_faults.h"
#include "support/loopback_server.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// The names in a file tree, without the contents that would flood a failure message.
std::vector<std::string> Names(const Tree& tree) {
  std::vector<std::string> names;
  for (const auto& entry : tree) {
    names.push_back(entry.first);
  }
  return names;
}

class DataSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need administrator rights on Windows, and the C++ library "
                    "there makes none";
#endif
    root_ = fs::path(MakeTempFolder("safety"));
    fs::create_directories(root_ / "real");
    // The save folder that the user chose is itself a link; that is theirs to choose.
    save_ = root_ / PathFromUtf8("保存");
    fs::create_directory_symlink(root_ / "real", save_);
    fs::create_directories(root_ / "outside");
    std::ofstream(root_ / "outside" / "victim.txt", std::ios::binary) << "victim";
    state_.SetText(TextControl::编辑框2, Utf8ToGbk(save_.string()));

    shop_.Serve("/item.htm?id=123&ns=1", Page("taobao_item.html"));
    shop_.Serve("/desc/tb.js", Page("taobao_desc.js"));
    shop_.Serve("/css/item.css", Page("item.css"), 200, "text/css");
    for (const char* picture : {"/img/main1.jpg", "/img/main2.jpg", "/img/bg.jpg", "/d/a.jpg",
                                "/d/b.gif", "/d/c.png", "/s/x1.png", "/s/x2.jpg", "/s/x3.gif"}) {
      shop_.ServePicture(picture);
    }
  }

  std::string Page(const std::string& fixture) const {
    return FillTemplate(Fixture(fixture), shop_.Base());
  }

  void RunTaobao() {
    state_.SetText(TextControl::编辑框4, Utf8ToGbk(shop_.Url("/item.htm?id=123&ns=1")));
    RunHarvestJob(state_, settings_);
  }

  fs::path root_;
  fs::path save_;
  MockMarketplace shop_;
  JobSettings settings_ = QuickSettings();
  WindowState state_;
};

TEST_F(DataSafetyTest, NothingIsWrittenOrReadThroughALinkBelowTheSaveFolder) {
  enum class Link { ToOutsideFolder, ToVictim, Dangling };
  struct Case {
    const char* name;
    std::string at;  // below the save folder
    Link link;
    std::vector<std::string> saved;  // still written below the save folder
    std::vector<std::string> lost;   // not written: their place is taken by the link
  };
  const std::string job = "123_Vantoq/";
  const std::string description = job + "宝贝描述/";
  const std::vector<Case> cases = {
      {"job folder", "123_Vantoq", Link::ToOutsideFolder, {}, {job + "主图及属性图/1.jpg"}},
      {"main picture folder",
       job + "主图及属性图",
       Link::ToOutsideFolder,
       {description + "A0.jpg", description + "详情.html", job + "其他图片/1.png"},
       {}},
      {"description folder",
       job + "宝贝描述",
       Link::ToOutsideFolder,
       {job + "主图及属性图/1.jpg", job + "其他图片/1.png", job + "123_Vantoqcsv.csv"},
       {}},
      {"style-sheet picture folder",
       job + "其他图片",
       Link::ToOutsideFolder,
       {job + "主图及属性图/1.jpg"},
       {}},
      {"package folder",
       job + "123_Vantoqcsv",
       Link::ToOutsideFolder,
       {job + "123_Vantoqcsv.csv"},
       {}},
      {"description copy, dangling",
       description + "详情.html",
       Link::Dangling,
       {description + "A0.jpg"},
       {}},
      {"description copy, to a file", description + "详情.html", Link::ToVictim, {}, {}},
      {"CSV file", job + "123_Vantoqcsv.csv", Link::ToVictim, {description + "详情.html"}, {}},
      {"picture", job + "主图及属性图/2.jpg", Link::Dangling, {job + "主图及属性图/1.jpg"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "real");
    fs::create_directories(root_ / "real");
    const fs::path planted = root_ / "real" / c.at;
    fs::create_directories(planted.parent_path());
    switch (c.link) {
      case Link::ToOutsideFolder:
        fs::create_directory_symlink(root_ / "outside", planted);
        break;
      case Link::ToVictim:
        fs::create_symlink(root_ / "outside" / "victim.txt", planted);
        break;
      case Link::Dangling:
        fs::create_symlink(root_ / "outside" / "planted.txt", planted);
        break;
    }

    RunTaobao();

    EXPECT_EQ(Names(FileTree(root_ / "outside")), std::vector<std::string>{"victim.txt"});
    EXPECT_EQ(ReadFileBytes(root_ / "outside" / "victim.txt"), "victim");
    EXPECT_TRUE(fs::is_symlink(planted));
    for (const std::string& file : c.saved) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root_ / "real" / file))) << file;
    }
    for (const std::string& file : c.lost) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "real" / file))) << file;
    }
    // The description copy never takes in what a link points at.
    EXPECT_EQ(GbkToUtf8(state_.GetText(TextControl::编辑框5)).find("victim"), std::string::npos);
  }
}

// Names that the file system cannot take are made fit; every name it takes today stays.
TEST(FileNameFitTest, LongNamesAreShortenedAndControlCharactersReplaced) {
  const std::string longStem(300, 'a');
  const std::string chinese = [] {
    std::string text;
    for (int i = 0; i < 100; ++i) {
      text += "图";  // 3 bytes in UTF-8, 2 in GBK
    }
    return text;
  }();
  struct Case {
    const char* name;
    std::string given;     // UTF-8
    std::string expected;  // UTF-8
  };
  const std::vector<Case> cases = {
      {"short name unchanged", "a.jpg?v=2", "a.jpg?v=2"},
      {"255 bytes unchanged", std::string(251, 'b') + ".jpg", std::string(251, 'b') + ".jpg"},
      {"256 bytes cut before the extension", std::string(252, 'b') + ".jpg",
       std::string(251, 'b') + ".jpg"},
      {"long stem keeps its extension", longStem + ".png", std::string(251, 'a') + ".png"},
      {"long tail after the last dot is no extension", "x." + longStem,
       "x." + longStem.substr(0, 253)},
      {"cut on a character boundary", chinese + ".jpg", chinese.substr(0, 83 * 3) + ".jpg"},
      {"control characters",
       "a\x01"
       "b\tc\x7F.jpg",
       "a_b_c_.jpg"},
      {"Chinese name unchanged", "主图.jpg", "主图.jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Text fit = FitFileName(Utf8ToGbk(c.given));
    EXPECT_EQ(GbkToUtf8(fit), c.expected);
    EXPECT_LE(GbkToUtf8(fit).size(), kMaxFileNameBytes);
  }
}

TEST(FileNameFitTest, JobFolderAndPackageNamesFitTogether) {
  const Moment now{};
  const Text folder = JobFolderName("http://h/item.htm?id=" + std::string(300, '7'), now);
  EXPECT_EQ(folder, "\\" + std::string(248, '7') + "_Vantoq");
  // The CSV file's name made from it is cut again to fit, keeping its extension.
  const Text csv = PackageFileName(folder, "csv.csv");
  EXPECT_EQ(csv.size(), 1 + kMaxFileNameBytes);
  EXPECT_EQ(csv.substr(csv.size() - 7), "_Va.csv");
  EXPECT_EQ(JobFolderName("http://h/item.htm?id=1\x02&x", now), "\\1__Vantoq");
  EXPECT_EQ(PackageFileName("\\123_Vantoq", "csv"), "\\123_Vantoqcsv");
  EXPECT_EQ(PackageFileName("", "csv.csv"), "csv.csv");
}

#ifndef _WIN32
// While it lives, an existing file cannot be read by this thread: its permissions allow writes
// only, and when the tests run as root, the thread gives up the capabilities that let root
// read it all the same. Both are put back as they were.
class UnreadableFile {
 public:
  explicit UnreadableFile(fs::path path) : path_(std::move(path)) {
    before_ = fs::status(path_).permissions();
    fs::permissions(path_, fs::perms::owner_write);
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &header_, kept_) != 0) {
      return;
    }
    __user_cap_data_struct dropped[2] = {kept_[0], kept_[1]};
    for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
      dropped[capability / 32].effective &= ~(1u << (capability % 32));
    }
    dropped_ = ::syscall(SYS_capset, &header_, dropped) == 0;
  }
  ~UnreadableFile() {
    if (dropped_) {
      ::syscall(SYS_capset, &header_, kept_);
    }
    fs::permissions(path_, before_);
  }
  UnreadableFile(const UnreadableFile&) = delete;
  UnreadableFile& operator=(const UnreadableFile&) = delete;

  // Whether a read of the file now fails.
  bool ready() const { return !std::ifstream(path_, std::ios::binary).is_open(); }

 private:
  fs::path path_;
  fs::perms before_;
  __user_cap_header_struct header_{};
  __user_cap_data_struct kept_[2]{};
  bool dropped_ = false;
};
#endif

// A job that cannot save everything counts only what it wrote, shows its failures after the
// counter text and reports each one with a reason.
class JobFailureTest : public DataSafetyTest {
 protected:
  // An item page naming `count` main pictures /m/1.jpg … of `bytes` bytes each.
  void ServeItem(int count, std::size_t bytes) {
    std::string page = "<html>";
    for (int i = 1; i <= count; ++i) {
      const std::string target = "/m/" + std::to_string(i) + ".jpg";
      page += "<img src=\"" + shop_.Url(target) + "\">";
      shop_.Serve(target, std::string(bytes, 'p'), 200, "image/jpeg");
    }
    shop_.Serve("/item.htm?id=7", page + "</html>");
    state_.SetTicked(TickControl::选择框3, false);
  }
  void RunItem() {
    state_.SetText(TextControl::编辑框4, Utf8ToGbk(shop_.Url("/item.htm?id=7")));
    RunHarvestJob(state_, settings_);
  }
  std::string Label() const { return GbkToUtf8(state_.GetText(TextControl::透明标签4)); }
  // The reason of each failure the job reported, in order.
  std::vector<std::string> Reasons() const {
    std::vector<std::string> reasons;
    for (const std::string& failure : recorder_.failures()) {
      const std::size_t open = failure.rfind(" (");
      reasons.push_back(failure.substr(open + 2, failure.size() - open - 3));
    }
    return reasons;
  }
  std::size_t Written() const {
    std::size_t count = 0;
    for (const auto& [name, bytes] : FileTree(root_ / "real")) {
      count += name.back() == '/' ? 0 : 1;
    }
    return count;
  }

  StateRecorder recorder_{state_};
};

TEST_F(JobFailureTest, ReadOnlyFoldersAndFilesInTheWay) {
  struct Case {
    const char* name;
    std::string blocked;  // below the save folder: made read-only, or a file where it goes
    bool readOnly;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"read-only picture folder", "7_Vantoq/主图及属性图", true, "没有写入权限"},
      {"read-only save folder", "", true, "没有写入权限"},
      {"file where the job folder goes", "7_Vantoq", false, "路径被文件占用"},
      {"file where the picture folder goes", "7_Vantoq/主图及属性图", false, "路径被文件占用"},
  };
  ServeItem(3, 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "real");
    fs::create_directories(root_ / "real");
    const fs::path blocked = root_ / "real" / c.blocked;
    fs::create_directories(c.readOnly ? blocked : blocked.parent_path());
    std::optional<ReadOnlyFolder> locked;
    if (c.readOnly) {
      locked.emplace(blocked.string());
      if (!locked->ready()) {
        GTEST_SKIP() << "read-only folder: " << locked->why();
      }
    } else {
      std::ofstream(blocked) << "in the way";
    }
    const std::size_t before = recorder_.failures().size();
    RunItem();
    EXPECT_EQ(Label(), "新下载：0个文件，失败：3个");
    const std::vector<std::string> reasons = Reasons();
    EXPECT_EQ(std::vector<std::string>(reasons.begin() + before, reasons.end()),
              std::vector<std::string>(3, c.reason));
  }
}

// A disk of 64 KiB. Each write first looks at the free space, which must stay at least
// JobBudgets::keepFreeBytes (磁盘空间不足); without that check, the writes that find the disk
// full fail on their own (磁盘已满).
TEST_F(JobFailureTest, FullDiskSavesWhatFitsAndReportsTheRest) {
  struct Case {
    const char* name;
    std::optional<std::uint64_t> keepFreeBytes;
    std::size_t written;
    std::vector<std::string> reasons;
  };
  const Case cases[] = {
      {"the free-space check", JobBudgets{}.keepFreeBytes, 0, {8, "磁盘空间不足"}},
      {"no free-space check", std::nullopt, 3, {5, "磁盘已满"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(save_);
    fs::create_directories(save_);
    SmallDisk disk(save_.string(), 64 * 1024);
    if (!disk.ready()) {
      GTEST_SKIP() << "full disk: " << disk.why();
    }
    ServeItem(8, 20000);
    settings_.budgets.keepFreeBytes = c.keepFreeBytes;
    const std::size_t before = recorder_.failures().size();
    RunItem();
    EXPECT_EQ(Label(), "新下载：" + std::to_string(c.written) + "个文件，失败：" +
                           std::to_string(c.reasons.size()) + "个");
    const std::vector<std::string> reasons = Reasons();
    EXPECT_EQ(std::vector<std::string>(reasons.begin() + before, reasons.end()), c.reasons);
    std::size_t written = 0;
    for (const auto& [name, bytes] : FileTree(save_)) {
      if (name.back() != '/') {
        EXPECT_EQ(bytes.size(), 20000u) << name;  // no partial picture is left behind
        ++written;
      }
    }
    EXPECT_EQ(written, c.written);
  }
}

// What writes of an ended run left unfinished is cleared by the next run that looks in the
// folder, also when every file there is whole already and nothing is written.
TEST_F(JobFailureTest, ReRunClearsTheLeftoversOfUnfinishedWrites) {
  ServeItem(3, 100);
  RunItem();
  const Tree whole = FileTree(root_ / "real");
  const fs::path pictures = root_ / "real" / "7_Vantoq" / PathFromUtf8("主图及属性图");
  for (std::uint64_t bits : {1u, 2u}) {
    std::ofstream(pictures / UnfinishedFileName(bits), std::ios::binary) << "part of 2.jpg";
  }
  ASSERT_EQ(FileTree(root_ / "real").size(), whole.size() + 2);
  RunItem();
  EXPECT_EQ(FileTree(root_ / "real"), whole);
  EXPECT_EQ(Label(), "");  // nothing new
}

#ifndef _WIN32
// A copy of the description that is there but cannot be read whole is left as it is, and the
// job says so, rather than rewrite it from nothing.
TEST_F(JobFailureTest, ACopyThatCannotBeReadIsLeftAsItIsAndReported) {
  fs::remove(save_);
  fs::create_directories(save_);
  RunTaobao();
  const fs::path copy = save_ / PathFromUtf8("123_Vantoq/宝贝描述/详情.html");
  std::ofstream(copy, std::ios::binary) << "<p>hand-edited</p>";
  const std::size_t before = recorder_.failures().size();
  {
    const UnreadableFile unreadable(copy);
    if (!unreadable.ready()) {
      GTEST_SKIP() << "the file stays readable";
    }
    RunTaobao();
  }
  EXPECT_EQ(ReadFileBytes(copy), "<p>hand-edited</p>");
  const std::vector<std::string> all = recorder_.failures();
  std::vector<std::string> aboutTheCopy;
  std::copy_if(all.begin() + static_cast<std::ptrdiff_t>(before), all.end(),
               std::back_inserter(aboutTheCopy), [](const std::string& failure) {
                 return failure.find("详情.html") != std::string::npos;
               });
  ASSERT_EQ(aboutTheCopy.size(), 1u) << testing::PrintToString(all);
  EXPECT_TRUE(aboutTheCopy[0].ends_with("\\详情.html (没有读取权限，原文件未改动)"))
      << aboutTheCopy[0];
}
#endif

// A re-run on a disk that has since filled up cannot rewrite the local copy of the description
// or the CSV: the hand-edited copy and the previous CSV stay as they were.
TEST_F(JobFailureTest, RewritesOnAFullDiskKeepTheOldFiles) {
  fs::remove(save_);
  fs::create_directories(save_);
  SmallDisk disk(save_.string(), 256 * 1024);
  if (!disk.ready()) {
    GTEST_SKIP() << "full disk: " << disk.why();
  }
  // Writes that find the disk full, which the free-space check before each write would keep
  // from starting on a disk this small.
  settings_.budgets.keepFreeBytes = std::nullopt;
  RunTaobao();
  const std::string copy = "123_Vantoq/宝贝描述/详情.html";
  const std::string csv = "123_Vantoq/123_Vantoqcsv.csv";
  Tree before = FileTree(save_);
  ASSERT_TRUE(before.contains(copy) && before.contains(csv))
      << testing::PrintToString(Names(before));
  before[copy] += "<p>hand-edited</p>";
  std::ofstream(save_ / PathFromUtf8(copy), std::ios::binary) << before[copy];
  {
    // Fills what is left of the disk.
    std::ofstream filler(save_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }
  before["filler"] = FileTree(save_).at("filler");
  const std::size_t failuresBefore = recorder_.failures().size();
  RunTaobao();
  EXPECT_EQ(FileTree(save_), before);
  // The package pictures are fetched again and their rewrites fail too.
  const std::vector<std::string> all = recorder_.failures();
  const std::vector<std::string> failures(all.begin() + failuresBefore, all.end());
  const std::string full = " (磁盘已满)";
  for (const std::string& file : {std::string("\\详情.html"), std::string("\\123_Vantoqcsv.csv")}) {
    EXPECT_EQ(
        std::count_if(failures.begin(), failures.end(),
                      [&](const std::string& failure) { return failure.ends_with(file + full); }),
        1)
        << file << testing::PrintToString(failures);
  }
}

TEST_F(JobFailureTest, FailedFetchesAreReportedWithTheirReasons) {
  ServeItem(2, 100);
  shop_.Remove("/m/2.jpg");
  const std::string dead = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort());
  shop_.Serve("/item.htm?id=7", "<img src=\"" + shop_.Url("/m/1.jpg") + "\"><img src=\"" +
                                    shop_.Url("/m/2.jpg") + "\"><img src=\"" + dead +
                                    "/m/3.jpg\"><link href=\"" + dead + "/s.css\">");
  RunItem();
  const std::string folder = save_.string() + "\\7_Vantoq\\主图及属性图\\";
  // Pages are waited for before pictures, so the order of the reports is not the page's.
  EXPECT_THAT(
      recorder_.failures(),
      testing::UnorderedElementsAre(shop_.Url("/m/2.jpg") + " -> " + folder + "2.jpg (HTTP 404)",
                                    dead + "/m/3.jpg -> " + folder + "3.jpg (网络错误)",
                                    dead + "/s.css ->  (网络错误)"));
  EXPECT_EQ(Label(), "新下载：1个文件，失败：3个");
  EXPECT_EQ(Written(), 1u);
}

TEST_F(JobFailureTest, NamesTooLongForTheFileSystemAreShortened) {
  // Without smart classification the picture is named after its address.
  const std::string longName = std::string(300, 'n') + ".jpg";
  shop_.Serve("/item.htm?id=7", "<img src=\"" + shop_.Url("/" + longName) + "\">");
  shop_.Serve("/" + longName, "picture", 200, "image/jpeg");
  state_.SetTicked(TickControl::选择框2, false);
  state_.SetTicked(TickControl::选择框3, false);
  RunItem();
  EXPECT_EQ(FileTree(root_ / "real"), (Tree{{std::string(251, 'n') + ".jpg", "picture"}}));
  EXPECT_EQ(Label(), "新下载：1个文件");
  EXPECT_TRUE(recorder_.failures().empty());
}

// A picture that failed is fetched by the next run under the name it would have had, and a run
// where everything is there fetches and adds nothing.
TEST_F(JobFailureTest, ReRunsFillTheHolesAndAddNoCopies) {
  ServeItem(3, 100);
  shop_.Remove("/m/2.jpg");
  std::string expectedLabel[] = {"新下载：2个文件，失败：1个", "新下载：1个文件", ""};
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    RunItem();
    EXPECT_EQ(Label(), expectedLabel[run]);
    if (run == 0) {
      shop_.ServePicture("/m/2.jpg");
    }
  }
  const std::string pictures = "7_Vantoq/主图及属性图/";
  EXPECT_EQ(FileTree(root_ / "real"),
            (Tree{{"7_Vantoq/", ""},
                  {pictures, ""},
                  {pictures + "1.jpg", std::string(100, 'p')},
                  {pictures + "2.jpg", MockMarketplace::PictureBytes("/m/2.jpg")},
                  {pictures + "3.jpg", std::string(100, 'p')}}));
  EXPECT_EQ(shop_.RequestCount("/m/1.jpg"), 1);
  EXPECT_EQ(shop_.RequestCount("/m/2.jpg"), 2);
}

}  // namespace
}  // namespace kelvrane::test
