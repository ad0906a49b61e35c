// Batches: the list a seller pastes, the queue of its items and a batch run through the
// launcher against the loopback marketplace, stopped and retried.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/files.h"
#include "base/platform.h"
#include "job_test_support.h"
#include "jobs/batch_list.h"
#include "jobs/batch_queue.h"
#include "jobs/batch_run.h"
#include "jobs/launcher.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

struct ListCase {
  const char* name;
  std::string text;
  std::vector<std::string> addresses;
  std::vector<std::pair<int, std::string>> badLines;
};

TEST(BatchListTest, SortsTheLinesOfAPastedList) {
  const ListCase cases[] = {
      {"empty", "", {}, {}},
      {"one line without an end", "a.b/1", {"a.b/1"}, {}},
      {"blank lines and comments",
       "\n  \t\n# shop one\n a.b/1 \n\t#a.b/2\nc.d/3\n",
       {"a.b/1", "c.d/3"},
       {}},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "a.b/1\r\na.b/2\r\n",
       {"a.b/1", "a.b/2"},
       {}},
      {"old Mac line ends", "a.b/1\ra.b/2\r", {"a.b/1", "a.b/2"}, {}},
      {"lines that are no address keep their numbers",
       "a.b/1\r\nhello\r\n\r\na.b/2\nnot an.address\n",
       {"a.b/1", "a.b/2"},
       {{2, "hello"}, {5, "not an.address"}}},
      {"the same address twice stays twice", "a.b/1\na.b/1\n", {"a.b/1", "a.b/1"}, {}},
      {"a line longer than any address",
       "a.b/1\n" + std::string(kLongestAddressLine, 'x') + ".\n",
       {"a.b/1"},
       {{2, std::string(kLongestAddressLine, 'x') + "."}}},
  };
  for (const ListCase& c : cases) {
    const BatchList list = ReadBatchList(c.text);
    EXPECT_EQ(list.addresses, c.addresses) << c.name;
    std::vector<std::pair<int, std::string>> bad;
    for (const BadListLine& line : list.badLines) {
      bad.emplace_back(line.number, line.text);
    }
    EXPECT_EQ(bad, c.badLines) << c.name;
  }
}

TEST(BatchListTest, RemembersTheListAndWritesFailedAddressesAsUtf8) {
  const Text list = Utf8ToGbk("# 店铺\nhttp://a.b/item.htm?id=1\n");
  ASSERT_TRUE(RememberBatchList(list));
  EXPECT_EQ(RememberedBatchList(), list);
  ASSERT_TRUE(RememberBatchList(""));
  EXPECT_EQ(RememberedBatchList(), "");

  const Bytes file = AddressListFile({Utf8ToGbk("http://a.b/宝贝?id=1"), "http://c.d/2"});
  EXPECT_EQ(file.str(), "http://a.b/宝贝?id=1\nhttp://c.d/2\n");
  // What is saved reads back as the same list.
  EXPECT_EQ(ReadBatchList(file.view()).addresses,
            (TextList{"http://a.b/\xE5\xAE\x9D\xE8\xB4\x9D?id=1", "http://c.d/2"}));
}

TEST(BatchQueueTest, ItemsRunOneAfterAnotherAndFailedOnesWaitAgain) {
  BatchQueue queue;
  queue.Load({"a.b/1", "a.b/2", "a.b/3"});
  EXPECT_EQ(queue.StartNext(), 0U);
  EXPECT_EQ(queue.StartNext(), std::nullopt) << "one item at a time";
  queue.FinishRunning(4, 0);
  EXPECT_EQ(queue.StartNext(), 1U);
  queue.FinishRunning(1, 2);
  EXPECT_EQ(queue.Percent(), 66);
  EXPECT_EQ(queue.StartNext(), 2U);
  queue.FinishRunning(3, 0);
  EXPECT_EQ(queue.StartNext(), std::nullopt);
  EXPECT_EQ(queue.Percent(), 100);
  EXPECT_EQ(queue.NewFiles(), 8);
  EXPECT_EQ(queue.Failures(), 2);
  EXPECT_EQ(queue.FailedAddresses(), TextList{"a.b/2"});

  ASSERT_TRUE(queue.RetryFailed());
  EXPECT_EQ(queue.items()[1].state, BatchItemState::Waiting);
  EXPECT_EQ(queue.items()[1].failures, 0);
  EXPECT_EQ(queue.items()[0].state, BatchItemState::Done) << "done items stay done";
  EXPECT_EQ(queue.StartNext(), 1U);
  queue.FinishRunning(2, 0);
  EXPECT_FALSE(queue.RetryFailed()) << "nothing failed any more";
}

TEST(BatchQueueTest, StopFailsTheItemInFlightAndStartsNoOther) {
  BatchQueue queue;
  queue.Load({"a.b/1", "a.b/2"});
  ASSERT_EQ(queue.StartNext(), 0U);
  queue.Stop();
  EXPECT_FALSE(queue.running());
  EXPECT_EQ(queue.items()[0].state, BatchItemState::Failed);
  EXPECT_TRUE(queue.items()[0].stopped);
  EXPECT_EQ(queue.StartNext(), std::nullopt);
  // Its job ends after all: what it wrote is counted, the item stays failed.
  queue.FinishStopped(3, 0);
  EXPECT_EQ(queue.items()[0].newFiles, 3);
  EXPECT_EQ(queue.items()[0].state, BatchItemState::Failed);
  // Retrying goes on with the failed item first, then the one that waited.
  ASSERT_TRUE(queue.RetryFailed());
  EXPECT_FALSE(queue.items()[0].stopped);
  EXPECT_EQ(queue.StartNext(), 0U);
  queue.FinishRunning(0, 0);
  EXPECT_EQ(queue.StartNext(), 1U);
}

// A batch run by real harvest jobs against the loopback marketplace. The launcher's worker
// routines are held until the test runs them, and what the run posts runs when the test
// drains it: every step happens in a known order on the test thread.
class BatchRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    save_ = MakeTempFolder("batch");
    state_.SetText(TextControl::编辑框2, Utf8ToGbk(save_));
    state_.SetTicked(TickControl::选择框2, false);
    state_.SetTicked(TickControl::选择框3, false);
    for (const char* id : {"1", "3"}) {
      shop_.Serve(std::string("/item.htm?id=") + id,
                  "<img src=\"" + shop_.Url(std::string("/p/") + id + ".jpg") + "\">");
      shop_.ServePicture(std::string("/p/") + id + ".jpg");
    }
    // Item 2 has no page: its job fails.
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(PathFromUtf8(save_), ignored);
  }

  DownloadLauncher MakeLauncher() {
    return DownloadLauncher(
        state_, QuickSettings(), [this] { ++surveys_; },
        [this](std::function<void()> routine) {
          held_.push_back(std::move(routine));
          return true;
        });
  }
  BatchRun MakeRun(DownloadLauncher& launcher) {
    return BatchRun(
        state_, launcher, [this](std::function<void()> routine) { posted_.push_back(routine); },
        [this] { ++changes_; });
  }

  // Runs the held jobs and what they post until nothing is left.
  void RunAll() {
    while (!held_.empty() || !posted_.empty()) {
      RunHeld();
      Drain();
    }
  }
  void RunHeld() {
    std::vector<std::function<void()>> held = std::move(held_);
    held_.clear();
    for (auto& routine : held) {
      routine();
    }
  }
  void Drain() {
    std::vector<std::function<void()>> posted = std::move(posted_);
    posted_.clear();
    for (auto& routine : posted) {
      routine();
    }
  }

  TextList Items() const {
    return {Utf8ToGbk(shop_.Url("/item.htm?id=1")), Utf8ToGbk(shop_.Url("/item.htm?id=2")),
            Utf8ToGbk(shop_.Url("/item.htm?id=3"))};
  }
  static std::vector<BatchItemState> States(const BatchRun& run) {
    std::vector<BatchItemState> states;
    for (const BatchItem& item : run.queue().items()) {
      states.push_back(item.state);
    }
    return states;
  }
  bool Saved(const std::string& id) const {
    return std::filesystem::exists(PathFromUtf8(save_) / (id + ".jpg"));
  }

  MockMarketplace shop_;
  WindowState state_;
  std::string save_;
  std::vector<std::function<void()>> held_;
  std::vector<std::function<void()>> posted_;
  int surveys_ = 0;
  int changes_ = 0;
};

using enum BatchItemState;

