// The one path from a picture address to its file: outcomes, order, and each address once.
#include "jobs/job_fetcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/codepage.h"
#include "job_test_support.h"
#include "jobs/failure_reasons.h"
#include "support/internet_proxy.h"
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
      // The folder is missing: a good answer that cannot be written.
      {shop_.Url("/p/good.jpg"), "no-such-folder/good.jpg", SaveOutcome::WriteFailed, 200},
  };
  {
    JobFetcher fetcher(QuickSettings());
    for (const Case& c : cases) {
      fetcher.SavePicture(c.address, Root(), Path(c.name), Recorder());
    }
  }  // the fetcher's end waits for every save
  ASSERT_EQ(reports_.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(reports_[i].address, cases[i].address) << "reports come in the order asked";
    EXPECT_EQ(reports_[i].outcome, cases[i].outcome) << cases[i].address;
    EXPECT_EQ(reports_[i].status, cases[i].status) << cases[i].address;
    EXPECT_EQ(fs::exists(Path(cases[i].name)), cases[i].outcome == SaveOutcome::Written)
        << cases[i].address;
  }
  EXPECT_EQ(ReadFileBytes(Path("good.jpg")), MockMarketplace::PictureBytes("/p/good.jpg"));
}

// A job whose page came from the internet asks nothing of this computer or its local network
// after it: such pictures and texts, named at once or reached by a redirect, are left out
// unsent. A job whose page came from this computer (every test marketplace's) fetches them.
TEST_F(JobFetcherTest, APageFromTheInternetKeepsTheJobOffTheLocalNetwork) {
  shop_.ServePicture("/p/local.jpg");
  shop_.Serve("/local.txt", "local text");
  const InternetProxy internet;
  auto proxy = internet.Use();
  const std::string local = shop_.Url("/p/local.jpg");
  const std::string localhost =
      "http://localhost:" + shop_.Host().substr(shop_.Host().find(':') + 1) + "/p/local.jpg";
  {
    JobFetcher fetcher(QuickSettings());
    const FetchResult page = fetcher.FetchTextChecked(InternetProxy::Url("/item.htm"));
    ASSERT_TRUE(page.succeeded());
    EXPECT_FALSE(page.localNetwork);
    fetcher.SavePicture(InternetProxy::Url("/p/a.jpg"), Root(), Path("a.jpg"), Recorder());
    fetcher.SavePicture(local, Root(), Path("local.jpg"), Recorder());
    fetcher.SavePicture(localhost, Root(), Path("localhost.jpg"), Recorder());
    fetcher.SavePicture(InternetProxy::Url("/to?") + local, Root(), Path("redirected.jpg"),
                        Recorder());
    fetcher.SaveVideo(local, Root(), Path("local.mp4"), Recorder());
    const FetchResult text = fetcher.FetchTextChecked(shop_.Url("/local.txt"));
    EXPECT_TRUE(text.refusedLocalNetwork);
    EXPECT_TRUE(text.body.empty());
  }
  ASSERT_EQ(reports_.size(), 5u);
  EXPECT_EQ(reports_[0].outcome, SaveOutcome::Written);
  for (std::size_t i = 1; i < reports_.size(); ++i) {
    EXPECT_EQ(reports_[i].outcome, SaveOutcome::LocalNetwork) << reports_[i].address;
    EXPECT_FALSE(fs::exists(reports_[i].path)) << reports_[i].path;
  }
  EXPECT_EQ(GbkToUtf8(SaveFailureReason({SaveOutcome::LocalNetwork})), "本机或局域网地址");
  EXPECT_TRUE(shop_.Requests().empty());

  proxy.reset();
  reports_.clear();
  {
    JobFetcher fetcher(QuickSettings());
    EXPECT_TRUE(fetcher.FetchTextChecked(shop_.Url("/local.txt")).succeeded());
    fetcher.SavePicture(local, Root(), Path("local.jpg"), Recorder());
  }
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].outcome, SaveOutcome::Written);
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

  for (const char* name : {"1.jpg", "2.jpg"}) {
    std::ofstream(Path(name), std::ios::trunc) << "changed by someone else";
  }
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
  while (shop_.RequestCount("/desc.js") == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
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

// Texts and pictures each have their own size limit; a body past it is never written and is
// reported as too large, not as a network failure.
TEST_F(JobFetcherTest, TextsAndPicturesStayWithinTheLimitsOfTheirKinds) {
  JobSettings settings = QuickSettings();
  settings.fetchLimits.text.maxBytes = 1000;
  settings.fetchLimits.picture.maxBytes = 3000;
  shop_.Serve("/p/mid.jpg", std::string(2000, 'p'), 200, "image/jpeg");
  shop_.Serve("/p/huge.jpg", std::string(5000, 'p'), 200, "image/jpeg");
  shop_.Serve("/mid.htm", std::string(2000, 't'));
  shop_.Serve("/small.htm", std::string(900, 't'));
  struct PictureCase {
    const char* target;
    SaveOutcome outcome;
    const char* reason;  // UTF-8, empty when written
  };
  const PictureCase pictures[] = {
      {"/p/mid.jpg", SaveOutcome::Written, ""},
      {"/p/huge.jpg", SaveOutcome::NoAnswer, "文件过大"},
  };
  struct TextCase {
    const char* target;
    bool succeeded;
    const char* reason;  // UTF-8, empty when it succeeded
  };
  const TextCase texts[] = {
      {"/small.htm", true, ""},
      {"/mid.htm", false, "文件过大"},
  };
  std::vector<SaveResult> results;
  {
    JobFetcher fetcher(settings);
    for (const TextCase& c : texts) {
      SCOPED_TRACE(c.target);
      const FetchResult answer = fetcher.FetchTextChecked(shop_.Url(c.target));
      EXPECT_EQ(answer.succeeded(), c.succeeded);
      EXPECT_LE(answer.body.size(), 1000u);
      if (!c.succeeded) {
        EXPECT_EQ(GbkToUtf8(FetchFailureReason(answer)), c.reason);
      }
    }
    for (const PictureCase& c : pictures) {
      fetcher.SavePicture(shop_.Url(c.target), Root(), Path(fs::path(c.target).filename().string()),
                          [&results](std::string_view, std::string_view, const SaveResult& r) {
                            results.push_back(r);
                          });
    }
  }
  ASSERT_EQ(results.size(), std::size(pictures));
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(pictures[i].target);
    EXPECT_EQ(results[i].outcome, pictures[i].outcome);
    const fs::path file = Path(fs::path(pictures[i].target).filename().string());
    EXPECT_EQ(fs::exists(file), pictures[i].outcome == SaveOutcome::Written);
    if (!results[i].written()) {
      EXPECT_TRUE(results[i].tooLarge);
      EXPECT_EQ(GbkToUtf8(SaveFailureReason(results[i])), pictures[i].reason);
    }
  }
}

