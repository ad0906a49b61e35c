// The main videos of pages of growing size made of one piece over and over: addresses on the
// video hosts that never end, lists that never close. The time should grow in step with the
// size.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "pages/main_videos.h"

namespace {

using namespace kelvrane;

constexpr std::string_view kPieces[] = {
    "//cloud.video.taobao.com/",
    "\\/\\/tbm.alicdn.com\\/",
    "\"videoUrl\":\"//cloud.video.taobao.com/a",
    "\"videoUrls\":[",
    "{\"videoUrls\":{\"a\":[",
};

void BM_MainVideosOnRepeatedPieces(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const std::string_view piece = kPieces[static_cast<std::size_t>(state.range(1))];
  std::string page;
  while (page.size() < bytes) {
    page += piece;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(MainVideosOf(page, "https"));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
  state.SetComplexityN(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_MainVideosOnRepeatedPieces)
    ->ArgsProduct({benchmark::CreateRange(64 << 10, 1 << 20, 4),
                   benchmark::CreateDenseRange(0, std::size(kPieces) - 1, 1)})
    ->Unit(benchmark::kMillisecond);

}  // namespace
