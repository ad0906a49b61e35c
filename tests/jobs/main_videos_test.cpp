// The main videos of an item, saved with the main pictures against the loopback marketplace.
#include "jobs/main_videos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "base/disk_space.h"
#include "job_test_support.h"
#include "jobs/harvest_context.h"
#include "jobs/job_settings.h"
#include "jobs/window_state.h"
#include "support/file_faults.h"
#include "support/loopback_server.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"
#include "web/fetch.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// What a video server sends: an MP4 file's first box, then bytes of this video alone.
std::string VideoBytes(const std::string& target) {
  return std::string(
             "\0\0\0\x18"
             "ftypmp42\0\0\0\0",
             16) +
         "video of " + target + std::string(3000, '\x7f');
}

// The .mp4 files of a tree, by path.
Tree Videos(const Tree& tree) {
  Tree videos;
  for (const auto& [path, bytes] : tree) {
    if (path.ends_with(".mp4")) {
      videos.emplace(path, bytes);
    }
  }
  return videos;
}

class MainVideosJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    save_ = fs::path(MakeTempFolder("video"));
    state_.SetText(TextControl::编辑框2, Utf8ToGbk(Utf8Of(save_)));
    state_.SetTicked(TickControl::选择框3, false);
    ServeTaobaoItemParts(shop_);
  }

  std::string Page(const std::string& fixture) const {
    return FillTemplate(Fixture(fixture), shop_.Base());
  }

  void ServeVideo(const std::string& target, std::string contentType = "video/mp4") {
    shop_.Serve(target, VideoBytes(target), 200, std::move(contentType));
  }

  // The 淘宝 example item with `script` added to its page.
  void RunWith(const std::string& script) {
    shop_.Serve("/item.htm?id=123&ns=1",
                Page("taobao_item.html") + "<script>" + script + "</script>");
    state_.SetText(TextControl::编辑框4, Utf8ToGbk(shop_.Url("/item.htm?id=123&ns=1")));
    RunHarvestJob(state_, settings_);
  }

  std::string Log() const { return GbkToUtf8(state_.GetText(TextControl::编辑框3)); }
  std::string Counter() const { return GbkToUtf8(state_.GetText(TextControl::透明标签4)); }

  fs::path save_;
  MockMarketplace shop_;
  JobSettings settings_ = QuickSettings();
  WindowState state_;
  StateRecorder recorder_{state_};
};

