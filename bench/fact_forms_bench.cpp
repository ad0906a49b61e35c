// The facts of today's page forms on pages of growing size made of one piece over and over:
// forms that never end, cuts without their end marker, values that are no number. The time
// should grow in step with the size.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "pages/item_facts.h"

namespace {

using namespace kelvrane;

constexpr std::string_view kPieces[] = {
    "class=\"d-title\">",     "<span class=\"disc\">", "data-range='",
    "priceRange:[[1, 2], ",   "\"skuMap\":{",          "\"price\":\"a\" x",
    "\"subject\":\"a\n",      "\"price\":\"1e999\",",  "TShop.Setup({\"title\":\"",
    "g_config = { title: 'x",
};

void BM_FactsOnRepeatedPieces(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const std::string_view piece = kPieces[static_cast<std::size_t>(state.range(1))];
  std::string page;
  while (page.size() < bytes) {
    page += piece;
  }
  for (auto _ : state) {
    for (PageKind kind : {PageKind::Tmall, PageKind::Taobao, PageKind::Alibaba1688}) {
      benchmark::DoNotOptimize(ItemTitle(page, kind, "-tmall"));
      benchmark::DoNotOptimize(ItemPrice(page, kind));
      benchmark::DoNotOptimize(ItemCategoryAndShop(page, kind));
      benchmark::DoNotOptimize(ItemPlace(page, kind, ""));
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
  state.SetComplexityN(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_FactsOnRepeatedPieces)
    ->ArgsProduct({benchmark::CreateRange(64 << 10, 1 << 20, 4),
                   benchmark::CreateDenseRange(0, std::size(kPieces) - 1, 1)})
    ->Unit(benchmark::kMillisecond);

// A title of markup and "&#" over and over with no ";": each reference start is looked at for a few
// bytes.
void BM_TitleOfReferenceStarts(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  std::string page = "<title><b>";
  while (page.size() < bytes) {
    page += "&#";
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ItemTitle(page, PageKind::Taobao, "-tmall"));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
  state.SetComplexityN(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_TitleOfReferenceStarts)
    ->RangeMultiplier(4)
    ->Range(64 << 10, 1 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
