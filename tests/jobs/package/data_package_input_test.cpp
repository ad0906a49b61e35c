// The data package step on pages that are not what it expects: the gate, facts that hold the
// CSV file's own separators, the 1688 clearing, markers that are missing, cut off or repeated,
// and pages and descriptions of several megabytes. The step always goes on, the row keeps its
// 43 fields and nothing is written outside the save folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "jobs/harvest_context.h"
#include "jobs/job_settings.h"
#include "jobs/package/data_package.h"
#include "jobs/window_state.h"
#include "package_test_support.h"
#include "pages/sku_record.h"
#include "support/test_environment.h"

namespace kelvrane {
namespace {

namespace fs = std::filesystem;

// Runs the data package step on made-up pages and reads back what it leaves: the CSV file, stored
// pictures, the description in 编辑框5 and the addresses it asked for. The fixture prepares a save
// folder with the job's base folder in it and replaces the network with a function that logs each
// address in asked_. A test sets the window state, calls Run and then Row, which parses the file
// and checks its shape. Each run replaces the CSV file, so Row has to be called before the next
// Run.
constexpr char kCsvFile[] = "7_Vantoq/7_Vantoqcsv.csv";

class PackageStepTest : public testing::Test {
 protected:
  void SetUp() override {
    // The save folder is one level below the temp folder, so a file written beside it by mistake
    // still shows up in a listing of root_.
    root_ = fs::path(test::MakeTempFolder("step"));
    save_ = root_ / "save";
    // The step does not create this base folder itself; without it nothing is written, as
    // MissingBaseFolderWritesNothing shows.
    fs::create_directories(save_ / "7_Vantoq");
    state_.SetText(TextControl::编辑框2, save_.string());
    state_.SetText(TextControl::编辑框4, "http://item.taobao.test/item.htm?id=7");
    settings_ = DefaultJobSettings();
    // By default each request is logged and answered with a 404 page, so tests that need a usable
    // answer install their own function.
    settings_.fetch = [this](std::string_view address, const FetchLimits&) {
      asked_.emplace_back(address);
      return FetchResult{Bytes("<html>not here</html>"), 404, true};
    };
  }

  // The description phase has shown the job's own description in 编辑框5.
  void Run(std::string_view page, std::string_view jobFolderName = "\\7_Vantoq") {
    // The context is new for each run but works on the shared state_, so a description changed by
    // one run is still changed for the next unless the test sets it again.
    HarvestContext context{state_, settings_, Text(jobFolderName), Text(page), 0, true};
    RunDataPackage(context);
  }

  // The row of the CSV file as a CSV reader sees it (UTF-8).
  std::vector<std::string> Row() {
    const std::string bytes = test::ReadFileBytes(save_ / kCsvFile);
    const test::CsvRecords csv = test::ReadCsv(GbkToUtf8(bytes));
    EXPECT_TRUE(csv.wellFormed);
    EXPECT_EQ(csv.records.size(), 2u);
    if (csv.records.size() != 2) {
      return {};
    }
    EXPECT_EQ(csv.records[0].size(), 46u);
    EXPECT_EQ(csv.records[1].size(), 43u);
    return csv.records[1];
  }

  void ExpectOnlyInsideTheSaveFolder() {
    for (const std::string& file : test::FilesUnder(root_)) {
      // rfind with position 0 can match only at the start, so this is a prefix test on the path
      // relative to root_.
      EXPECT_EQ(file.rfind("save/", 0), 0u) << file;
    }
  }

