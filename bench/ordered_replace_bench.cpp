// Rewriting a description's picture addresses into local links, in every shape that once made
// it quadratic: a 1 MB description naming 500 pictures against a 4 MB one naming 2,000. The time
// per byte should stay the same as the description grows, in every shape.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "base/codepage.h"
#include "pages/hyperlinks.h"
#include "pages/ordered_replace.h"
#include "pages/picture_addresses.h"
#include "pages/picture_kind.h"

namespace {

using namespace kelvrane;

// The values serve as the third benchmark argument and as indexes into kShapeNames, so a new shape
// needs a name at the same position and its number in both argument lists below.
enum Shape {
  kOrdinary,
  kSaveFolderHoldsHttp,
  kManyAddressLengths,
  kAddressInAddress,
  kLinkEndsInHtt
};

constexpr const char* kShapeNames[] = {"ordinary", "save folder holds http", "many address lengths",
                                       "address in address", "links end in htt"};

// Gives picture i its address; the number keeps addresses distinct within a shape.
// kSaveFolderHoldsHttp takes the default, since it differs only in its links.
std::string Address(Shape shape, int i) {
  const std::string n = std::to_string(i);
  switch (shape) {
    case kManyAddressLengths:
      // The padding runs from 0 to 299 letters and then starts over: picture 302 gets "xx302.jpg".
      return "http://img.test/d/" + std::string(static_cast<std::size_t>(i % 300), 'x') + n +
             ".jpg";
    case kAddressInAddress:
      // The inner address looks like an ordinary one but is not in the replacement list by itself;
      // only the whole address is.
      return "http://img.test/r?u=http://img.test/d/" + n + ".jpg";
    case kLinkEndsInHtt:
      return "http://img.test/d/" + n + ".jpg?htt";
    default:
      return "http://img.test/d/" + n + ".jpg";
  }
}

std::string Link(Shape shape, int i, const std::string& address) {
  const std::string folder =
      shape == kSaveFolderHoldsHttp ? "file:///tmp/http/123_Vantoq/" : "file:///tmp/s/123_Vantoq/";
  if (shape == kLinkEndsInHtt) {
    return folder + address.substr(address.rfind('/') + 1);
  }
  return folder + "%E5%AE%9D%E8%B4%9D%E6%8F%8F%E8%BF%B0/A" + std::to_string(i) + ".jpg";
}

void BM_RewriteLinks(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0)) << 20;
  const auto pictures = static_cast<int>(state.range(1));
  const auto shape = static_cast<Shape>(state.range(2));
  static const std::string filler = Gbk("<p class=\"d\">纯棉面料，舒适透气，做工精细。</p>\r\n");
  std::string description;
  std::vector<Replacement> links;
  for (int i = 0; i < pictures; ++i) {
    const std::string address = Address(shape, i);
    description += "<p><img src=\"" + address + "\"></p>";
    while (description.size() < bytes / static_cast<std::size_t>(pictures) * (i + 1)) {
      description += filler;
    }
    links.push_back({address, Link(shape, i, address)});
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReplaceInOrder(description, links));
  }
  state.SetLabel(kShapeNames[shape]);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(description.size()));
}
BENCHMARK(BM_RewriteLinks)
    ->ArgsProduct({{1}, {500}, {0, 1, 2, 3, 4}})
    ->ArgsProduct({{4}, {2000}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);

// Hyperlink removal on a description that is one long line: its tags are cut apart by their
// own ">" alone.
void BM_RemoveHyperlinksOneLine(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0)) << 20;
  std::string description;
  for (int i = 0; description.size() < bytes; ++i) {
    const std::string n = std::to_string(i);
    description += "<p><a href=\"http://s.test/" + n +
                   "\" target=\"_blank\"><img src=\"http://i.test/" + n + ".jpg\"></a>text " + n +
                   "</p>";
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(RemoveHyperlinksFromText(description));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(description.size()));
}
BENCHMARK(BM_RemoveHyperlinksOneLine)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The page work of the description step on a hostile description: its candidates found, and
// every picture among them rewritten into a local link. A run of "http://" (16 MiB of it, one
// candidate that no server would take); and 1,000 addresses joined by "&quot;" with one
// protocol-relative address among them, so that no byte of the text stands outside every
// address and the one pass cannot be used.
void BM_HostileDescriptionRewrite(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0)) << 20;
  const bool joined = state.range(1) != 0;
  std::string description;
  if (joined) {
    description = "<img src=\"//img.test/q;u&o.jpg\">";
    for (int i = 0; description.size() < bytes; ++i) {
      description += "http://img.test/d/" + std::to_string(i % 1000) + ".jpg&quot;";
    }
  } else {
    while (description.size() < bytes) {
      description += "http://";
    }
    description += "a.jpg\"";
  }
  for (auto _ : state) {
    std::vector<Replacement> links;
    for (const AddressCandidate& candidate : FindAddressCandidates(description, "http")) {
      if (IsPicture(candidate.address) && links.size() < 1000) {
        links.push_back({candidate.written, "file:///tmp/s/A" + std::to_string(links.size())});
      }
    }
    benchmark::DoNotOptimize(ReplaceInOrder(description, links));
  }
  state.SetLabel(joined ? "addresses joined by &quot;" : "a run of http://");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(description.size()));
}
BENCHMARK(BM_HostileDescriptionRewrite)
    ->ArgsProduct({{1, 16}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
