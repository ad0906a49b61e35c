// A job's end is the last thing a job tells the window state: what starts on that news, the
// next item of a batch above all, finds the state as the job left it, and no later write of
// the ended job lands over the next job's.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "job_test_support.h"
#include "jobs/launcher.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

TEST(JobEndTest, JobEndIsTheLastChangeOfEveryJob) {
  MockMarketplace shop;
  shop.Serve("/item.htm?id=1", "<img src=\"" + shop.Url("/p/1.jpg") + "\">");
  shop.ServePicture("/p/1.jpg");
  struct Case {
    const char* name;
    std::string address;
  };
  const std::vector<Case> cases = {
      {"item page", shop.Url("/item.htm?id=1")},
      {"item page that fails", shop.Url("/item.htm?id=2")},
      {"single picture", shop.Url("/p/1.jpg")},
      {"single picture that fails", shop.Url("/p/2.jpg")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path save = MakeTempFolder("job-end");
    WindowState state;
    state.SetText(TextControl::编辑框2, Utf8ToGbk(Utf8Of(save)));
    state.SetTicked(TickControl::选择框3, false);
    state.SetText(TextControl::编辑框4, Utf8ToGbk(c.address));
    int ends = 0;
    std::vector<Changed> afterTheEnd;
    state.AddListener([&ends, &afterTheEnd](const StateChange& change) {
      if (ends > 0) {
        afterTheEnd.push_back(change.what);
      }
      if (change.what == Changed::JobEnd) {
        ++ends;
      }
    });
    DownloadLauncher launcher(state, QuickSettings(), {}, [](std::function<void()> routine) {
      routine();
      return true;
    });
    ASSERT_TRUE(launcher.Press());
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(afterTheEnd.empty()) << afterTheEnd.size() << " changes after the end";
    // The job has put the window back as it ends.
    EXPECT_EQ(GbkToUtf8(state.GetText(TextControl::按钮2)), "立即下载");
    EXPECT_TRUE(state.ButtonEnabled());
  }
}

}  // namespace
}  // namespace kelvrane::test
