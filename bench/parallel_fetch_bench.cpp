// N pictures saved through one job's fetcher from a loopback server that waits a fixed time
// before every answer. With 6 connections per host the best a job can do is ceil(N / 6) waits;
// the counters show that floor and the time measured against it, and the process's peak
// memory: ten thousand pictures of 60 KiB (586 MiB) pass through without being held.
// BM_WildcardNamedPictures saves them as a harvest does, each after asking whether its file is
// there, under names that hold a "?" from the address: each question matches the name against
// the saves still under way and the folder.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "jobs/job_fetcher.h"
#include "jobs/job_settings.h"
#include "support/loopback_server.h"

namespace {

using namespace kelvrane;

constexpr std::size_t kPictureBytes = 60 * 1024;

class DelayedPictureServer {
 public:
  explicit DelayedPictureServer(int delayMs) : picture_(kPictureBytes, 'p') {
    server_.server().Get(R"(/p/(\d+)\.jpg)",
                         [this, delayMs](const httplib::Request&, httplib::Response& res) {
                           std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                           res.set_content(picture_, "image/jpeg");
                         });
    // Enough workers that 16 connections are served at once.
    server_.server().new_task_queue = [] { return new httplib::ThreadPool(24); };
    server_.server().set_keep_alive_max_count(1000);  // connections end only when idle
    // Sends each answer at once: without it the body waits behind the header for the client's
    // delayed acknowledgement (some 40 ms) on every kept-alive connection.
    server_.server().set_tcp_nodelay(true);
    server_.Start();
  }
  std::string Url(int number) const { return server_.Url("/p/" + std::to_string(number) + ".jpg"); }

 private:
  std::string picture_;
  test::LoopbackServer server_;
};

// A temporary folder for the pictures, emptied before each run and removed at the end.
class PictureFolder {
 public:
  PictureFolder()
      : path_((std::filesystem::temp_directory_path() / "kelvrane-fetch-XXXXXX").string()),
        made_(::mkdtemp(path_.data()) != nullptr) {}
  ~PictureFolder() {
    std::error_code ignored;
    if (made_) {
      std::filesystem::remove_all(path_, ignored);
    }
  }
  PictureFolder(const PictureFolder&) = delete;
  PictureFolder& operator=(const PictureFolder&) = delete;

  bool made() const { return made_; }
  const std::string& path() const { return path_; }
  void Empty() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      std::filesystem::remove(entry.path(), ignored);
    }
  }

 private:
  std::string path_;
  bool made_;
};

// The compiled-in settings with room for `count` pictures in one phase.
JobSettings ManyPictureSettings(int count) {
  JobSettings settings = DefaultJobSettings();
  settings.budgets.picturesPerPhase = static_cast<std::size_t>(count);
  return settings;
}

void BM_ParallelPictureSaves(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const int delayMs = static_cast<int>(state.range(1));
  DelayedPictureServer server(delayMs);
  const PictureFolder pictures;
  if (!pictures.made()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string& folder = pictures.path();
  const JobSettings settings = ManyPictureSettings(count);  // one connection pool for every run
  double totalSeconds = 0;
  for (auto _ : state) {
    pictures.Empty();
    const auto start = std::chrono::steady_clock::now();
    JobFetcher fetcher(settings);
    for (int i = 0; i < count; ++i) {
      fetcher.SavePicture(server.Url(i), folder, folder + "/" + std::to_string(i) + ".jpg");
    }
    fetcher.Finish();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    totalSeconds += seconds;
  }
  const double floorSeconds = ((count + 5) / 6) * delayMs / 1000.0;
  state.counters["floor_ms"] = floorSeconds * 1000.0;
  if (floorSeconds > 0 && state.iterations() > 0) {
    state.counters["to_floor"] =
        totalSeconds / static_cast<double>(state.iterations()) / floorSeconds;
  }
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) == 0) {
    state.counters["peak_rss_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
}
BENCHMARK(BM_ParallelPictureSaves)
    ->ArgNames({"pictures", "delay_ms"})
    ->Args({6, 30})
    ->Args({60, 30})
    ->Args({150, 30})
    ->Args({60, 100})
    ->Args({150, 0})
    ->Args({10000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

void BM_WildcardNamedPictures(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  DelayedPictureServer server(0);
  const PictureFolder pictures;
  if (!pictures.made()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string& folder = pictures.path();
  const JobSettings settings = ManyPictureSettings(count);
  for (auto _ : state) {
    pictures.Empty();
    const auto start = std::chrono::steady_clock::now();
    JobFetcher fetcher(settings);
    for (int i = 0; i < count; ++i) {
      const std::string path = folder + "/" + std::to_string(i) + ".jpg?v=1";
      if (!fetcher.PathExists(folder, path)) {
        fetcher.SavePicture(server.Url(i), folder, path);
      }
    }
    fetcher.Finish();
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_WildcardNamedPictures)
    ->ArgName("pictures")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace
