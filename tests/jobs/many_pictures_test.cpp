// An item page that names thousands of pictures: the harvest keeps to the connection limits,
// saves every picture under its own name and ends. (bench/parallel_fetch_bench.cpp measures
// ten thousand, and the memory they take.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/codepage.h"
#include "job_test_support.h"
#include "jobs/harvest_context.h"
#include "support/loopback_server.h"
#include "support/mock_marketplace.h"
#include "support/request_counter.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr int kPictures = 500;  // under wine every file costs much more
// "?" cannot stand in a Windows file name.
constexpr const char* kQuery = "";
#else
constexpr int kPictures = 2000;
// Address names keep their query; a "?" in a name makes every existence test a wildcard one.
constexpr const char* kQuery = "?v=1";
#endif

// Serves the item page and /p/<n>.jpg, and counts the connections and the requests under way.
class CountingShop {
 public:
  CountingShop() {
    server_.server().Get("/item.htm", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(page_, "text/html");
    });
    server_.server().Get(R"(/p/(\d+)\.jpg)",
                         [this](const httplib::Request& req, httplib::Response& res) {
                           const RequestCounter::Visit visit(counter_, req);
                           res.set_content(MockMarketplace::PictureBytes(req.path), "image/jpeg");
                         });
    server_.server().new_task_queue = [] { return new httplib::ThreadPool(24); };
    server_.server().set_keep_alive_max_count(100000);
    server_.server().set_tcp_nodelay(true);  // answers leave at once, not after an ACK
    server_.Start();
    for (int i = 1; i <= kPictures; ++i) {
      page_ += "<img src=\"" + PictureUrl(i) + "\">\n";
    }
  }
  std::string PictureUrl(int i) const {
    return server_.Url("/p/" + std::to_string(i) + ".jpg") + kQuery;
  }
  std::string ItemUrl() const { return server_.Url("/item.htm?id=5"); }
  const RequestCounter& Counted() const { return counter_; }

 private:
  RequestCounter counter_;
  std::string page_;
  LoopbackServer server_;
};

TEST(ManyPicturesTest, ThousandsOfPicturesKeepToTheConnectionLimitsAndAllLand) {
  CountingShop shop;
  const fs::path save = fs::path(MakeTempFolder("many")) / "save";
  fs::create_directories(save);
  WindowState state;
  state.SetText(TextControl::编辑框2, Utf8ToGbk(Utf8Of(save)));
  state.SetText(TextControl::编辑框4, shop.ItemUrl());
  state.SetTicked(TickControl::选择框2, false);  // address names
  state.SetTicked(TickControl::选择框3, false);
  // Time limits a loaded machine never reaches, and room for every picture in one phase.
  JobSettings settings = DefaultJobSettings();
  settings.budgets.picturesPerPhase = kPictures;
  RunHarvestJob(state, settings);

  EXPECT_EQ(GbkToUtf8(state.GetText(TextControl::透明标签4)),
            "新下载：" + std::to_string(kPictures) + "个文件");
  EXPECT_TRUE(state.ButtonEnabled());
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(save)) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, static_cast<std::size_t>(kPictures));
  for (int i : {1, kPictures / 2, kPictures}) {
    const std::string name = std::to_string(i) + ".jpg" + kQuery;
    EXPECT_EQ(ReadFileBytes(save / name),
              MockMarketplace::PictureBytes("/p/" + name.substr(0, name.find('?'))))
        << name;
  }
  EXPECT_LE(shop.Counted().MostAtOnce(), kConnectionLimits.perHost);
  EXPECT_LE(shop.Counted().Connections(), static_cast<std::size_t>(kConnectionLimits.perHost));
}

}  // namespace
}  // namespace kelvrane::test