TEST_F(BatchRunTest, ThreeItemsTwoCompleteOneFailsAndTheBatchCountsAsOnePress) {
  DownloadLauncher launcher = MakeLauncher();
  BatchRun run = MakeRun(launcher);
  ASSERT_TRUE(run.Start(Items()));
  EXPECT_EQ(States(run), (std::vector{Running, Waiting, Waiting}));
  EXPECT_EQ(state_.GetText(TextControl::编辑框4), Items()[0]) << "the address box shows the item";
  ASSERT_EQ(held_.size(), 1U) << "one job at a time";
  RunAll();

  EXPECT_EQ(States(run), (std::vector{Done, Failed, Done}));
  EXPECT_EQ(run.queue().items()[0].newFiles, 1);
  EXPECT_EQ(run.queue().items()[1].failures, 1);
  EXPECT_EQ(run.queue().items()[2].newFiles, 1);
  EXPECT_TRUE(Saved("1"));
  EXPECT_TRUE(Saved("3"));
  EXPECT_EQ(run.queue().FailedAddresses(), TextList{Items()[1]});
  EXPECT_EQ(launcher.PressCount(), 1);
  EXPECT_FALSE(run.Active());
  EXPECT_FALSE(run.JobInFlight());
  EXPECT_GT(changes_, 0);

  // Once the page is there, retrying runs only the failed item, as one more press.
  shop_.Serve("/item.htm?id=2", "<img src=\"" + shop_.Url("/p/2.jpg") + "\">");
  shop_.ServePicture("/p/2.jpg");
  shop_.ClearRequests();
  ASSERT_TRUE(run.RetryFailed());
  RunAll();
  EXPECT_EQ(States(run), (std::vector{Done, Done, Done}));
  EXPECT_TRUE(Saved("2"));
  EXPECT_EQ(shop_.RequestCount("/item.htm?id=1"), 0);
  EXPECT_EQ(shop_.RequestCount("/item.htm?id=3"), 0);
  EXPECT_EQ(launcher.PressCount(), 2);
  EXPECT_FALSE(run.RetryFailed());
}

TEST_F(BatchRunTest, StopAbandonsTheItemInFlightAndRetryGoesOn) {
  DownloadLauncher launcher = MakeLauncher();
  BatchRun run = MakeRun(launcher);
  ASSERT_TRUE(run.Start(Items()));
  run.Stop();
  EXPECT_EQ(States(run), (std::vector{Failed, Waiting, Waiting}));
  EXPECT_TRUE(run.queue().items()[0].stopped);
  EXPECT_FALSE(run.Active());
  // Nothing starts while the abandoned job has not ended.
  EXPECT_TRUE(run.JobInFlight());
  EXPECT_FALSE(run.RetryFailed());
  EXPECT_FALSE(run.Start(Items()));

  RunAll();
  EXPECT_FALSE(run.JobInFlight());
  EXPECT_EQ(States(run), (std::vector{Failed, Waiting, Waiting})) << "no new item started";
  // The abandoned job, stopped before it began, fetched nothing.
  EXPECT_TRUE(shop_.Requests().empty());
  EXPECT_FALSE(Saved("1"));

  ASSERT_TRUE(run.RetryFailed());
  RunAll();
  EXPECT_EQ(States(run), (std::vector{Done, Failed, Done}));
}

TEST_F(BatchRunTest, AJobOfTheMainWindowIsNoItem) {
  DownloadLauncher launcher = MakeLauncher();
  BatchRun run = MakeRun(launcher);
  state_.ReportJobEnd({}, 7);
  Drain();
  EXPECT_TRUE(run.queue().items().empty());
  EXPECT_FALSE(run.Start({}));
}

TEST_F(BatchRunTest, EveryItemRunsWithTheFolderAndOptionsOfTheStart) {
  DownloadLauncher launcher = MakeLauncher();
  BatchRun run = MakeRun(launcher);
  ASSERT_TRUE(run.Start(Items()));
  EXPECT_EQ(GbkToUtf8(BatchSettingsLine(run.settings())),
            "保存位置：" + save_ + "　选项：下载宝贝图片、自动删除超链接");
  // The seller changes the window while the batch runs.
  state_.SetText(TextControl::编辑框2, Utf8ToGbk(save_ + "/elsewhere"));
  state_.SetTicked(TickControl::选择框3, true);
  RunHeld();
  Drain();
  EXPECT_EQ(state_.GetText(TextControl::编辑框2), Utf8ToGbk(save_));
  EXPECT_FALSE(state_.IsTicked(TickControl::选择框3));
  RunAll();
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(save_ + "/elsewhere")));
}

TEST(BatchSettingsLineTest, NamesNoOptionWhenNoneIsTicked) {
  BatchSettings settings;
  settings.saveFolder = "D:\\shop";
  EXPECT_EQ(GbkToUtf8(BatchSettingsLine(settings)), "保存位置：D:\\shop　选项：无");
}

}  // namespace
}  // namespace kelvrane::test