TEST_F(MainVideosJobTest, EachDistinctVideoOnceBesideTheMainPictures) {
  ServeVideo("/v/p/2/555.mp4");
  ServeVideo("/v/p/1/555.mp4");
  ServeVideo("/w/666.mp4", "application/octet-stream");
  RunWith("var a={\"videoId\":\"555\",\"videoUrls\":[\"" + shop_.Url("/v/p/2/555.mp4") + "\",\"" +
          shop_.Url("/v/p/1/555.mp4") + "\"]};var b={\"videoId\":\"777\"};" +
          "var c={\"videoId\":666,\"videoUrl\":\"" + shop_.Url("/w/666.mp4") + "\"};");

  EXPECT_EQ(Videos(FileTree(save_)),
            (Tree{{"123_Vantoq/主图及属性图/主图视频.mp4", VideoBytes("/v/p/2/555.mp4")},
                  {"123_Vantoq/主图及属性图/主图视频2.mp4", VideoBytes("/w/666.mp4")}}));
  // The other quality of one video is never fetched.
  EXPECT_EQ(shop_.RequestCount("/v/p/1/555.mp4"), 0);
  EXPECT_EQ(shop_.RequestCount("/v/p/2/555.mp4"), 1);
  const std::string log = Log();
  EXPECT_NE(log.find(shop_.Url("/v/p/2/555.mp4") + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(shop_.Url("/w/666.mp4") + "\r\n"), std::string::npos) << log;
  const std::string noAddress = "主图视频没有地址，未下载：videoId=777\r\n";
  EXPECT_NE(log.find(noAddress), std::string::npos) << log;
  EXPECT_EQ(log.find(noAddress), log.rfind(noAddress)) << log;
  // The example item's eleven pictures and the two videos.
  EXPECT_EQ(Counter(), "新下载：13个文件");
  EXPECT_TRUE(recorder_.failures().empty());
}

TEST_F(MainVideosJobTest, FlatInTheSaveFolderWithoutSmartClassification) {
  ServeVideo("/v/1.mp4");
  state_.SetTicked(TickControl::选择框2, false);
  RunWith("var a={\"videoUrl\":\"" + shop_.Url("/v/1.mp4") + "\"};");
  EXPECT_EQ(Videos(FileTree(save_)), (Tree{{"主图视频.mp4", VideoBytes("/v/1.mp4")}}));
}

TEST_F(MainVideosJobTest, LeftOutWithTheMainPicturesOrByTheSetting) {
  ServeVideo("/v/1.mp4");
  const std::string script = "var a={\"videoUrl\":\"" + shop_.Url("/v/1.mp4") + "\"};";
  settings_.mainVideos = false;
  RunWith(script);
  state_.SetTicked(TickControl::选择框1, false);
  settings_.mainVideos = true;
  RunWith(script);
  EXPECT_TRUE(Videos(FileTree(save_)).empty());
  EXPECT_EQ(shop_.RequestCount("/v/1.mp4"), 0);
}

TEST_F(MainVideosJobTest, AnAnswerThatIsNoVideoIsRefusedAndNextRunFetchesAgain) {
  shop_.Serve("/v/1.mp4", "<html><body>出错了</body></html>", 200, "text/html; charset=GBK");
  shop_.Serve("/v/2.mp4", "<html>not found</html>", 200, "video/mp4");
  shop_.Serve("/v/3.mp4", VideoBytes("/v/3.mp4"), 200, "text/plain");
  RunWith("var a={\"videoUrls\":[\"" + shop_.Url("/v/1.mp4") + "\",\"" + shop_.Url("/v/2.mp4") +
          "\",\"" + shop_.Url("/v/3.mp4") + "\"]};");
  EXPECT_TRUE(Videos(FileTree(save_)).empty());
  const std::string folder = GbkToUtf8(state_.GetText(TextControl::编辑框2));
  EXPECT_EQ(recorder_.failures(),
            (std::vector<std::string>{
                shop_.Url("/v/1.mp4") + " -> " + folder +
                    "\\123_Vantoq\\主图及属性图\\主图视频.mp4" + " (不是视频文件)",
                shop_.Url("/v/2.mp4") + " -> " + folder +
                    "\\123_Vantoq\\主图及属性图\\主图视频2.mp4" + " (不是视频文件)",
                shop_.Url("/v/3.mp4") + " -> " + folder +
                    "\\123_Vantoq\\主图及属性图\\主图视频3.mp4" + " (不是视频文件)"}));

  ServeVideo("/v/2.mp4");
  RunWith("var a={\"videoUrls\":[\"" + shop_.Url("/v/1.mp4") + "\",\"" + shop_.Url("/v/2.mp4") +
          "\"]};");
  EXPECT_EQ(Videos(FileTree(save_)),
            (Tree{{"123_Vantoq/主图及属性图/主图视频2.mp4", VideoBytes("/v/2.mp4")}}));
}

TEST_F(MainVideosJobTest, AVideoThatBreaksOffHalfWayLeavesNoFile) {
  const std::string whole = VideoBytes("/half.mp4") + std::string(200000, 'v');
  LoopbackServer videoServer;
  videoServer.server().Get("/half.mp4", [&whole](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(whole.size(), "video/mp4",
                             [&whole](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset == 0) {
                                 sink.write(whole.data(), whole.size() / 2);
                               }
                               return false;  // the connection breaks off half-way
                             });
  });
  videoServer.Start();
  RunWith("var a={\"videoUrl\":\"" + videoServer.Url("/half.mp4") + "\"};");
  const Tree tree = FileTree(save_);
  EXPECT_TRUE(Videos(tree).empty());
  for (const auto& [path, bytes] : tree) {
    EXPECT_LT(bytes.size(), whole.size() / 2) << path;  // no piece of it under any name
  }
  ASSERT_EQ(recorder_.failures().size(), 1u);
  EXPECT_NE(recorder_.failures()[0].find("主图视频.mp4 (网络错误)"), std::string::npos)
      << recorder_.failures()[0];
}

// A video larger than what a transfer holds in memory goes to its file as it arrives.
std::string LargeVideo(const std::string& target, std::size_t size) {
  std::string bytes = VideoBytes(target);
  bytes.reserve(size);
  for (std::size_t i = 0; bytes.size() < size; ++i) {
    bytes.push_back(static_cast<char>(i * 131 % 251));
  }
  return bytes;
}

TEST_F(MainVideosJobTest, ALargeVideoGoesToItsFileWhole) {
  const std::string large = LargeVideo("/v/big.mp4", kSpillBytes * 2 + 12345);
  shop_.Serve("/v/big.mp4", large, 200, "video/mp4");
  RunWith("var a={\"videoUrl\":\"" + shop_.Url("/v/big.mp4") + "\"};");
  const Tree videos = Videos(FileTree(save_));
  ASSERT_EQ(videos.size(), 1u) << testing::PrintToString(recorder_.failures());
  EXPECT_TRUE(videos.begin()->second == large) << "the saved video differs";
  EXPECT_TRUE(recorder_.failures().empty());
}

// A video server that sends its bytes in chunks, without a Content-Length, and can break off
// after `sendBytes` of them.
class ChunkedVideoServer {
 public:
  ChunkedVideoServer(std::string body, std::size_t sendBytes, std::string path = "/v.mp4")
      : body_(std::move(body)), sendBytes_(sendBytes), path_(std::move(path)) {
    server_.server().Get(path_, [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider(
          "video/mp4", [this](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= sendBytes_) {
              if (sendBytes_ < body_.size()) {
                return false;  // broken off
              }
              sink.done();
              return true;
            }
            const std::size_t piece = std::min<std::size_t>(256 * 1024, sendBytes_ - offset);
            if (!sink.write(body_.data() + offset, piece)) {
              return false;
            }
            sent_ += piece;
            return true;
          });
    });
    server_.Start();
  }
  std::string Url() const { return server_.Url(path_); }
  // The body bytes that went out to the connection (the system may still hold some of them).
  std::size_t Sent() const { return sent_; }

 private:
  std::string body_;
  std::size_t sendBytes_;
  std::string path_;
  std::atomic<std::size_t> sent_{0};
  LoopbackServer server_;
};

// A page names at most a handful of videos that are fetched; one log line tells of the rest.
TEST_F(MainVideosJobTest, AtMostAHandfulOfVideosAnItem) {
  constexpr int kNamed = 12;
  std::string list;
  for (int i = 1; i <= kNamed; ++i) {
    const std::string target = "/v/" + std::to_string(i) + ".mp4";
    ServeVideo(target);
    list += (i > 1 ? ",\"" : "\"") + shop_.Url(target) + "\"";
  }
  RunWith("var a={\"videoUrls\":[" + list + "]};");
  EXPECT_EQ(Videos(FileTree(save_)).size(), kMostMainVideos);
  int fetched = 0;
  for (int i = 1; i <= kNamed; ++i) {
    fetched += shop_.RequestCount("/v/" + std::to_string(i) + ".mp4");
  }
  EXPECT_EQ(fetched, static_cast<int>(kMostMainVideos));
  const std::string log = Log();
  EXPECT_NE(log.find("主图视频超过5个，其余7个未下载\r\n"), std::string::npos) << log;
  EXPECT_TRUE(recorder_.failures().empty());
}

// Videos count with the pictures of their phase: past its number they are not fetched.
TEST_F(MainVideosJobTest, VideosCountWithThePicturesOfThePhase) {
  ServeVideo("/v/1.mp4");
  settings_.budgets.picturesPerPhase = 1;
  RunWith("var a={\"videoUrl\":\"" + shop_.Url("/v/1.mp4") + "\"};");
  EXPECT_TRUE(Videos(FileTree(save_)).empty());
  EXPECT_EQ(shop_.RequestCount("/v/1.mp4"), 0);
  const std::vector<std::string> failures = recorder_.failures();
  EXPECT_TRUE(std::ranges::any_of(failures, [](const std::string& failure) {
    return failure.find("主图视频.mp4 (图片数量超限)") != std::string::npos;
  }));
}

