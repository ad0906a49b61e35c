// Reading a 50 MB body from a loopback server: FetchBytes against the curl command line on the
// same server, with the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "support/loopback_server.h"
#include "web/fetch.h"

namespace {

constexpr std::size_t kBodyBytes = 50u * 1024 * 1024;
constexpr double kMegabyte = 1024.0 * 1024.0;

// Serves the body from one small repeating block, so the server keeps no copy of it and the
// process's peak memory shows what the fetch itself holds.
class BigBodyServer {
 public:
  static BigBodyServer& Instance() {
    static BigBodyServer server;
    return server;
  }
  std::string Url() const { return server_.Url("/big.bin"); }

 private:
  BigBodyServer() : block_(64 * 1024, '\0') {
    for (std::size_t i = 0; i < block_.size(); ++i) {
      block_[i] = static_cast<char>(i * 31 % 251);
    }
    server_.server().Get("/big.bin", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(
          kBodyBytes, "application/octet-stream",
          [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            const std::size_t n = std::min({length, block_.size(), kBodyBytes - offset});
            return sink.write(block_.data(), n);
          });
    });
    server_.Start();
  }

  kelvrane::test::LoopbackServer server_;
  std::string block_;
};

double PeakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) * 1024.0 / kMegabyte;  // ru_maxrss is in KiB
}

void BM_FetchBytes50MB(benchmark::State& state) {
  const std::string url = BigBodyServer::Instance().Url();
  for (auto _ : state) {
    const kelvrane::Bytes body = kelvrane::FetchBytes(url);
    if (body.size() != kBodyBytes) {
      state.SkipWithError("short body");
      break;
    }
    benchmark::DoNotOptimize(body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
  state.counters["body_MB"] = static_cast<double>(kBodyBytes) / kMegabyte;
  state.counters["peak_rss_MB"] = PeakResidentMegabytes();
  state.counters["peak_over_body"] = PeakResidentMegabytes() * kMegabyte / kBodyBytes;
}
BENCHMARK(BM_FetchBytes50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The same body read by `curl -s -o /dev/null`, process start included.
void BM_CurlCommandLine50MB(benchmark::State& state) {
  const std::string command = "curl -s -o /dev/null '" + BigBodyServer::Instance().Url() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("curl command failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodyBytes));
}
BENCHMARK(BM_CurlCommandLine50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
