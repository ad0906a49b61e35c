// The text work of a whole harvest job on item pages of growing size: a 1 MB page naming 500
// pictures against a 4 MB page naming 2,000, with a description and a style sheet that grow
// with the page. Every fetch is answered from memory and every picture with a 404, so no
// network time and no picture writes are measured: what remains is the pattern searches,
// the cleaning, naming, logging and link rewriting, the existence tests and the 详情.html
// write. The time per byte should stay the same as the page grows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/codepage.h"
#include "jobs/harvest_context.h"
#include "jobs/job_settings.h"
#include "jobs/window_state.h"

namespace {

using namespace kelvrane;

constexpr char kHost[] = "http://bench.invalid";

// Plain GBK text with no address in it, up to `bytes`.
void Fill(std::string& text, std::size_t bytes) {
  static const std::string filler = Gbk("<p class=\"d\">纯棉面料，舒适透气，做工精细。</p>\r\n");
  while (text.size() + filler.size() < bytes) {
    text += filler;
  }
}

struct Shop {
  std::string page;
  std::map<std::string, std::string> documents;
};

// An item page of about `bytes` bytes naming `pictures` pictures: half of them main picture
// thumbnails on the page, a quarter in the description and a quarter in the style sheet.
Shop MakeShop(std::size_t bytes, int pictures) {
  Shop shop;
  const std::string base = kHost;
  std::string description = "var desc='";
  for (int i = 0; i < pictures / 4; ++i) {
    description += "<p><img src=\"" + base + "/d/" + std::to_string(i) + ".jpg\"></p>\\";
    Fill(description, description.size() + bytes / 4 / (pictures / 4));
  }
  description += "';";
  std::string sheet;
  for (int i = 0; i < pictures / 4; ++i) {
    sheet += ".c" + std::to_string(i) + "{background:url(" + base + "/s/" + std::to_string(i) +
             ".png)}\r\n";
  }
  std::string page = "<html><link rel=\"stylesheet\" href=\"" + base + "/item.css\">";
  page += "<script>g_config.dynamicScript(\"" + base + "/desc.js\");</script>";
  for (int i = 0; i < pictures / 2; ++i) {
    page += "<img src=\"" + base + "/i/" + std::to_string(i) + ".jpg_60x60.jpg\">";
    Fill(page, page.size() + bytes / (pictures / 2) * 3 / 4);
  }
  Fill(page, bytes);
  shop.page = page + "</html>";
  shop.documents[base + "/desc.js"] = description;
  shop.documents[base + "/item.css"] = sheet;
  return shop;
}

void BM_HarvestText(benchmark::State& state) {
  const auto megabytes = static_cast<std::size_t>(state.range(0));
  const int pictures = static_cast<int>(state.range(1));
  const auto shop = std::make_shared<Shop>(MakeShop(megabytes << 20, pictures));
  const std::string address = std::string(kHost) + "/item.htm?id=1";
  shop->documents[address] = shop->page;

  JobSettings settings = DefaultJobSettings();
  settings.budgets.picturesPerPhase = static_cast<std::size_t>(pictures);  // every one is saved
  settings.fetch = [shop](std::string_view where, const FetchLimits&) {
    const auto found = shop->documents.find(std::string(where));
    FetchResult result;
    result.status = found == shop->documents.end() ? 404 : 200;
    if (found != shop->documents.end()) {
      result.body = Bytes(found->second);
    }
    return result;
  };
  std::string folder = (std::filesystem::temp_directory_path() / "kelvrane-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }

  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(std::filesystem::path(folder) / "1_Vantoq");
    auto window = std::make_unique<WindowState>();
    window->SetText(TextControl::编辑框2, Utf8ToGbk(folder));
    window->SetText(TextControl::编辑框4, address);
    window->SetTicked(TickControl::选择框3, false);  // the data package has its own benchmark
    state.ResumeTiming();
    RunHarvestJob(*window, settings);
    benchmark::DoNotOptimize(window->GetText(TextControl::编辑框3).size());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(shop->page.size()));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HarvestText)->Args({1, 500})->Args({4, 2000})->Unit(benchmark::kMillisecond);

// The description step on a hostile description of the given KiB, every picture answered:
// one address made of a run of "http://", the same run after ordinary pictures, and a run of
// addresses each holding "http://" many times. Each should take time in proportion to the
// description, not to its square.
void BM_HostileDescription(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0)) << 10;
  const auto shape = state.range(1);
  const std::string base = kHost;
  std::string description = "var desc='";
  const auto run = [&description](std::size_t until) {
    while (description.size() + 7 < until) {
      description += "http://";
    }
  };
  if (shape == 0) {
    description += "<img src=\"";
    run(bytes);
    description += "a.jpg\">";
  } else if (shape == 1) {
    for (int i = 0; i < 100; ++i) {
      description += "<img src=\"" + base + "/d/" + std::to_string(i) + ".jpg\">";
    }
    run(bytes);
  } else {
    // Addresses of 3.5 KiB, each its own picture, one after another without a break.
    for (int i = 0; description.size() < bytes; ++i) {
      std::string address = base + "/d/";
      while (address.size() < 3500) {
        address += "http://";
      }
      description += address + std::to_string(i) + ".jpg";
    }
  }
  description += "';";
  const auto shop = std::make_shared<Shop>();
  shop->page = "<html><script>g_config.dynamicScript(\"" + base + "/desc.js\");</script></html>";
  shop->documents[base + "/desc.js"] = description;
  const std::string address = base + "/item.htm?id=1";
  shop->documents[address] = shop->page;

  JobSettings settings = DefaultJobSettings();
  settings.fetch = [shop](std::string_view where, const FetchLimits&) {
    const auto found = shop->documents.find(std::string(where));
    FetchResult result;
    result.status = 200;
    result.body = Bytes(found == shop->documents.end() ? std::string("GIF89a") : found->second);
    return result;
  };
  std::string folder = (std::filesystem::temp_directory_path() / "kelvrane-bench-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove_all(std::filesystem::path(folder) / "1_Vantoq");
    auto window = std::make_unique<WindowState>();
    window->SetText(TextControl::编辑框2, Utf8ToGbk(folder));
    window->SetText(TextControl::编辑框4, address);
    window->SetTicked(TickControl::选择框3, false);
    state.ResumeTiming();
    RunHarvestJob(*window, settings);
    benchmark::DoNotOptimize(window->GetText(TextControl::编辑框5).size());
  }
  constexpr const char* kShapes[] = {"one long address", "a run after pictures",
                                     "addresses holding http:// again"};
  state.SetLabel(kShapes[shape]);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(description.size()));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HostileDescription)
    ->ArgsProduct({{256, 16384}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
