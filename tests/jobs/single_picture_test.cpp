// Saving the one picture that the address box names.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/codepage.h"
#include "job_test_support.h"
#include "jobs/launcher.h"
#include "jobs/single_picture.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;

// Calls the download directly on the test's own thread, without the launcher. The recorder keeps
// the sequence of writes to the state, so a test can check the steps as well as the end result.
class SinglePictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    save_ = MakeTempFolder("single");
    state_.SetText(TextControl::编辑框2, Utf8ToGbk(Utf8Of(save_)));
  }

  // Can be called several times in one test; the save folder, the shop's requests and the recorded
  // writes carry over from one run to the next.
  void Run(const std::string& address) {
    state_.SetText(TextControl::编辑框4, Utf8ToGbk(address));
    RunSinglePictureDownload(state_, QuickSettings());
  }

  fs::path save_;
  MockMarketplace shop_;
  WindowState state_;
  // Bound to state_, so it has to be declared after it: members are built in this order.
  StateRecorder recorder_{state_};
};

TEST_F(SinglePictureTest, WebpFormSavesThePlainPicture) {
  shop_.ServePicture("/p/a.jpg");
  Run(shop_.Url("/p/a.jpg_.webp"));
  EXPECT_EQ(
      FileTree(save_),
      (std::map<std::string, std::string>{{"a.jpg", MockMarketplace::PictureBytes("/p/a.jpg")}}));
  EXPECT_EQ(shop_.Requests(), std::vector<std::string>{"/p/a.jpg"});
  // The log gets the address alone, with no line break.
  EXPECT_EQ(GbkToUtf8(state_.GetText(TextControl::编辑框3)), shop_.Url("/p/a.jpg"));
  EXPECT_EQ(recorder_.progress(), (std::vector<int>{50, 100}));
  EXPECT_EQ(recorder_.captions(), (std::vector<std::string>{"正在下载中……", "立即下载"}));
  EXPECT_EQ(recorder_.counterLabels(), std::vector<std::string>{"新下载：1个文件"});
  EXPECT_EQ(recorder_.filesWritten(), std::vector<int>{1});
  EXPECT_TRUE(recorder_.buttonEnabled().empty());
}

TEST_F(SinglePictureTest, ExistingFileIsNotFetchedAgain) {
  shop_.ServePicture("/p/b.png");
  std::ofstream(save_ / "b.png") << "old";
  state_.SetText(TextControl::透明标签4, Utf8ToGbk("新下载：5个文件"));
  // A save folder ending in a backslash gets no second one.
  state_.SetText(TextControl::编辑框2, Utf8ToGbk(Utf8Of(save_) + "\\"));
  Run(shop_.Url("/p/b.png"));
  EXPECT_EQ(FileTree(save_), (std::map<std::string, std::string>{{"b.png", "old"}}));
  EXPECT_TRUE(shop_.Requests().empty());
  EXPECT_EQ(GbkToUtf8(state_.GetText(TextControl::透明标签4)), "新下载：5个文件");
  EXPECT_EQ(recorder_.progress(), (std::vector<int>{50, 100}));
  EXPECT_EQ(recorder_.filesWritten(), std::vector<int>{0});
}

TEST_F(SinglePictureTest, FailedFetchWritesNothing) {
  Run(shop_.Url("/p/missing.gif"));  // 404
  EXPECT_TRUE(FileTree(save_).empty());
  EXPECT_EQ(recorder_.counterLabels(), std::vector<std::string>{"新下载：0个文件，失败：1个"});
  EXPECT_EQ(recorder_.failures(),
            std::vector<std::string>{shop_.Url("/p/missing.gif") + " -> " + save_.string() +
                                     "\\missing.gif (HTTP 404)"});
  EXPECT_EQ(recorder_.progress(), (std::vector<int>{50, 100}));

  // Nothing blocks the next try.
  shop_.ServePicture("/p/missing.gif");
  Run(shop_.Url("/p/missing.gif"));
  EXPECT_EQ(FileTree(save_).size(), 1u);
  EXPECT_EQ(recorder_.filesWritten(), (std::vector<int>{0, 1}));
}

// Once the name is found to be unusable there is no download to count, so no counter label
// appears, but the progress and the captions still complete.
TEST_F(SinglePictureTest, AddressWithoutANameWritesNothing) {
  Run("_.webp_.webp");
  EXPECT_TRUE(FileTree(save_).empty());
  EXPECT_TRUE(recorder_.counterLabels().empty());
  EXPECT_EQ(recorder_.progress(), (std::vector<int>{50, 100}));
  EXPECT_EQ(recorder_.captions(), (std::vector<std::string>{"正在下载中……", "立即下载"}));
}

// On a system where "\" separates folders, a\..\..\x.jpg below inner would end one level above it.
// Such a name must stay one file name or be refused.
TEST_F(SinglePictureTest, BackslashesInTheNameStayInTheSaveFolder) {
  const std::string target = "/p/a%5C..%5C..%5Cx.jpg";
  shop_.ServePicture(target);
  // The save folder is a subfolder of the tree that is listed, so a file that climbed out would
  // show up without the "inner/" prefix.
  const fs::path inner = save_ / "inner";
  fs::create_directories(inner);
  state_.SetText(TextControl::编辑框2, Utf8ToGbk(Utf8Of(inner)));
  Run(shop_.Url("/p/a\\..\\..\\x.jpg"));
  Run(shop_.Url(target));
  for (const auto& [name, bytes] : FileTree(save_)) {
    EXPECT_EQ(name.rfind("inner/", 0), 0u) << name << " written outside the save folder";
  }
  // The percent-encoded form is used as it stands: %5C is not decoded into a backslash for the
  // file name.
  EXPECT_EQ(FileTree(inner).count("a%5C..%5C..%5Cx.jpg"), 1u);
}

TEST(SinglePictureWorkersTest, TwoQuickPressesStartTwoWorkers) {
  // Workers are never joined, so what they use lives to the end of the program.
  static WindowState state;
  static StateRecorder recorder(state);
  static MockMarketplace shop;
  const fs::path save = MakeTempFolder("workers");
  state.SetText(TextControl::编辑框2, Utf8ToGbk(Utf8Of(save)));
  shop.ServePicture("/w/one.jpg");
  shop.ServePicture("/w/two.png");
  DownloadLauncher launcher(state, QuickSettings());
  state.SetText(TextControl::编辑框4, shop.Url("/w/one.jpg"));
  ASSERT_TRUE(launcher.Press());
  // The worker reads the box when it starts; the user's next paste comes after that.
  for (int i = 0; i < 2000 && state.GetText(TextControl::编辑框3).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  state.SetText(TextControl::编辑框4, shop.Url("/w/two.png"));
  ASSERT_TRUE(launcher.Press());
  // Wait for both workers to finish: two idle captions.
  for (int i = 0; i < 2000; ++i) {
    const auto captions = recorder.captions();
    if (std::count(captions.begin(), captions.end(), "立即下载") == 2) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A write waits until the last worker's own write has let go of the state.
  state.SetProgress(0);
  EXPECT_EQ(FileTree(save), (std::map<std::string, std::string>{
                                {"one.jpg", MockMarketplace::PictureBytes("/w/one.jpg")},
                                {"two.png", MockMarketplace::PictureBytes("/w/two.png")}}));
}

}  // namespace
}  // namespace kelvrane::test
