// The download button's handler: the address check, the press counter, the survey cadence
// and the routing to the single-picture download or the harvest job.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/data_folders.h"
#include "base/files.h"
#include "base/platform.h"
#include "job_test_support.h"
#include "jobs/address_box.h"
#include "jobs/launcher.h"
#include "support/loopback_server.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

// Presses the download button's handler against a WindowState and records message boxes, survey
// offers and worker starts as strings in one list, so the tests check their order as well as their
// number. Most tests get a launcher from MakeLauncher, whose start callback drops the routine, and
// go through Press, which fills the address box first. The two routing tests build their own
// launchers, because they need the routine to run. The window hooks and the st.dat marker outlive
// a single test, so SetUp and TearDown both reset them.
class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowHooks hooks;
    hooks.showMessage = [this](const Text& message, int, const Text&) {
      events_.push_back("message:" + GbkToUtf8(message));
      return 0;
    };
    InstallWindowHooks(std::move(hooks));
    // A marker left behind by an earlier run could hold the survey back and change the event
    // lists.
    SetMarker(std::nullopt);
    state_.SetText(TextControl::编辑框2, Utf8ToGbk(MakeTempFolder("launch")));
  }
  void TearDown() override {
    // The installed hook captures this fixture, so it has to be replaced before the fixture is
    // destroyed.
    InstallWindowHooks({});
    SetMarker(std::nullopt);
  }

  // No value leaves the file missing, while an empty string writes an empty file; the marker test
  // treats these as two cases.
  static void SetMarker(const std::optional<std::string>& content) {
    const Text path = TextJoin({WindowsFolder(), "\\st.dat"});
    std::filesystem::remove(NativePath(path));
    if (content) {
      WriteWholeFile(path, Bytes(*content));
    }
  }

  DownloadLauncher MakeLauncher() {
    return DownloadLauncher(
        state_, QuickSettings(), [this] { events_.push_back("survey"); },
        [this](std::function<void()>) {
          // The routine is discarded and true reports a successful start, so a press runs no
          // download here.
          events_.push_back("start");
          return true;
        });
  }

  bool Press(DownloadLauncher& launcher, const std::string& address) {
    state_.SetText(TextControl::编辑框4, Utf8ToGbk(address));
    return launcher.Press();
  }

  WindowState state_;
  std::vector<std::string> events_;
};

TEST_F(LauncherTest, AddressWithoutDotIsRejectedAndNotCounted) {
  DownloadLauncher launcher = MakeLauncher();
  // The last address has a scheme and a host but no dot, so being non-empty is not enough to pass.
  for (const std::string& address :
       {std::string(), GbkToUtf8(AddressPlaceholder()), std::string("http://abc")}) {
    EXPECT_FALSE(Press(launcher, address)) << address;
  }
  EXPECT_EQ(launcher.PressCount(), 0);
  // Comparing the whole list also proves that no survey was offered and no worker started.
  EXPECT_EQ(events_, std::vector<std::string>(3, "message:宝贝链接还未输入！"));
}

TEST_F(LauncherTest, SurveyOnEveryThirdAcceptedPressBeforeTheWorkerStarts) {
  DownloadLauncher launcher = MakeLauncher();
  const std::string address = "http://a.b/item.htm?id=1";
  for (int press = 1; press <= 6; ++press) {
    EXPECT_TRUE(Press(launcher, address));
    // Rejected presses are mixed in after the second and fourth accepted ones. If they counted,
    // the first survey would not fall on the third accepted press.
    if (press == 2 || press == 4) {
      EXPECT_FALSE(Press(launcher, "no dot"));  // does not count
    }
  }
  EXPECT_EQ(launcher.PressCount(), 6);
  const std::string m = "message:宝贝链接还未输入！";
  // Accepted presses 3 and 6 each give "survey" directly before their "start"; the other four give
  // "start" alone.
  EXPECT_EQ(events_, (std::vector<std::string>{"start", "start", m, "survey", "start", "start", m,
                                               "start", "survey", "start"}));
}

