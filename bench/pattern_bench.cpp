// PatternFindAll with the two address patterns over large item pages.
#include <benchmark/benchmark.h>

#include <string>

#include "web/pattern.h"

namespace {

constexpr std::string_view kAddressPattern = "http(.*?)\"";
constexpr std::string_view kStyleSheetPattern = "http:\\/\\/(.*?)\\)";

// An item page of about `bytes` bytes: picture and link addresses in attributes, style rules
// with url(...), script with quoted strings and calls, and GBK text between them.
std::string MakePage(std::size_t bytes) {
  std::string page =
      "<!DOCTYPE html><html><head><meta charset=\"gbk\">"
      "<link rel=\"stylesheet\" href=\"http://assets.example.com/app/item.css\"></head><body>\n";
  // Written as byte escapes, so the text does not depend on the encoding of the source. Every byte
  // has its high bit set and cannot be taken for a quote, a parenthesis or a letter of "http".
  const std::string gbkText = "\xb1\xa6\xb1\xb4\xcf\xea\xc7\xe9\xa3\xac\xd5\xfd\xc6\xb7";
  for (std::size_t i = 0; page.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    page += "<div class=\"item\" id=\"d" + n +
            "\"><a href=\"http://item.example.com/item.htm?id=" + n + "&amp;spm=a1z10." + n +
            "\" target=\"_blank\">" + gbkText + n + "</a>\n";
    page += "<img src=\"http://img.example.com/imgextra/i" + std::to_string(i % 4) + "/2200" + n +
            "/O1CN01x" + n + "_!!0-item_pic.jpg_400x400.jpg\" alt=\"" + gbkText + "\">\n";
    page += "<span style=\"background:url(http://img.example.com/tps/i" + n +
            "/bg.png) no-repeat;width:" + std::to_string(i % 300) + "px\">" + gbkText + "</span>\n";
    // This picture address has no "http", so neither pattern can start a match on it, while the
    // quotes and the parentheses of the calls still give the searches characters to stop at.
    page += "<script>window.g_config.push({\"pic\":\"//img.example.com/bao/" + n +
            ".jpg\",\"price\":\"" + std::to_string(i % 997) + ".00\"});track(" + n +
            ");</script></div>\n";
    // Blocks 0, 50, 100 and so on add a style rule whose address is closed by a parenthesis, with
    // no double quote anywhere in the rule.
    if (i % 50 == 0) {
      page += "<style>.b" + n + "{background-image:url(http://img.example.com/tps/TB1" + n +
              ".gif)} .c" + n + "{color:#333}</style>\n";
    }
  }
  page += "</body></html>\n";
  return page;
}

// The page is built and the expression compiled once, before the timed loop, so only the search is
// measured. An expression that fails to compile ends the run with an error before any pass.
void RunFindAll(benchmark::State& state, std::string_view expression) {
  const std::string page = MakePage(static_cast<std::size_t>(state.range(0)) * 1024 * 1024);
  kelvrane::Pattern pattern;
  if (!kelvrane::PatternCompile(pattern, expression)) {
    state.SkipWithError("pattern did not compile");
    return;
  }
  std::size_t found = 0;
  for (auto _ : state) {
    const kelvrane::MatchList matches = kelvrane::PatternFindAll(pattern, page);
    // Each pass searches the same page, so the last count stands for all of them; it is reported
    // so that runs can be compared by matches as well as by speed.
    found = matches.size();
    benchmark::DoNotOptimize(matches.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
  state.counters["matches"] = static_cast<double>(found);
}

void BM_FindAllAddresses(benchmark::State& state) {
  RunFindAll(state, kAddressPattern);
}
void BM_FindAllStyleSheetAddresses(benchmark::State& state) {
  RunFindAll(state, kStyleSheetPattern);
}

// The arguments are page sizes in MiB, which RunFindAll turns into bytes.
BENCHMARK(BM_FindAllAddresses)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAllStyleSheetAddresses)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
