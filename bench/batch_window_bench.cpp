// A batch of small items run the two ways the program runs one: as kelvrane-cli runs it (the
// batch driver on the calling thread) and as the batch window runs it (BatchRun: the driver on
// a thread of its own, each item's end posted back to the owner's thread). Both fetch the
// next items' pages ahead within the same connection limits, so the window's time should be
// the command line's. Every answer waits a fixed time, a stand-in for the network's round
// trip; the counters give the floor (the distinct requests six at a time, at least page ->
// document -> picture) and each run's time against it.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/codepage.h"
#include "jobs/batch_driver.h"
#include "jobs/batch_run.h"
#include "jobs/job_settings.h"
#include "jobs/launcher.h"
#include "jobs/window_state.h"
#include "support/loopback_server.h"

namespace {

using namespace kelvrane;

constexpr int kMainPictures = 5;
constexpr int kDescriptionPictures = 10;
constexpr int kSheetPictures = 2;
constexpr std::size_t kPictureBytes = 30 * 1024;

// Item k names its own main pictures, a style sheet and a description document with pictures
// of their own; every answer waits `delayMs`. Counts the distinct targets asked for.
class DelayedShop {
 public:
  explicit DelayedShop(int delayMs) : picture_(kPictureBytes, 'p') {
    httplib::Server& server = server_.server();
    server.Get(R"(/tb/item.htm)",
               [this, delayMs](const httplib::Request& req, httplib::Response& res) {
                 Wait(req, delayMs);
                 const std::string k = req.get_param_value("id");
                 std::string thumbs;
                 for (int i = 1; i <= kMainPictures; ++i) {
                   thumbs += "<li><a href=\"#\"><img src=\"" + Base() + "/img/" + k + "/m" +
                             std::to_string(i) + ".jpg_50x50.jpg\"></a></li>";
                 }
                 res.set_content(
                     Gbk("<!DOCTYPE html><html><head><meta charset=\"gbk\"><title>批量宝贝 ") + k +
                         Gbk("-淘宝网</title><link rel=\"stylesheet\" href=\"") + Base() + "/css/" +
                         k + ".css?v=1\"><script>var g_config={};g_config.dynamicScript(\"" +
                         Base() + "/tb/desc" + k + ".js\");</script></head><body>" +
                         "<ul id=\"J_UlThumb\" class=\"tb-thumb\">" + thumbs +
                         "</ul><div class=\"tb-price\"><em class=\"tb-rmb-num\">59.00</em></div>"
                         "</body></html>",
                     "text/html; charset=gbk");
               });
    server.Get(R"(/tb/desc(\d+)\.js)",
               [this, delayMs](const httplib::Request& req, httplib::Response& res) {
                 Wait(req, delayMs);
                 const std::string k = req.matches[1];
                 std::string rows;
                 for (int i = 1; i <= kDescriptionPictures; ++i) {
                   rows += "<p><img src=\"" + Base() + "/img/" + k + "/d" + std::to_string(i) +
                           ".jpg\" /></p>";
                 }
                 res.set_content("var desc='" + rows + "';", "text/html; charset=gbk");
               });
    server.Get(R"(/css/(\d+)\.css)",
               [this, delayMs](const httplib::Request& req, httplib::Response& res) {
                 Wait(req, delayMs);
                 const std::string k = req.matches[1];
                 std::string sheet;
                 for (int i = 1; i <= kSheetPictures; ++i) {
                   sheet += ".c" + std::to_string(i) + "{background:url(" + Base() + "/img/" + k +
                            "/c" + std::to_string(i) + ".png)}\n";
                 }
                 res.set_content(sheet, "text/css");
               });
    server.Get(R"(/img/.*)", [this, delayMs](const httplib::Request& req, httplib::Response& res) {
      Wait(req, delayMs);
      res.set_content(picture_, "image/jpeg");
    });
    server.new_task_queue = [] { return new httplib::ThreadPool(24); };
    server.set_keep_alive_max_count(1000);
    server.set_tcp_nodelay(true);
    server_.Start();
  }
  std::string Base() const { return server_.Url(""); }
  std::string Item(int k) const { return server_.Url("/tb/item.htm?id=" + std::to_string(k)); }
  std::size_t Distinct() {
    std::lock_guard lock(mutex_);
    return asked_.size();
  }
  void Forget() {
    std::lock_guard lock(mutex_);
    asked_.clear();
  }

