// Batches: the list a seller pastes, the queue of its items and a batch run through the
// launcher against the loopback marketplace, stopped and retried.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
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
  state_.SetText(TextControl::编辑框4, "typed.by/the-seller");
  ASSERT_TRUE(run.Start(Items()));
  EXPECT_EQ(States(run), (std::vector{Waiting, Waiting, Waiting}));
  ASSERT_EQ(held_.size(), 1U) << "one thread runs the whole batch";
  EXPECT_TRUE(run.JobInFlight());
  RunHeld();
  // The batch's thread has run every item; the window hears of them in order.
  Drain();

  EXPECT_EQ(States(run), (std::vector{Done, Failed, Done}));
  EXPECT_EQ(run.queue().items()[0].newFiles, 1);
  EXPECT_EQ(run.queue().items()[1].failures, 1);
  ASSERT_EQ(run.queue().items()[1].failureList.size(), 1U) << "the item keeps its failures";
  EXPECT_EQ(run.queue().items()[1].failureList[0].kind, FailureKind::PageNotLoaded);
  EXPECT_EQ(run.queue().items()[2].newFiles, 1);
  EXPECT_TRUE(Saved("1"));
  EXPECT_TRUE(Saved("3"));
  EXPECT_EQ(run.queue().FailedAddresses(), TextList{Items()[1]});
  EXPECT_EQ(launcher.PressCount(), 1);
  EXPECT_FALSE(run.Active());
  EXPECT_FALSE(run.JobInFlight());
  EXPECT_GT(changes_, 0);
  EXPECT_EQ(state_.GetText(TextControl::编辑框4), "typed.by/the-seller")
      << "the address box is the seller's again";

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
  EXPECT_EQ(surveys_, 0) << "the third press is yet to come";
}

TEST_F(BatchRunTest, TheSurveyOfTheBatchsPressComesAfterItsEnd) {
  DownloadLauncher launcher = MakeLauncher();
  BatchRun run = MakeRun(launcher);
  launcher.CountPress();
  launcher.CountPress();
  ASSERT_TRUE(run.Start(Items()));
  EXPECT_EQ(surveys_, 0) << "nothing waits for the survey before the batch";
  RunHeld();
  EXPECT_EQ(surveys_, 0);
  Drain();
  EXPECT_EQ(surveys_, 1);
  EXPECT_EQ(States(run), (std::vector{Done, Failed, Done}));
}

TEST_F(BatchRunTest, StopAbandonsTheItemInFlightAndRetryGoesOn) {
  DownloadLauncher launcher = MakeLauncher();
  BatchRun run = MakeRun(launcher);
  ASSERT_TRUE(run.Start(Items()));
  run.Stop();
  EXPECT_FALSE(run.Active());
  // Nothing starts while the batch's thread has not ended.
  EXPECT_TRUE(run.JobInFlight());
  EXPECT_FALSE(run.RetryFailed());
  EXPECT_FALSE(run.Start(Items()));

  RunAll();
  EXPECT_FALSE(run.JobInFlight());
  EXPECT_EQ(States(run), (std::vector{Waiting, Waiting, Waiting})) << "no item started";
  EXPECT_TRUE(shop_.Requests().empty());
  EXPECT_FALSE(Saved("1"));
}

// 停止 while an item's page is slow: the text fetch watches the stop as pictures do, and the
// item settles within a second.
TEST_F(BatchRunTest, StopEndsASlowItemPageAtOnce) {
  shop_.ServeLate("/item.htm?id=9", "<img src=\"" + shop_.Url("/p/1.jpg") + "\">", 4000);
  DownloadLauncher launcher = MakeLauncher();
  BatchRun run = MakeRun(launcher);
  ASSERT_TRUE(run.Start({Utf8ToGbk(shop_.Url("/item.htm?id=9")), Items()[0]}));
  std::thread batch([this] { RunHeld(); });
  // The item has started once its page was asked for.
  for (int i = 0; i < 200 && shop_.RequestCount("/item.htm?id=9") == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Drain();
  EXPECT_EQ(States(run), (std::vector{Running, Waiting}));
  const auto stopped = std::chrono::steady_clock::now();
  run.Stop();
  batch.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(1));
  Drain();
  EXPECT_FALSE(run.JobInFlight());
  EXPECT_EQ(States(run), (std::vector{Failed, Waiting}));
  EXPECT_TRUE(run.queue().items()[0].stopped);
  EXPECT_TRUE(run.queue().items()[0].failureList.empty()) << "a stop is no failure of its own";
  // The next item stays waiting; its page may have been fetched ahead before the stop came,
  // but never asked for again by a job of its own.
  EXPECT_LE(shop_.RequestCount("/item.htm?id=1"), 1);
}

// A save folder that is gone (a USB stick pulled out) starts nothing, and a batch that meets it
// stops there with one message.
TEST_F(BatchRunTest, AMissingSaveFolderStartsNothingAndStopsTheBatch) {
  DownloadLauncher launcher = MakeLauncher();
  BatchRun run = MakeRun(launcher);
  const std::string gone = save_ + "/gone";
  state_.SetText(TextControl::编辑框2, Utf8ToGbk(gone));
  std::vector<std::string> messages;
  WindowHooks hooks;
  hooks.showMessage = [&messages](const Text& message, int, const Text&) {
    messages.push_back(GbkToUtf8(message));
    return 0;
  };
  InstallWindowHooks(std::move(hooks));
  EXPECT_FALSE(run.Start(Items()));
  EXPECT_TRUE(held_.empty());
  EXPECT_TRUE(run.queue().items().empty());
  const std::string message =
      "保存位置不存在或不能写入：" + gone + "（U盘是否已拔出？）请点\"浏览\"重新选择";
  EXPECT_EQ(GbkToUtf8(run.problem()), message);
  EXPECT_EQ(messages, std::vector<std::string>{message});

  // The folder goes away after the first item.
  state_.SetText(TextControl::编辑框2, Utf8ToGbk(save_));
  ASSERT_TRUE(run.Start(Items()));
  const std::string moved = save_ + "-moved";
  state_.AddListener([this, moved, done = false](const StateChange& change) mutable {
    if (change.what == Changed::JobEnd && !done) {
      done = true;
      std::filesystem::rename(PathFromUtf8(save_), PathFromUtf8(moved));
    }
  });
  RunAll();
  std::filesystem::rename(PathFromUtf8(moved), PathFromUtf8(save_));
  EXPECT_EQ(States(run), (std::vector{Done, Waiting, Waiting}));
  EXPECT_TRUE(run.queue().stopped());
  EXPECT_EQ(shop_.RequestCount("/p/3.jpg"), 0) << "nothing after the folder went";
  EXPECT_EQ(messages,
            (std::vector<std::string>{message, "保存位置不存在或不能写入：" + save_ +
                                                   "（U盘是否已拔出？）请点\"浏览\"重新选择"}))
      << "one for the batch";
  InstallWindowHooks({});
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
  RunAll();
  EXPECT_TRUE(Saved("1"));
  EXPECT_FALSE(std::filesystem::exists(PathFromUtf8(save_ + "/elsewhere")));
}

TEST(BatchSettingsLineTest, NamesNoOptionWhenNoneIsTicked) {
  BatchSettings settings;
  settings.saveFolder = "D:\\shop";
  EXPECT_EQ(GbkToUtf8(BatchSettingsLine(settings)), "保存位置：D:\\shop　选项：无");
}

}  // namespace
}  // namespace kelvrane::test