// Videos that arrive side by side count against the job's bytes as they arrive: together
// they cannot take more than its budget before any of them lands, and those past it end then.
TEST_F(MainVideosJobTest, VideosSideBySideStayWithinTheJobsBytes) {
  constexpr std::size_t kMiB = 1024 * 1024;
  constexpr std::size_t kVideoBytes = 24 * kMiB;
  settings_.budgets.bytesPerJob = 8 * kMiB;
  const std::string large = LargeVideo("/v.mp4", kVideoBytes);
  std::vector<std::unique_ptr<ChunkedVideoServer>> servers;
  std::string list;
  for (int i = 0; i < 4; ++i) {
    servers.push_back(std::make_unique<ChunkedVideoServer>(large, large.size(),
                                                           "/v" + std::to_string(i) + ".mp4"));
    list += (i > 0 ? ",\"" : "\"") + servers.back()->Url() + "\"";
  }
  RunWith("var a={\"videoUrls\":[" + list + "]};");
  std::size_t sent = 0;
  for (const auto& server : servers) {
    sent += server->Sent();
  }
  // What went out past the budget is at most what the connections hold on their way.
  EXPECT_LT(sent, 2 * kVideoBytes);
  EXPECT_TRUE(Videos(FileTree(save_)).empty());
  const std::vector<std::string> failures = recorder_.failures();
  ASSERT_EQ(failures.size(), 4u);
  for (const std::string& failure : failures) {
    EXPECT_NE(failure.find("(下载总量超限)"), std::string::npos) << failure;
  }
  for (const auto& [path, bytes] : FileTree(save_)) {
    EXPECT_LT(bytes.size(), kSpillBytes) << path << " is left over";
  }
}

// A video whose first bytes are no video's (an error page sent as an endless body) is given up
// at those bytes, not once the whole body is in.
TEST_F(MainVideosJobTest, AnAnswerThatStartsAsNoVideoIsGivenUpAtItsFirstBytes) {
  constexpr std::size_t kBodyBytes = 24 * 1024 * 1024;
  ChunkedVideoServer server("<html>" + std::string(kBodyBytes, ' '), kBodyBytes);
  RunWith("var a={\"videoUrl\":\"" + server.Url() + "\"};");
  EXPECT_LT(server.Sent(), kBodyBytes / 2);
  EXPECT_TRUE(Videos(FileTree(save_)).empty());
  ASSERT_EQ(recorder_.failures().size(), 1u);
  EXPECT_NE(recorder_.failures()[0].find("主图视频.mp4 (不是视频文件)"), std::string::npos)
      << recorder_.failures()[0];
  for (const auto& [path, bytes] : FileTree(save_)) {
    EXPECT_LT(bytes.size(), kSpillBytes) << path << " is left over";
  }
}

TEST_F(MainVideosJobTest, ALargeVideoThatBreaksOffLeavesNoFileNorPieceOfOne) {
  const std::string large = LargeVideo("/v.mp4", kSpillBytes * 2);
  ChunkedVideoServer server(large, kSpillBytes + kSpillBytes / 2);
  RunWith("var a={\"videoUrl\":\"" + server.Url() + "\"};");
  for (const auto& [path, bytes] : FileTree(save_)) {
    EXPECT_LT(bytes.size(), kSpillBytes) << path;
  }
  ASSERT_EQ(recorder_.failures().size(), 1u);
  EXPECT_NE(recorder_.failures()[0].find("主图视频.mp4 (网络错误)"), std::string::npos)
      << recorder_.failures()[0];
}

// The cap of a video holds whether the answer announces its length or not.
TEST_F(MainVideosJobTest, AVideoPastItsCapIsRefusedAndLeavesNoFile) {
  settings_.fetchLimits.video = {static_cast<std::int64_t>(kSpillBytes + kSpillBytes / 4), 0};
  const std::string large = LargeVideo("/v.mp4", kSpillBytes * 2);
  shop_.Serve("/v/announced.mp4", large, 200, "video/mp4");
  ChunkedVideoServer unannounced(large, large.size());
  RunWith("var a={\"videoUrls\":[\"" + shop_.Url("/v/announced.mp4") + "\",\"" + unannounced.Url() +
          "\"]};");
  for (const auto& [path, bytes] : FileTree(save_)) {
    EXPECT_LT(bytes.size(), kSpillBytes) << path;
  }
  const std::vector<std::string> failures = recorder_.failures();
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[0].find("主图视频.mp4 (文件过大)"), std::string::npos) << failures[0];
  EXPECT_NE(failures[1].find("主图视频2.mp4 (文件过大)"), std::string::npos) << failures[1];
}

