// The one path from a picture address to its file: outcomes, order, and each address once.
#include "jobs/job_fetcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "job_test_support.h"
#include "support/loopback_server.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;

class JobFetcherTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = MakeTempFolder("fetcher"); }

  std::string Root() const { return folder_.string(); }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  struct Reported {
    std::string address;
    std::string path;
    SaveOutcome outcome;
    long status;
  };
  SaveReport Recorder() {
    return [this](std::string_view address, std::string_view path, const SaveResult& result) {
      reports_.push_back({std::string(address), std::string(path), result.outcome, result.status});
    };
  }

  fs::path folder_;
  MockMarketplace shop_;
  std::vector<Reported> reports_;
};

TEST_F(JobFetcherTest, EachSaveSaysWhatBecameOfIt) {
  shop_.ServePicture("/p/good.jpg");
  shop_.Serve("/p/busy.jpg", "<html>busy</html>", 503);
  struct Case {
    std::string address;
    std::string name;
    SaveOutcome outcome;
    long status;
  };
  const std::vector<Case> cases = {
      {shop_.Url("/p/good.jpg"), "good.jpg", SaveOutcome::Written, 200},
      {shop_.Url("/p/busy.jpg"), "busy.jpg", SaveOutcome::ErrorStatus, 503},
      {"http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/p/x.jpg", "x.jpg",
       SaveOutcome::NoAnswer, 0},
      {"ftp://127.0.0.1/p/y.jpg", "y.jpg", SaveOutcome::NoAnswer, 0},
      {shop_.Url("/p/good.jpg"), "no-such-folder/good.jpg", SaveOutcome::Written, 200},
  };
  // The last case's folder is missing: a good answer that cannot be written.
  const std::vector<SaveOutcome> expected = {SaveOutcome::Written, SaveOutcome::ErrorStatus,
                                             SaveOutcome::NoAnswer, SaveOutcome::NoAnswer,
                                             SaveOutcome::WriteFailed};
  {
    JobFetcher fetcher(QuickSettings());
    for (const Case& c : cases)
      fetcher.SavePicture(c.address, Root(), Path(c.name), Recorder());
  }  // the fetcher's end waits for every save
  ASSERT_EQ(reports_.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(reports_[i].address, cases[i].address) << "reports come in the order asked";
    EXPECT_EQ(reports_[i].outcome, expected[i]) << cases[i].address;
    EXPECT_EQ(reports_[i].status, cases[i].status) << cases[i].address;
    EXPECT_EQ(fs::exists(Path(cases[i].name)), expected[i] == SaveOutcome::Written)
        << cases[i].address;
  }
  EXPECT_EQ(ReadFileBytes(Path("good.jpg")), MockMarketplace::PictureBytes("/p/good.jpg"));
}

// A repeat of an address is copied from the file this job wrote; a failed one is fetched
// again, and so is one whose file changed since.
TEST_F(JobFetcherTest, EachAddressIsFetchedOnceWhileItsFileHoldsTheAnswer) {
  shop_.ServePicture("/p/a.jpg");
  shop_.Serve("/p/gone.jpg", "<html>gone</html>", 404);
  JobFetcher fetcher(QuickSettings());
  fetcher.SavePicture(shop_.Url("/p/a.jpg"), Root(), Path("1.jpg"));
  fetcher.SavePicture(shop_.Url("/p/a.jpg"), Root(), Path("2.jpg"));
  fetcher.SavePicture(shop_.Url("/p/gone.jpg"), Root(), Path("3.jpg"));
  fetcher.SavePicture(shop_.Url("/p/gone.jpg"), Root(), Path("4.jpg"));
  fetcher.Finish();
  EXPECT_EQ(shop_.RequestCount("/p/a.jpg"), 1);
  EXPECT_EQ(shop_.RequestCount("/p/gone.jpg"), 2);
  EXPECT_EQ(ReadFileBytes(Path("2.jpg")), MockMarketplace::PictureBytes("/p/a.jpg"));

  for (const char* name : {"1.jpg", "2.jpg"})
    std::ofstream(Path(name), std::ios::trunc) << "changed by someone else";
  fetcher.SavePicture(shop_.Url("/p/a.jpg"), Root(), Path("5.jpg"));
  fetcher.Finish();
  EXPECT_EQ(shop_.RequestCount("/p/a.jpg"), 2);
  EXPECT_EQ(ReadFileBytes(Path("5.jpg")), MockMarketplace::PictureBytes("/p/a.jpg"));

  // A file of an earlier job is never used: a new job fetches again.
  JobFetcher nextJob(QuickSettings());
  nextJob.SavePicture(shop_.Url("/p/a.jpg"), Root(), Path("6.jpg"));
  nextJob.Finish();
  EXPECT_EQ(shop_.RequestCount("/p/a.jpg"), 3);
}