// A picture larger than a transfer holds in memory goes to its file as it arrives: a good answer
// lands whole under its name, an error answer of that size leaves neither a file nor a piece of
// one, and a picture past its limit leaves nothing either.
TEST_F(JobFetcherTest, PicturesLargerThanATransferHoldsLandWholeOrNotAtAll) {
  JobSettings settings = QuickSettings();
  settings.fetchLimits.picture.maxBytes = static_cast<std::int64_t>(kSpillBytes * 3);
  std::string large(kSpillBytes * 2 + 12345, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) {
    large[i] = static_cast<char>(i * 7 % 251);
  }
  shop_.Serve("/p/large.jpg", large, 200, "image/jpeg");
  shop_.Serve("/p/gone.jpg", std::string(kSpillBytes + 1000, 'e'), 404, "text/html");
  shop_.Serve("/p/huge.jpg", std::string(kSpillBytes * 3 + 1, 'h'), 200, "image/jpeg");
  struct Case {
    const char* target;
    SaveOutcome outcome;
  };
  const Case cases[] = {
      {"/p/large.jpg", SaveOutcome::Written},
      {"/p/gone.jpg", SaveOutcome::ErrorStatus},
      {"/p/huge.jpg", SaveOutcome::NoAnswer},
  };
  std::vector<SaveResult> results;
  {
    JobFetcher fetcher(settings);
    for (const Case& c : cases) {
      fetcher.SavePicture(shop_.Url(c.target), Root(), Path(fs::path(c.target).filename().string()),
                          [&results](std::string_view, std::string_view, const SaveResult& r) {
                            results.push_back(r);
                          });
    }
  }
  ASSERT_EQ(results.size(), std::size(cases));
  for (std::size_t i = 0; i < results.size(); ++i) {
    SCOPED_TRACE(cases[i].target);
    EXPECT_EQ(results[i].outcome, cases[i].outcome);
  }
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder_)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"large.jpg"});
  std::ifstream in(Path("large.jpg"), std::ios::binary);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(saved == large) << "saved " << saved.size() << " bytes of " << large.size();
}

// An abandoned job gives up its saves at once: the pictures that were arriving into their
// unfinished files and one asked for later all end as Abandoned, and nothing of them is left
// in the folder.
TEST_F(JobFetcherTest, AbandonedJobEndsItsSavesAndLeavesNoFile) {
  // 30 MiB, a mebibyte every tenth of a second: well past the unfinished-file size before the
  // end, which the test never waits for. The server gives up once the test is over.
  static constexpr std::size_t kMiB = 1024 * 1024;
  LoopbackServer slow;
  std::atomic<bool> over = false;
  slow.server().Get(R"(/\w+\.jpg)", [&over](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(
        30 * kMiB, "image/jpeg", [&over](std::size_t, std::size_t length, httplib::DataSink& sink) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          const std::string piece(std::min(length, kMiB), 'x');
          return !over && sink.write(piece.data(), piece.size());
        });
  });
  slow.Start();
  struct Over {
    std::atomic<bool>& over;
    ~Over() { over = true; }
  } endsTheServer{over};
  shop_.ServePicture("/p/later.jpg");
  JobSettings settings = QuickSettings();
  settings.fetchLimits.picture.maxBytes = static_cast<std::int64_t>(64 * kMiB);
  const auto abandoned = std::make_shared<std::atomic<bool>>(false);
  settings.abandoned = abandoned;
  JobFetcher fetcher(settings);
  fetcher.SavePicture(slow.Url("/big.jpg"), Root(), Path("big.jpg"), Recorder());
  fetcher.SavePicture(slow.Url("/beside.jpg"), Root(), Path("beside.jpg"), Recorder());
  // Abandoned once the first picture is arriving into its unfinished file.
  std::atomic<bool> finished = false;
  std::thread stopper([this, abandoned, &finished] {
    while (fs::is_empty(folder_) && !finished) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    *abandoned = true;
  });
  fetcher.Finish();
  finished = true;
  stopper.join();
  fetcher.SavePicture(shop_.Url("/p/later.jpg"), Root(), Path("later.jpg"), Recorder());
  fetcher.Finish();

  ASSERT_EQ(reports_.size(), 3u);
  for (const Reported& report : reports_) {
    SCOPED_TRACE(report.path);
    EXPECT_EQ(report.outcome, SaveOutcome::Abandoned);
  }
  EXPECT_TRUE(fs::is_empty(folder_));
  EXPECT_EQ(shop_.RequestCount("/p/later.jpg"), 0);
}

}  // namespace
}  // namespace kelvrane::test