// A large video is on the disk already when it lands: the free space it leaves is measured
// once, not with its size taken off a second time, and it is kept when that is enough.
TEST_F(MainVideosJobTest, ALargeVideoIsKeptWhenTheFreeSpaceItLeavesIsEnough) {
  const std::string large = LargeVideo("/v/big.mp4", kSpillBytes * 2);
  shop_.Serve("/v/big.mp4", large, 200, "video/mp4");
  constexpr std::uint64_t kMiB = 1024 * 1024;
  struct Case {
    const char* name;
    std::int64_t leftOver;  // what the video leaves free beyond what is kept, about
    bool kept;
  };
  const Case cases[] = {
      {"leaves more than is kept", 2 * kMiB, true},
      {"leaves less than is kept", -2 * static_cast<std::int64_t>(kMiB), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(save_);
    fs::create_directories(save_);
    const std::size_t before = recorder_.failures().size();
    SmallDisk disk(save_.string(), 64 * kMiB);
    if (!disk.ready()) {
      GTEST_SKIP() << "small disk: " << disk.why();
    }
    const std::optional<std::uint64_t> free = FreeDiskBytes(Utf8Of(save_));
    ASSERT_TRUE(free);
    settings_.budgets.keepFreeBytes = *free - large.size() - c.leftOver;
    RunWith("var a={\"videoUrl\":\"" + shop_.Url("/v/big.mp4") + "\"};");
    const Tree videos = Videos(FileTree(save_));
    if (c.kept) {
      ASSERT_EQ(videos.size(), 1u);
      EXPECT_TRUE(videos.begin()->second == large) << "the saved video differs";
    }
    const std::vector<std::string> all = recorder_.failures();
    const std::vector<std::string> failures(all.begin() + static_cast<std::ptrdiff_t>(before),
                                            all.end());
    const bool videoLeftOut = std::ranges::any_of(failures, [](const std::string& failure) {
      return failure.find("主图视频.mp4 (磁盘空间不足)") != std::string::npos;
    });
    EXPECT_EQ(videoLeftOut, !c.kept);
    if (c.kept) {
      EXPECT_TRUE(failures.empty()) << failures[0];
    }
    if (!c.kept) {
      EXPECT_TRUE(videos.empty());
    }
  }
}

// A video larger than what its disk has free is given up while it arrives, once what it
// would leave is less than is kept: before the disk is full, and told as low free space.
TEST_F(MainVideosJobTest, AVideoThatWouldFillTheDiskIsGivenUpBeforeItDoes) {
  constexpr std::size_t kMiB = 1024 * 1024;
  SmallDisk disk(save_.string(), 24 * kMiB);
  if (!disk.ready()) {
    GTEST_SKIP() << "small disk: " << disk.why();
  }
  const std::string huge = LargeVideo("/v/huge.mp4", 32 * kMiB);
  shop_.Serve("/v/huge.mp4", huge, 200, "video/mp4");
  settings_.budgets.keepFreeBytes = 2 * kMiB;
  RunWith("var a={\"videoUrl\":\"" + shop_.Url("/v/huge.mp4") + "\"};");
  EXPECT_TRUE(Videos(FileTree(save_)).empty());
  const std::vector<std::string> failures = recorder_.failures();
  ASSERT_EQ(failures.size(), 1u) << testing::PrintToString(failures);
  EXPECT_NE(failures[0].find("主图视频.mp4 (磁盘空间不足)"), std::string::npos) << failures[0];
  for (const auto& [path, bytes] : FileTree(save_)) {
    EXPECT_LT(bytes.size(), kSpillBytes) << path << " is left over";
  }
}

TEST(MainVideoFileNameTest, FirstUnnumberedThenFromTwo) {
  EXPECT_EQ(GbkToUtf8(MainVideoFileName(1)), "主图视频.mp4");
  EXPECT_EQ(GbkToUtf8(MainVideoFileName(2)), "主图视频2.mp4");
  EXPECT_EQ(GbkToUtf8(MainVideoFileName(12)), "主图视频12.mp4");
}

}  // namespace
}  // namespace kelvrane::test
