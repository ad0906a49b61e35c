// The item's SKUs on a 16 MiB page: 1,000 SKUs in the data objects of today's pages, the rest
// of the page filler that names their keys now and then; and a map of 100,000 SKUs, past the
// cap. Reading the record should take well under a second, growing in step with the page, and
// hold a small multiple of the page (the counter "peak MiB" is the process's peak resident
// size after the runs).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "pages/sku_record.h"

namespace {

using namespace kelvrane;

constexpr std::size_t kPageBytes = std::size_t{16} << 20;

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Filler that holds the keys without objects after them, and markup.
std::string Filler(std::size_t bytes) {
  const std::string piece =
      "<div class=\"sku\">skuBase sku2info \"skuMap\" <li data-value=\"x\">减1</li></div>\n";
  std::string filler;
  filler.reserve(bytes + piece.size());
  while (filler.size() < bytes) {
    filler += piece;
  }
  return filler;
}

std::string PageAppPage(int skus) {
  std::string props = "{\"pid\":\"1627207\",\"name\":\"颜色分类\",\"values\":[";
  std::string paths;
  std::string infos;
  for (int i = 0; i < skus; ++i) {
    const std::string id = std::to_string(i);
    props += (i ? "," : "") + std::string("{\"vid\":\"") + id + "\",\"name\":\"色" + id + "\"}";
    paths += (i ? "," : "") + std::string("{\"propPath\":\"1627207:") + id + "\",\"skuId\":\"" +
             std::to_string(100000 + i) + "\"}";
    infos += (i ? "," : "") + std::string("\"") + std::to_string(100000 + i) +
             "\":{\"quantity\":5,\"price\":{\"priceText\":\"1490\"}}";
  }
  props += "]}";
  std::string page = "window.__ICE_APP_CONTEXT__={\"res\":{\"skuBase\":{\"props\":[" + props +
                     "],\"skus\":[" + paths + "]},\"skuCore\":{\"sku2info\":{" + infos + "}}}};";
  page += Filler(kPageBytes - page.size());
  return page;
}

std::string SkuMapPage(int skus) {
  std::string page = "Hub.config.set('sku', {valItemInfo: {skuMap: {";
  for (int i = 0; i < skus; ++i) {
    page += "\";1627207:" + std::to_string(i) + ";\":{\"price\":\"75.00\",\"stock\":\"2\"},";
  }
  page += "}}});";
  if (page.size() < kPageBytes) {
    page += Filler(kPageBytes - page.size());
  }
  return page;
}

void ReadRecord(benchmark::State& state, const std::string& page, PageKind kind) {
  for (auto _ : state) {
    const SkuRecord record = ReadSkuRecord(page, kind);
    benchmark::DoNotOptimize(PropertyValuesField(record));
    benchmark::DoNotOptimize(SaleCombinationsField(record, "1000", ""));
    benchmark::DoNotOptimize(PropertyAliasesField(record));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size()));
  state.counters["page MiB"] = static_cast<double>(page.size()) / (1 << 20);
  state.counters["peak MiB"] = PeakMiB();
}

void BM_SkusOfThePageApp(benchmark::State& state) {
  ReadRecord(state, PageAppPage(static_cast<int>(state.range(0))), PageKind::Taobao);
}
BENCHMARK(BM_SkusOfThePageApp)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SkusOfTheSkuMap(benchmark::State& state) {
  ReadRecord(state, SkuMapPage(static_cast<int>(state.range(0))), PageKind::Taobao);
}
BENCHMARK(BM_SkusOfTheSkuMap)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