TEST_F(JobFetcherTest, TextsAreHeldForRepeatsWithinTheJob) {
  shop_.Serve("/item.htm", "<html>page</html>");
  shop_.Serve("/missing.htm", "<html>not here</html>", 404);
  JobFetcher fetcher(QuickSettings());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(fetcher.FetchText(shop_.Url("/item.htm")).str(), "<html>page</html>");
    EXPECT_EQ(fetcher.FetchText(shop_.Url("/missing.htm")).str(), "<html>not here</html>");
  }
  EXPECT_EQ(shop_.RequestCount("/item.htm"), 1);
  EXPECT_EQ(shop_.RequestCount("/missing.htm"), 2);
}

// A text fetched ahead goes out at once over an open connection, while the job does other
// work, and its answer is what the later FetchText gets; an answer that is no success is not
// held, so a repeat asks again.
TEST_F(JobFetcherTest, TextsFetchedAheadGoOutAtOnceAndServeTheirFirstUse) {
  shop_.Serve("/item.htm", "<html>page</html>");
  shop_.Serve("/desc.js", "var desc='<p>x</p>';");
  shop_.Serve("/missing.js", "<html>not here</html>", 404);
  JobFetcher fetcher(QuickSettings());
  EXPECT_EQ(fetcher.FetchText(shop_.Url("/item.htm")).str(), "<html>page</html>");
  fetcher.Prefetch(shop_.Url("/desc.js"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (shop_.RequestCount("/desc.js") == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(shop_.RequestCount("/desc.js"), 1) << "sent before anything waits for it";
  fetcher.Prefetch(shop_.Url("/missing.js"));
  fetcher.Prefetch(shop_.Url("/desc.js"));  // under way already

  EXPECT_EQ(fetcher.FetchText(shop_.Url("/desc.js")).str(), "var desc='<p>x</p>';");
  const FetchResult missing = fetcher.FetchTextChecked(shop_.Url("/missing.js"));
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body.str(), "<html>not here</html>");
  EXPECT_EQ(fetcher.FetchText(shop_.Url("/desc.js")).str(), "var desc='<p>x</p>';");
  EXPECT_EQ(fetcher.FetchText(shop_.Url("/missing.js")).str(), "<html>not here</html>");
  EXPECT_EQ(shop_.RequestCount("/desc.js"), 1);
  EXPECT_EQ(shop_.RequestCount("/missing.js"), 2);
  // Held texts are not fetched ahead again.
  fetcher.Prefetch(shop_.Url("/desc.js"));
  fetcher.Finish();
  EXPECT_EQ(shop_.RequestCount("/desc.js"), 1);
}

// Saves to one path land in the order asked for, whichever answer comes first; PathExists
// answers for the saves asked for before it.
TEST_F(JobFetcherTest, SavesToOnePathLandInTheOrderAsked) {
  LoopbackServer server;
  server.server().Get("/slow.jpg", [](const httplib::Request&, httplib::Response& response) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    response.set_content("slow", "image/jpeg");
  });
  server.server().Get("/fast.jpg", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("fast", "image/jpeg");
  });
  server.Start();
  JobFetcher fetcher(QuickSettings());
  fetcher.SavePicture(server.Url("/slow.jpg"), Root(), Path("same.jpg"), Recorder());
  fetcher.SavePicture(server.Url("/fast.jpg"), Root(), Path("same.jpg"), Recorder());
  fetcher.SavePicture(server.Url("/fast.jpg"), Root(), Path("other.jpg"), Recorder());
  EXPECT_TRUE(fetcher.PathExists(Root(), Path("same.jpg")));
  EXPECT_EQ(ReadFileBytes(Path("same.jpg")), "fast");
  // A name with wildcards waits for the saves whose names it matches.
#ifdef _WIN32
  const char* waited = "w1.jpg-v=2";  // "?" cannot stand in a Windows file name
#else
  const char* waited = "w1.jpg?v=2";
#endif
  fetcher.SavePicture(server.Url("/slow.jpg"), Root(), Path(waited));
  EXPECT_TRUE(fetcher.PathExists(Root(), Path("w?.jpg*")));
  fetcher.Finish();
  ASSERT_EQ(reports_.size(), 3u);
  EXPECT_EQ(reports_[0].address, server.Url("/slow.jpg"));
  EXPECT_EQ(reports_[2].path, Path("other.jpg"));
  EXPECT_EQ(ReadFileBytes(Path("other.jpg")), "fast");
}

}  // namespace
}  // namespace kelvrane::test
