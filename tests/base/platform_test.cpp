// Window hooks and worker threads.
#include "base/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/codepage.h"

namespace kelvrane {
namespace {

// Every test starts and ends without hooks.
class PlatformTest : public testing::Test {
 protected:
  // The hooks outlive a test, and some tests install lambdas that hold references to their own
  // locals, so they are cleared afterwards as well as before.
  void SetUp() override { InstallWindowHooks({}); }
  void TearDown() override { InstallWindowHooks({}); }
};

TEST_F(PlatformTest, WithoutHooksMessagesGoToStderrOnOneLine) {
  testing::internal::CaptureStderr();
  const int answer = ShowMessage(Gbk("宝贝链接还未输入！\r\n第二行"), 4, Gbk("信息："));
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, 0);
  // The carriage return and the line feed each become a space, hence the two spaces. The GBK text
  // comes out as UTF-8, without the caption or the style.
  EXPECT_EQ(written, "宝贝链接还未输入！  第二行\n");
}

TEST_F(PlatformTest, WithoutHooksTheOtherServicesDoNothing) {
  EXPECT_EQ(PickFolder(Gbk("选择文件夹")), "");
  EXPECT_FALSE(ShellOpen("/tmp"));
  PumpEvents();
}

TEST_F(PlatformTest, InstalledHooksReceiveTheCalls) {
  std::string log;
  WindowHooks hooks;
  hooks.showMessage = [&log](const Text& message, int style, const Text& caption) {
    log += "show:" + message + ":" + std::to_string(style) + ":" + caption + ";";
    // Differs from the 0 given without a hook, so the check below proves that the hook's answer is
    // passed back.
    return 6;
  };
  hooks.pickFolder = [&log](const Text& title, const Text& start) {
    log += "pick:" + title + ":" + start + ";";
    return Text("D:\\pics");
  };
  hooks.shellOpen = [&log](const Text& path) {
    log += "open:" + path + ";";
    return path != "tencent://x";
  };
  hooks.pumpEvents = [&log]() { log += "pump;"; };
  InstallWindowHooks(std::move(hooks));

  EXPECT_EQ(ShowMessage("m", 36), 6);
  EXPECT_EQ(PickFolder("t", "/s"), "D:\\pics");
  EXPECT_TRUE(ShellOpen("x.html"));
  EXPECT_FALSE(ShellOpen("tencent://x"));
  PumpEvents();
  // The log also fixes the order of the calls. A caption left out reaches the hook as empty text,
  // which gives "show:m:36:;".
  EXPECT_EQ(log, "show:m:36:;pick:t:/s;open:x.html;open:tencent://x;pump;");
}

TEST_F(PlatformTest, PartialHooksFallBackForTheRest) {
  WindowHooks hooks;
  // The other hooks stay unset, so ShowMessage must still write to stderr while PickFolder uses
  // this one.
  hooks.pickFolder = [](const Text&, const Text&) { return Text("/x"); };
  InstallWindowHooks(std::move(hooks));
  testing::internal::CaptureStderr();
  EXPECT_EQ(ShowMessage("plain"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "plain\n");
  EXPECT_EQ(PickFolder("t"), "/x");
}

TEST(StartWorkerTest, RunsTheRoutineOnAnotherThread) {
  std::promise<std::thread::id> ran;
  auto done = ran.get_future();
  ASSERT_TRUE(StartWorker([&ran]() { ran.set_value(std::this_thread::get_id()); }));
  // The wait is bounded so that a routine that never runs fails the test instead of hanging it. It
  // also keeps `ran`, captured by reference, alive until the value arrives.
  ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_NE(done.get(), std::this_thread::get_id());
}

TEST(StartWorkerTest, EmptyRoutineIsNotStarted) {
  EXPECT_FALSE(StartWorker({}));
}

// Fulfils its promise when it goes, which for a worker's routine is after the worker has dealt
// with whatever the routine threw.
struct Farewell {
  std::promise<void> gone;
  ~Farewell() { gone.set_value(); }
};

TEST(StartWorkerTest, AnExceptionEndsOnlyTheWorker) {
  // Shared, so that copies of the routine hold the same Farewell and the promise is fulfilled
  // once, when the last of them goes. The future has to be taken before the pointer is moved into
  // the routine, which leaves `farewell` null and the test without a share that would delay the
  // end.
  auto farewell = std::make_shared<Farewell>();
  auto gone = farewell->gone.get_future();
  ASSERT_TRUE(
      StartWorker([token = std::move(farewell)]() { throw std::runtime_error("broken page"); }));
  // Still running here: the process was not ended by the exception.
  ASSERT_EQ(gone.wait_for(std::chrono::seconds(30)), std::future_status::ready);
}

}  // namespace
}  // namespace kelvrane
