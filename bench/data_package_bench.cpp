// The data package step and its text helpers on item pages and descriptions of growing size;
// the time should grow in step with the size. Fetches are answered in memory.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/codepage.h"
#include "jobs/harvest_context.h"
#include "jobs/job_settings.h"
#include "jobs/package/data_package.h"
#include "jobs/window_state.h"
#include "pages/entities.h"
#include "pages/hyperlinks.h"

namespace {

using namespace kelvrane;

// A 天猫 item page of about `bytes` bytes: many property entries (a few with pictures), a sale
// combination per entry, a brand of references and the other facts once.
std::string MakeItemPage(std::size_t bytes) {
  std::string page =
      "descUrl <title>Foo-Bar 新款...-tmall.com天猫</title> cat=5f1623&x shopId=57301; "
      "region\" value=\"浙江杭州\" &yen;268.00 - 368.00</span>"
      "<ul><li class=\"tb-selected\"><img src=\"http://i.test/a.jpg_60x60q90.jpg\"></ul>"
      "<li>品牌:&nbsp;&#20013;&#22269;</li><li>型号:X1</li>";
  // The length is counted before the Gbk conversion, where a Chinese character takes three bytes
  // instead of two, so a large page comes out slightly under `bytes`.
  std::string skuMap = "skuMap{";
  for (int i = 0; page.size() + skuMap.size() < bytes; ++i) {
    const std::string id = "1627207:" + std::to_string(i);
    page += "<li data-value=\"" + id + "\" title=\"色" + std::to_string(i) + "\">";
    // Only entries 0, 5000, 10000 and so on carry a picture, which keeps the picture count tiny
    // beside the entry count even on the largest page.
    if (i % 5000 == 0) {
      page += "<a style=\"background:url(http://i.test/p" + std::to_string(i) + ".jpg_30x30.jpg\">";
    }
    page += "<span>色</span></a></li>\r\n";
    // The combination reuses the id of the entry's data-value, so entry 7 has 1627207:7 in both
    // places. Stock cycles from 0 to 89, so some combinations have none.
    skuMap += "\";" + id + ";\":{\"price\":\"9.00\",\"stock\":" + std::to_string(i % 90) + "},";
  }
  // Only the page part holds Chinese text. The sale map is plain ASCII, which has the same bytes
  // in GBK, so it is appended unconverted.
  return Gbk(page) + skuMap + "}";
}

// Repeats a numbered link paragraph until the text reaches `bytes`, overshooting by less than one
// paragraph. Zero gives an empty text.
std::string MakeDescription(std::size_t bytes) {
  std::string description;
  for (int i = 0; description.size() < bytes; ++i) {
    description += "<p class=\"d\">\"" + std::to_string(i) + "\" <a href=\"http://s.test/" +
                   std::to_string(i) + "\" target=\"_blank\">link</a></p>\r\n";
  }
  return description;
}

void BM_DataPackageStep(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  const std::string page = MakeItemPage(bytes);
  const std::string description = MakeDescription(bytes / 2);
  // mkdtemp writes the real name over the six X's in place, so the string must be writable and
  // holds the final path afterwards.
  std::string folder = (std::filesystem::temp_directory_path() / "kelvrane-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  // The step is called here without the rest of a harvest job, so the job folder that the context
  // names is made beforehand.
  std::filesystem::create_directories(std::filesystem::path(folder) / "1_Vantoq");
  JobSettings settings = DefaultJobSettings();
  settings.fetch = [](std::string_view, const FetchLimits&) {
    // The count of 9 covers the two leading bytes and the seven letters after them.
    return FetchResult{Bytes(std::string("\xFF\xD8picture", 9)), 200, true};
  };
  WindowState window;
  window.SetText(TextControl::编辑框2, folder);
  window.SetText(TextControl::编辑框4, "http://item.test/item.htm?id=1");
  for (auto _ : state) {
    // Set again before each pass, so every pass starts from the same description whatever the last
    // one left in the field. This copy is part of the measured time.
    window.SetText(TextControl::编辑框5, description);
    HarvestContext context{window, settings, "\\1_Vantoq", page, 0, true};
    RunDataPackage(context);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(page.size() + description.size()));
  // The fit uses the requested page size, while the byte rate counts page and description
  // together. The description is always about half the page, so the fit stays proportional.
  state.SetComplexityN(static_cast<std::int64_t>(bytes));
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}
// Runs at 1, 2, 4 and 8 MiB. Naming oN fits a straight line instead of picking the best curve, so
// faster growth shows up as a larger RMS error.
BENCHMARK(BM_DataPackageStep)
    ->RangeMultiplier(2)
    ->Range(1 << 20, 8 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_RemoveHyperlinks(benchmark::State& state) {
  const std::string description = MakeDescription(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(RemoveHyperlinksFromText(description));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(description.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RemoveHyperlinks)
    ->RangeMultiplier(4)
    ->Range(1 << 18, 16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_DecodeEntities(benchmark::State& state) {
  std::string references;
  while (references.size() < static_cast<std::size_t>(state.range(0))) {
    references += "&#20013;&#22269;&#65;";
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(DecodeEntities(references));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(references.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DecodeEntities)
    ->RangeMultiplier(4)
    ->Range(1 << 16, 4 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