  fs::path root_;
  fs::path save_;
  WindowState state_;
  JobSettings settings_;
  std::vector<std::string> asked_;
};

struct GateCase {
  std::string description;
  bool ticked;
  std::string page;
  std::string address;
};

TEST_F(PackageStepTest, NothingHappensWhenTheGateIsShut) {
  const std::vector<GateCase> cases = {
      {"option not ticked", false, "descUrl {var b=\"http://loc.test/\"", "http://a.test/?id=7"},
      {"shop page address", true, "g_config.dynamicScript( {var b=\"http://x\"",
       "http://shop.taobao.test/index.htm"},
  };
  for (const GateCase& c : cases) {
    state_.SetTicked(TickControl::选择框3, c.ticked);
    state_.SetTicked(TickControl::选择框4, true);
    state_.SetText(TextControl::编辑框4, c.address);
    state_.SetText(TextControl::编辑框5, "x<a href=y>link</a>z");
    Run(c.page);
    EXPECT_TRUE(asked_.empty()) << c.description;
    EXPECT_TRUE(test::FilesUnder(root_).empty()) << c.description;
    EXPECT_TRUE(fs::is_empty(save_ / "7_Vantoq")) << c.description;
    EXPECT_EQ(state_.GetText(TextControl::编辑框5), "x<a href=y>link</a>z") << c.description;
  }
}

// A 1688 offer with a price ladder gets its package, priced at the ladder's lowest step; the
// order summary's 0.00 is no price.
TEST_F(PackageStepTest, ALadderOfferGetsItsPackageAtTheLowestStep) {
  Run("<div class=\"price-title ladder-1\"></div><span class=\"price\">0.00</span>"
      "<script>priceRange:[[2, 80.00], [10, 75.50]]</script>");
  const std::vector<std::string> row = Row();
  ASSERT_EQ(row.size(), 43u);
  EXPECT_EQ(row[7], "75.50");
}

TEST_F(PackageStepTest, EmptyPageStillGivesAFullRow) {
  Run("");
  const std::vector<std::string> row = Row();
  ASSERT_EQ(row.size(), 43u);
  // A missing fact does not have one common default: the title and field 36 stay empty, the fields
  // 1, 2 and 7 fall back to "0", and field 27 to "0:0".
  EXPECT_EQ(row[0], "");
  EXPECT_EQ(row[1], "0");  // an empty page is taken as a 1688 page
  EXPECT_EQ(row[2], "0");
  EXPECT_EQ(row[7], "0");
  EXPECT_EQ(row[27], "0:0");
  EXPECT_EQ(row[36], "");
  EXPECT_TRUE(asked_.empty());
}

TEST_F(PackageStepTest, FactsHoldingTheFilesSeparatorsStayInTheirFields) {
  state_.SetTicked(TickControl::选择框4, false);
  state_.SetText(TextControl::编辑框5, Gbk("a|||b \"c\",\r\nd|"));
  Run(
      Gbk("descUrl <title>T,1 \"x\"|||y z</title> cat=5f1,2\"3& shopId=9|||;"
          " region\" value=\"a|||杭州\" &yen;1,5\"0</span>"
          " <li>品牌:A,|||\"B</li>"));
  const std::vector<std::string> row = Row();
  ASSERT_EQ(row.size(), 43u);
  EXPECT_EQ(row[0], "T,1 \"x\"|||y z");
  // A category and a shop are digits, a price a decimal number and a province or city a
  // place name: text holding separators is none of them, and those fields stay empty rather
  // than carry it.
  EXPECT_EQ(row[1], "");
  EXPECT_EQ(row[2], "");
  EXPECT_EQ(row[4], "");
  EXPECT_EQ(row[5], "");
  EXPECT_EQ(row[7], "");
  EXPECT_EQ(row[25], "a|||b \"c\",\r\nd|");
  EXPECT_EQ(row[40], "A,|||\"B");
}

TEST_F(PackageStepTest, AddressesOf1688ClearCombinationsAndBrand) {
  const std::string page =
      Gbk("descUrl skuMap{\";1:1;\":{\"price\":\"5.00\",\"stock\":2}} <li>品牌:Acme</li>"
          "<li>型号:X1</li>");
  Run(page);
  std::vector<std::string> row = Row();
  ASSERT_EQ(row.size(), 43u);
  // A combination is written as price, stock and key: the entry ";1:1;" with price 5.00 and stock
  // 2 becomes "5.00:2::1:1;".
  EXPECT_EQ(row[38], "5.00:2::1:1;");
  EXPECT_EQ(row[40], "Acme;型号;X1;");

  // The host and the page stay the same; "1688.com" in the query is enough to clear both fields.
  state_.SetText(TextControl::编辑框4, "http://item.taobao.test/item.htm?id=7&src=1688.com");
  Run(page);
  row = Row();
  ASSERT_EQ(row.size(), 43u);
  EXPECT_EQ(row[38], "");
  EXPECT_EQ(row[40], "");
}

// No earlier phase saved a file, so the job folder is not there yet: the package makes it for
// its CSV file.
TEST_F(PackageStepTest, TheJobFolderIsMadeForTheCsvFile) {
  state_.SetText(TextControl::编辑框5, "x<a href=y>link</a>z");
  Run("descUrl <li data-value=\"1:1\" style=\"background:url(http://p.test/a.jpg\">", "\\8_Vantoq");
  EXPECT_TRUE(fs::is_regular_file(save_ / "8_Vantoq" / "8_Vantoqcsv.csv"));
  EXPECT_EQ(asked_, std::vector<std::string>{"http://p.test/a.jpg"});
  EXPECT_EQ(state_.GetText(TextControl::编辑框5), "xlinkz");
}

// Every marker the step looks for, for pages that hold it alone, at their end, twice, cut off.
const std::vector<std::string>& Markers() {
  // Chinese markers are converted because the page is searched as GBK bytes. The last entry is a
  // lone GBK lead byte, which leaves a text ending in the middle of a character.
  static const std::vector<std::string> markers = {"<title>",
                                                   "</title>",
                                                   "5f",
                                                   "&",
                                                   "shopId=",
                                                   ";",
                                                   "region\" value=\"",
                                                   "\"",
                                                   "{var b=\"",
                                                   "location:'",
                                                   "',",
                                                   "delivery-addr\">",
                                                   "</span>",
                                                   "&yen;",
                                                   "tb-rmb-num\">",
                                                   "</",
                                                   "\"price\">",
                                                   " - ",
                                                   "<li data-value=\"",
                                                   "title=",
                                                   "title=\"",
                                                   "<span>",
                                                   "background:url(",
                                                   "_30x30.jpg",
                                                   "_30x30q90.jpg",
                                                   "title=;",
                                                   "skuMap",
                                                   "http://",
                                                   " ",
                                                   "\r\n",
                                                   ";Hub",
                                                   "\";",
                                                   ";\"",
                                                   "price\":\"",
                                                   "stock\":",
                                                   "}",
                                                   Gbk("品牌:"),
                                                   Gbk("型号:"),
                                                   "</li>",
                                                   "&nbsp;",
                                                   "&#",
                                                   "_60x60q90.jpg",
                                                   "_50x50.jpg",
                                                   ".64x64.jpg",
                                                   "tb-selected",
                                                   "</ul>",
                                                   "nav nav-tabs fd-clr",
                                                   "<img src=\"",
                                                   "<a ",
                                                   ">",
                                                   "</a>",
                                                   ",",
                                                   "|||",
                                                   "\xB0"};
  return markers;
}

TEST_F(PackageStepTest, MarkersMissingAtTheEndRepeatedOrCutOff) {
  const std::vector<std::string> kinds = {"", "descUrl ", "g_config.dynamicScript( "};
  settings_.fetch = [this](std::string_view address, const FetchLimits&) {
    asked_.emplace_back(address);
    // The index moves on with each request, so the answers rotate through the markers too. The
    // first request makes asked_ one long and gets Markers()[1] plus "x", that is "</title>x".
    return FetchResult{Bytes(Markers()[asked_.size() % Markers().size()] + "x"), 200, true};
  };
  int runs = 0;
  for (const std::string& kind : kinds) {
    for (const std::string& m : Markers()) {
      // The marker stands last, after other text, doubled, repeated with letters between, and on
      // both sides of the page kind. The last page plants it inside a property entry, a skuMap key
      // and an address, all left unclosed.
      for (const std::string& page :
           {kind + m, kind + "x" + m, kind + m + m, kind + m + "a" + m + "b" + m, m + kind + m,
            kind + "<li data-value=\"1:1\" " + m + "skuMap{\";" + m + "{var b=\"http://" + m}) {
        // Set anew for each page because the run before may have rewritten it; the marker also
        // lands inside and around a link tag.
        state_.SetText(TextControl::编辑框5, m + "<a " + m + ">" + m + "</a>" + m);
        Run(page);
        ++runs;
        const std::vector<std::string> row = Row();
        ASSERT_EQ(row.size(), 43u) << "page «" << page << "»";
        EXPECT_TRUE(test::IsDateTimeText(row[23]));
        EXPECT_TRUE(test::IsDateTimeText(row[32]));
      }
    }
  }
  // Guards against a test that passes because its loops had nothing to go through.
  EXPECT_GT(runs, 0);
  ExpectOnlyInsideTheSaveFolder();
  // Every picture the step stored is named by a digest.
  for (const std::string& file : test::FilesUnder(save_ / "7_Vantoq" / "7_Vantoqcsv")) {
    // The 36 characters are 32 of digest and 4 of ".tbi"; names are relative to the picture
    // folder, so no path is counted.
    EXPECT_EQ(file.size(), 36u) << file;
    EXPECT_EQ(file.substr(32), ".tbi") << file;
  }
}

TEST_F(PackageStepTest, PagesAndDescriptionsOfSeveralMegabytes) {
  constexpr int kEntries = 60000;
  std::string page = "descUrl <title>";
  for (int i = 0; i < 20000; ++i) {
    page += "Long-title...";
  }
  page += "</title> ";
  std::string expectedValues;  // in page order
  for (int i = 0; i < kEntries; ++i) {
    const std::string id = "1:" + std::to_string(i);
    page += "<li data-value=\"" + id + "\" title=\"v" + std::to_string(i) + "\"><a></a></li>\r\n";
  }
  for (int i = 0; i < kEntries; ++i) {
    expectedValues += "1:" + std::to_string(i) + ";";
  }
  page += "skuMap{";
  for (int i = 0; i < kEntries; ++i) {
    page += "\";1:" + std::to_string(i) + ";\":{\"price\":\"1.00\",\"stock\":" + std::to_string(i) +
            "},";
  }
  page += "}<li>品牌:";
  for (int i = 0; i < 100000; ++i) {
    page += "&#20013;";
  }
  page += "</li>";
  // A long unclosed property entry and a huge reference at the end.
  page += "<li data-value=\"" + std::string(2'000'000, 'x') + " &#999999999999999999999";
  ASSERT_GT(page.size(), 5'000'000u);

  std::string description;
  std::string unlinked;
  for (int i = 0; i < 40000; ++i) {
    const std::string piece = "<p class=\"c\">\"" + std::to_string(i) + "\",|||\r\n";
    description += piece + "<a href=\"http://s.test/" + std::to_string(i) + "\">go</a></p>";
    unlinked += piece + "go</p>";
  }
  ASSERT_GT(description.size(), 2'000'000u);
  state_.SetText(TextControl::编辑框5, description);

  Run(Gbk(page));
  const std::vector<std::string> row = Row();
  ASSERT_EQ(row.size(), 43u);
  // The title keeps its hyphens and the "..." inside it; only the last one goes.
  EXPECT_EQ(row[0].size(), 20000u * std::string("Long-title...").size() - 3);
  EXPECT_EQ(row[25], unlinked);
  EXPECT_EQ(state_.GetText(TextControl::编辑框5), unlinked);
  // The unclosed entry is no pid:vid value; the combinations stop at the cap.
  EXPECT_EQ(row[27], expectedValues);
  EXPECT_EQ(std::count(row[38].begin(), row[38].end(), ';'), static_cast<long>(kMostSkus));
  EXPECT_EQ(row[40].size(), 100000u * std::string("中").size());
  EXPECT_EQ(std::count(row[42].begin(), row[42].end(), ';'), kEntries);
  ExpectOnlyInsideTheSaveFolder();
}

}  // namespace
}  // namespace kelvrane