TEST_F(LauncherTest, SubmittedSurveyIsNotOfferedAgain) {
  // The exact two bytes "OK" silence the survey. A trailing newline or lower case does not, and
  // neither does an empty or missing file.
  const std::pair<std::optional<std::string>, bool> markers[] = {
      {std::nullopt, true}, {"", true}, {"OK\n", true}, {"ok", true}, {"OK", false}};
  for (const auto& [marker, offered] : markers) {
    SetMarker(marker);
    events_.clear();
    // A new launcher counts from zero, so the third press of the inner loop is the one where the
    // survey is due.
    DownloadLauncher launcher = MakeLauncher();
    for (int press = 0; press < 3; ++press) {
      Press(launcher, "http://a.b/c.jpg");
    }
    const bool shown = std::find(events_.begin(), events_.end(), "survey") != events_.end();
    EXPECT_EQ(shown, offered) << marker.value_or("(missing)");
  }
}

struct RouteCase {
  std::string ending;
  bool singlePicture;
};

TEST_F(LauncherTest, RoutingByTheAddressEnding) {
  // The ending is compared with its case, so .JPG goes to the harvest job, and a query after .jpg
  // does the same. A .webp address counts as a picture when it ends in .jpg_.webp, but not as
  // plain .webp.
  const RouteCase cases[] = {
      {"/a.jpg_.webp", true},    {"/a.jpg", true},   {"/a.gif", true},
      {"/a.png", true},          {"/a.JPG", false},  {"/a.jpeg", false},
      {"/item.htm?id=1", false}, {"/a.webp", false}, {"/a.jpg?x=1", false},
  };
  // The addresses point at an unused port, since the first recorded steps are enough to tell the
  // two routes apart.
  const std::string base = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort());
  for (const RouteCase& c : cases) {
    WindowState state;
    state.SetText(TextControl::编辑框2, Utf8ToGbk(MakeTempFolder("route")));
    state.SetTicked(TickControl::选择框3, false);
    StateRecorder recorder(state);
    // The routine runs inside the start callback, so the recorder already holds its progress when
    // Press returns. The empty survey callback is not reached, because each launcher is pressed
    // once.
    DownloadLauncher launcher(state, QuickSettings(), {}, [](std::function<void()> routine) {
      routine();
      return true;
    });
    state.SetText(TextControl::编辑框4, base + c.ending);
    ASSERT_TRUE(launcher.Press());
    // The single-picture download starts at 50 and leaves the button alone; the harvest job
    // starts at 1 and disables it.
    const std::vector<int> progress = recorder.progress();
    ASSERT_FALSE(progress.empty()) << c.ending;
    EXPECT_EQ(progress.front(), c.singlePicture ? 50 : 1) << c.ending;
    EXPECT_EQ(recorder.buttonEnabled().empty(), c.singlePicture) << c.ending;
  }
}

TEST_F(LauncherTest, RoutingReadsTheAddressAfterTheSurvey) {
  std::function<void()> started;
  DownloadLauncher launcher(
      state_, QuickSettings(),
      [this] { state_.SetText(TextControl::编辑框4, "http://127.0.0.1:9/a.jpg"); },
      [&started](std::function<void()> routine) {
        // Each start overwrites the stored routine, so the one run below belongs to the third
        // press, the one with the survey.
        started = std::move(routine);
        return true;
      });
  StateRecorder recorder(state_);
  for (int press = 0; press < 3; ++press) {
    Press(launcher, "http://127.0.0.1:9/item.htm");
  }
  ASSERT_TRUE(started);
  started();
  // The box held an item page at the press, and the survey callback changed it to a .jpg address.
  // A first progress of 50 shows that the later address chose the route.
  EXPECT_EQ(recorder.progress().front(), 50);
}

}  // namespace
}  // namespace kelvrane::test