 private:
  void Wait(const httplib::Request& req, int delayMs) {
    {
      std::lock_guard lock(mutex_);
      asked_.insert(req.target);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  }

  std::string picture_;
  std::mutex mutex_;
  std::set<std::string> asked_;
  test::LoopbackServer server_;
};

class SaveFolder {
 public:
  SaveFolder()
      : path_((std::filesystem::temp_directory_path() / "kelvrane-batch-XXXXXX").string()) {
    made_ = ::mkdtemp(path_.data()) != nullptr;
  }
  ~SaveFolder() {
    Empty();
    std::filesystem::remove(path_);
  }
  void Empty() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }
  const std::string& path() const { return path_; }
  bool made() const { return made_; }

 private:
  std::string path_;
  bool made_ = false;
};

void Prepare(WindowState& state, const SaveFolder& folder) {
  state.SetText(TextControl::编辑框2, folder.path());
  state.SetTicked(TickControl::选择框1, true);
  state.SetTicked(TickControl::选择框2, true);
  state.SetTicked(TickControl::选择框3, false);
  state.SetTicked(TickControl::选择框4, true);
}

// What kelvrane-cli does with its list: the driver runs the items in turn on this thread.
void RunAsTheCli(WindowState& state, DownloadLauncher& launcher, const TextList& items) {
  std::size_t next = 0;
  BatchDriver driver(state, launcher.settings(), kItemsAhead,
                     [&items, &next]() -> std::optional<BatchDriver::Item> {
                       if (next == items.size()) {
                         return std::nullopt;
                       }
                       const std::size_t key = next++;
                       return BatchDriver::Item{key, items[key]};
                     });
  while (const std::optional<BatchDriver::Item> item = driver.Next()) {
    JobResult result;
    driver.Run(*item, state, launcher, result);
  }
}

// What the batch window does: the run on a thread of its own, its news posted to this thread,
// which handles them as the window's event loop would until the run has ended.
void RunAsTheWindow(WindowState& state, DownloadLauncher& launcher, const TextList& items) {
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<std::function<void()>> queue;
  BatchRun run(state, launcher,
               [&](std::function<void()> routine) {
                 {
                   std::lock_guard lock(mutex);
                   queue.push_back(std::move(routine));
                 }
                 posted.notify_one();
               },
               {});
  run.Start(items);
  while (run.JobInFlight()) {
    std::function<void()> routine;
    {
      std::unique_lock lock(mutex);
      posted.wait(lock, [&] { return !queue.empty(); });
      routine = std::move(queue.front());
      queue.pop_front();
    }
    routine();
  }
}

void BM_Batch(benchmark::State& bench, bool window) {
  const int items = static_cast<int>(bench.range(0));
  const int delayMs = static_cast<int>(bench.range(1));
  DelayedShop shop(delayMs);
  SaveFolder folder;
  if (!folder.made()) {
    bench.SkipWithError("no temporary folder");
    return;
  }
  TextList list;
  for (int k = 1; k <= items; ++k) {
    list.push_back(shop.Item(k));
  }
  std::vector<std::thread> threads;
  double seconds = 0;
  std::size_t distinct = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    folder.Empty();
    shop.Forget();
    WindowState state;
    Prepare(state, folder);
    DownloadLauncher launcher(state, DefaultJobSettings(), {},
                              [&threads](std::function<void()> routine) {
                                threads.emplace_back(std::move(routine));
                                return true;
                              });
    bench.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (window) {
      RunAsTheWindow(state, launcher, list);
    } else {
      RunAsTheCli(state, launcher, list);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bench.PauseTiming();
    for (std::thread& thread : threads) {
      thread.join();
    }
    threads.clear();
    distinct = shop.Distinct();
    bench.ResumeTiming();
  }
  const double floor =
      static_cast<double>(std::max<std::size_t>(3, (distinct + 5) / 6)) * delayMs / 1000.0;
  bench.counters["requests"] = static_cast<double>(distinct);
  bench.counters["floor_s"] = floor;
  bench.counters["x_floor"] = seconds / static_cast<double>(bench.iterations()) / floor;
}

void BM_BatchAsTheCli(benchmark::State& bench) {
  BM_Batch(bench, false);
}
void BM_BatchAsTheWindow(benchmark::State& bench) {
  BM_Batch(bench, true);
}

// 30 items and 60 items, each of 17 pictures and 3 texts, at 30 ms a round trip.
BENCHMARK(BM_BatchAsTheCli)
    ->Args({30, 30})
    ->Args({60, 30})
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_BatchAsTheWindow)
    ->Args({30, 30})
    ->Args({60, 30})
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace
