// A job takes no more than its budgets allow: pictures per phase, picture bytes per job, and
// the free space that must stay on the save folder's disk. What a budget leaves out is not
// written and is reported like any failure, with its own reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "job_test_support.h"
#include "jobs/harvest_context.h"
#include "jobs/single_picture.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;

class JobBudgetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    save_ = fs::path(MakeTempFolder("budgets")) / "save";
    fs::create_directories(save_);
    state_.SetText(TextControl::编辑框2, Utf8ToGbk(Utf8Of(save_)));
    state_.SetTicked(TickControl::选择框3, false);
  }

  // An item page naming `count` main pictures /m/<n>.jpg of `bytes` bytes each, and a style
  // sheet naming `sheetPictures` pictures /s/<n>.png.
  void ServeItem(int count, std::size_t bytes, int sheetPictures = 0) {
    std::string page = "<html><link rel=\"stylesheet\" href=\"" + shop_.Url("/s.css") + "\">";
    for (int i = 1; i <= count; ++i) {
      const std::string target = "/m/" + std::to_string(i) + ".jpg";
      page += "<img src=\"" + shop_.Url(target) + "\">\n";
      shop_.Serve(target, std::string(bytes, 'p'), 200, "image/jpeg");
    }
    std::string sheet;
    for (int i = 1; i <= sheetPictures; ++i) {
      const std::string target = "/s/" + std::to_string(i) + ".png";
      sheet += "a{background:url(" + shop_.Url(target) + ")}\n";
      shop_.ServePicture(target);
    }
    shop_.Serve("/s.css", sheet, 200, "text/css");
    shop_.Serve("/item.htm?id=9", page + "</html>");
  }

  void RunItem() {
    state_.SetText(TextControl::编辑框4, Utf8ToGbk(shop_.Url("/item.htm?id=9")));
    RunHarvestJob(state_, settings_);
  }

  std::string Label() const { return GbkToUtf8(state_.GetText(TextControl::透明标签4)); }

  // How many failures were reported with each reason, from the one numbered `from` on.
  std::map<std::string, int> ReasonCounts(std::size_t from = 0) const {
    std::map<std::string, int> counts;
    const std::vector<std::string> failures = recorder_.failures();
    for (std::size_t i = from; i < failures.size(); ++i) {
      const std::string& failure = failures[i];
      const std::size_t open = failure.rfind(" (");
      ++counts[failure.substr(open + 2, failure.size() - open - 3)];
    }
    return counts;
  }

  // The picture files below the save folder, and their bytes in all.
  std::pair<std::size_t, std::size_t> Written() const {
    std::pair<std::size_t, std::size_t> files;
    for (const auto& [name, bytes] : FileTree(save_)) {
      if (name.back() != '/') {
        ++files.first;
        files.second += bytes.size();
      }
    }
    return files;
  }

  fs::path save_;
  MockMarketplace shop_;
  WindowState state_;
  StateRecorder recorder_{state_};
  JobSettings settings_ = QuickSettings();
};

// A page that names 5,000 pictures (500 on Windows) against a cap of 10 a phase: the main pictures
// phase and the style sheets' phase each save their first 10; the rest are neither fetched nor
// written.
TEST_F(JobBudgetsTest, EachPhaseSavesAtMostItsNumberOfPictures) {
#ifdef _WIN32
  constexpr int kNamed = 500;  // under wine every picture costs much more
#else
  constexpr int kNamed = 5000;
#endif
  constexpr int kCap = 10;
  ServeItem(kNamed, 100, 15);
  settings_.budgets.picturesPerPhase = kCap;
  for (const bool classify : {true, false}) {
    SCOPED_TRACE(classify ? "smart classification" : "address names");
    fs::remove_all(save_);
    fs::create_directories(save_);
    shop_.ClearRequests();
    const std::size_t before = recorder_.failures().size();
    state_.SetTicked(TickControl::选择框2, classify);
    RunItem();

    const int leftOut = (kNamed - kCap) + (15 - kCap);
    EXPECT_EQ(Label(), "新下载：" + std::to_string(2 * kCap) + "个文件，失败：" +
                           std::to_string(leftOut) + "个");
    const std::vector<std::string> failures = recorder_.failures();
    ASSERT_EQ(failures.size() - before, static_cast<std::size_t>(leftOut));
    for (std::size_t i = before; i < failures.size(); ++i) {
      EXPECT_NE(failures[i].find(" (图片数量超限)"), std::string::npos) << failures[i];
    }
    // The first picture left out is the eleventh the page names, under the name it would have.
    const std::string folder = classify ? "\\9_Vantoq\\主图及属性图\\" : "\\";
    EXPECT_EQ(failures[before],
              shop_.Url("/m/11.jpg") + " -> " + Utf8Of(save_) + folder + "11.jpg (图片数量超限)");
    std::size_t sheetBytes = 0;
    for (int i = 1; i <= kCap; ++i) {
      sheetBytes += MockMarketplace::PictureBytes("/s/" + std::to_string(i) + ".png").size();
    }
    EXPECT_EQ(Written(), std::make_pair(std::size_t{2 * kCap}, kCap * 100 + sheetBytes));
    // The page and the sheet, and the pictures that were saved; nothing else was asked for.
    EXPECT_EQ(shop_.Requests().size(), static_cast<std::size_t>(2 + 2 * kCap));
    EXPECT_EQ(shop_.RequestCount("/m/11.jpg"), 0);
    EXPECT_EQ(shop_.RequestCount("/s/11.png"), 0);
  }
  // With address names a run again skips the pictures it has, which count for nothing, and
  // saves the next ones: main pictures 11 to 20, the sheet's last five.
  RunItem();
  EXPECT_EQ(Label(), "新下载：15个文件，失败：" + std::to_string(kNamed - 2 * kCap) + "个");
  EXPECT_EQ(Written().first, static_cast<std::size_t>(2 * kCap + 15));
}

// The picture bytes of one job stay within its budget; the pictures past it are not written.
TEST_F(JobBudgetsTest, PictureBytesStayWithinTheJobsBudget) {
  struct Case {
    const char* name;
    std::uint64_t budget;
    std::size_t written;
  };
  const Case cases[] = {
      {"room for two and a half", 50000, 2},
      {"room for exactly two", 40000, 2},
      {"room for none", 19999, 0},
  };
  ServeItem(8, 20000);
  state_.SetTicked(TickControl::选择框2, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(save_);
    fs::create_directories(save_);
    const std::size_t before = recorder_.failures().size();
    settings_.budgets.bytesPerJob = c.budget;
    RunItem();
    EXPECT_EQ(Written(), std::make_pair(c.written, c.written * 20000));
    EXPECT_EQ(ReasonCounts(before),
              (std::map<std::string, int>{{"下载总量超限", static_cast<int>(8 - c.written)}}));
    EXPECT_EQ(Label(), "新下载：" + std::to_string(c.written) + "个文件，失败：" +
                           std::to_string(8 - c.written) + "个");
  }
}

// Before each file is written the save folder's disk must keep the free space that the budgets
// ask for; a disk that cannot leaves every picture and the CSV file out, the single-picture
// download's picture too.
TEST_F(JobBudgetsTest, TooLittleFreeSpaceLeavesPicturesOut) {
  ServeItem(3, 100);
  shop_.ServePicture("/p/one.png");
  settings_.budgets.keepFreeBytes = std::uint64_t{1} << 62;  // more than any disk has
  state_.SetTicked(TickControl::选择框3, true);
  RunItem();
  // The three pictures and the CSV file.
  EXPECT_EQ(Label(), "新下载：0个文件，失败：4个");
  state_.SetText(TextControl::编辑框4, Utf8ToGbk(shop_.Url("/p/one.png")));
  RunSinglePictureDownload(state_, settings_);
  EXPECT_EQ(Label(), "新下载：0个文件，失败：1个");
  EXPECT_EQ(ReasonCounts(), (std::map<std::string, int>{{"磁盘空间不足", 5}}));
  EXPECT_EQ(Written().first, 0u);

  // With the compiled-in reserve, a disk with room saves them.
  settings_.budgets.keepFreeBytes = JobBudgets{}.keepFreeBytes;
  RunSinglePictureDownload(state_, settings_);
  EXPECT_EQ(Label(), "新下载：1个文件");
  EXPECT_EQ(Written().first, 1u);
}

}  // namespace
}  // namespace kelvrane::test
