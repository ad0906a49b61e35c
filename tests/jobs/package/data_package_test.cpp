// The whole data package step on one item page of each marketplace, served by a loopback
// marketplace: the CSV file byte for byte, the .tbi pictures and the description box after.
#include "jobs/package/data_package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "jobs/harvest_context.h"
#include "jobs/job_settings.h"
#include "jobs/launcher.h"
#include "jobs/window_state.h"
#include "package_test_support.h"
#include "support/loopback_server.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"
#include "web/fetch.h"

namespace kelvrane {
namespace {

namespace fs = std::filesystem;
using test::GbkFixture;
using test::MockMarketplace;

struct ItemCase {
  std::string name;
  std::string pageFixture;
  std::string addressTarget;  // 编辑框4 holds the marketplace's address + this
  bool settingsFor1688;       // the 1688 host and domain point at the loopback marketplace
  std::string jobFolderName;  // as the job frame computed it
  bool removeLinks;           // 选择框4
  std::string expectedCsvFixture;
  std::string csvFile;                          // relative to the save folder
  std::string pictureFolder;                    // relative to the save folder
  std::map<std::string, std::string> pictures;  // .tbi file name -> picture target it holds
  std::vector<std::string> failingPictures;     // targets answered with an error
  std::string descriptionAfter;                 // fixture that 编辑框5 holds after the step
  std::string skuTable;  // relative to the save folder; empty for an item without SKUs
};

// Shown in test listings and failure messages instead of a dump of the bytes.
void PrintTo(const ItemCase& item, std::ostream* out) {
  *out << item.name;
}

const std::vector<ItemCase>& ItemCases() {
  static const std::vector<ItemCase> cases = {
      {"Tmall",
       "tmall_item.html",
       "/item.htm?spm=a1&id=600123",
       false,
       "\\600123_Vantoq",
       true,
       "tmall_expected.csv",
       "600123_Vantoq/600123_Vantoqcsv.csv",
       "600123_Vantoq/600123_Vantoqcsv",
       {{"d5f826ee95050d025d49d0eb326534a7.tbi", "/img/TB1dress_front.jpg"},
        {"d9855da341aa880e3d0ea323b612f949.tbi", "/img/TB1dress_back.jpg"},
        {"A045BCD06701FC5C125A9678A3EC9C78.tbi", "/img/TB2white.jpg"},
        {"248AE024B5B862EA63BEF28A3A4106AA.tbi", "/img/TB2black.jpg"}},
       {"/img/TB1dress_side.jpg"},
       "description_unlinked.html",
       "600123_Vantoq/宝贝规格.csv"},
      {"Taobao",
       "taobao_item.html",
       "/item.htm?id=520001",
       false,
       "",
       false,
       "taobao_expected.csv",
       "csv.csv",
       "csv",
       {{"8a4b564110fed18b42e3bf3deef02108.tbi", "/img/TB1shoe_a.jpg"},
        {"33e99ed16647d250ab0a1d739cc5780b.tbi", "/img/TB1shoe_b.png"},
        {"44F7F2B5987DD6E3B5DA18B3A8CD457A.tbi", "/img/TB3black.jpg"}},
       {},
       "description.html",
       "宝贝规格.csv"},
      {"Alibaba1688",
       "alibaba_item.html",
       "/offer/553.html",
       true,
       "\\2024123123590_Vantoq",
       true,
       "alibaba_expected.csv",
       "2024123123590_Vantoq/2024123123590_Vantoqcsv.csv",
       "2024123123590_Vantoq/2024123123590_Vantoqcsv",
       {{"1c551d17d3db5d2594a0be5a95ca3fc9.tbi", "/img/cup_main.jpg"}},
       {"/img/cup_lid.jpg"},
       "description_unlinked.html",
       ""},
  };
  return cases;
}

class DataPackageItemTest : public testing::TestWithParam<ItemCase> {
 protected:
  void SetUp() override {
    const ItemCase& item = GetParam();
    const std::string host = marketplace_.Host();
    marketplace_.Serve(item.addressTarget, GbkFixture(item.pageFixture, host));
    marketplace_.Serve("/loc/delivery.js?id=520001", GbkFixture("taobao_location.js"), 200,
                       "application/javascript");
    for (const auto& [file, target] : item.pictures) {
      marketplace_.ServePicture(target);
    }
    for (const std::string& target : item.failingPictures) {
      marketplace_.Serve(target, "<html>busy</html>", 500);
    }

    settings_ = DefaultJobSettings();
    settings_.fetchLimits = {5, 5};
    if (item.settingsFor1688) {
      settings_.itemHost1688 = host;
      settings_.domain1688 = "127.0.0.1";
    }

    saveFolder_ = fs::path(test::MakeTempFolder("package")) / "save";
    fs::create_directories(saveFolder_);
    // The earlier phases of the job made the job folder.
    if (!item.jobFolderName.empty()) {
      fs::create_directories(saveFolder_ / item.jobFolderName.substr(1));
    }
    state_.SetText(TextControl::编辑框2, saveFolder_.string());
    state_.SetText(TextControl::编辑框4, marketplace_.Url(item.addressTarget));
    state_.SetTicked(TickControl::选择框4, item.removeLinks);
    state_.SetText(TextControl::编辑框5, GbkFixture("description.html", {}, true));
  }

  // Runs the step the way the harvest job does: on the fetched page with ")" turned into "\"",
  // after the description phase has shown the job's own description in 编辑框5.
  void RunStep() {
    const Text page = AsText(FetchBytes(state_.GetText(TextControl::编辑框4)));
    ASSERT_FALSE(page.empty());
    HarvestContext context{
        state_, settings_, Text(GetParam().jobFolderName), TextReplace(page, ")", "\""), 0, true};
    RunDataPackage(context);
    EXPECT_EQ(context.downloadCounter, 0);
  }

  MockMarketplace marketplace_;
  JobSettings settings_;
  WindowState state_;
  fs::path saveFolder_;
};

TEST_P(DataPackageItemTest, WritesTheCsvFileByteForByte) {
  RunStep();
  const ItemCase& item = GetParam();
  const std::string written = test::ReadFileBytes(saveFolder_ / item.csvFile);
  const Text expected = GbkFixture(item.expectedCsvFixture, {}, true);
  EXPECT_EQ(test::CompareWithTimes(expected, written), "");
  EXPECT_EQ(written.substr(written.size() - 1), "\"");  // no line end after the row
}

TEST_P(DataPackageItemTest, StoresThePicturesUnderTheirDigestNames) {
  RunStep();
  const ItemCase& item = GetParam();
  std::set<std::string> expectedFiles = {item.csvFile};
  if (!item.skuTable.empty()) {
    expectedFiles.insert(item.skuTable);
  }
  for (const auto& [file, target] : item.pictures) {
    const std::string path = item.pictureFolder + "/" + file;
    expectedFiles.insert(path);
    EXPECT_EQ(test::ReadFileBytes(saveFolder_ / path), MockMarketplace::PictureBytes(target))
        << path;
  }
  // Nothing else: no file for a picture whose fetch failed, nothing outside the save folder.
  EXPECT_EQ(test::FilesUnder(saveFolder_), expectedFiles);
  EXPECT_EQ(test::FilesUnder(saveFolder_.parent_path()).size(), expectedFiles.size());
  for (const std::string& target : item.failingPictures) {
    EXPECT_EQ(marketplace_.RequestCount(target), 1) << target;
  }
}

TEST_P(DataPackageItemTest, LeavesTheDescriptionBoxAsTheOptionSays) {
  RunStep();
  EXPECT_EQ(state_.GetText(TextControl::编辑框5),
            GbkFixture(GetParam().descriptionAfter, {}, true));
}

TEST_P(DataPackageItemTest, SellerToolReadsOneRowOfFortyThreeFields) {
  RunStep();
  const ItemCase& item = GetParam();
  const std::string utf8 = GbkToUtf8(test::ReadFileBytes(saveFolder_ / item.csvFile));
  const test::CsvRecords csv = test::ReadCsv(utf8);
  EXPECT_TRUE(csv.wellFormed);
  ASSERT_EQ(csv.records.size(), 2u);
  EXPECT_EQ(csv.records[0], test::ExpectedColumnNames());
  ASSERT_EQ(csv.records[1].size(), 43u);
  // The description is one field, line breaks and quotes as the box holds them.
  EXPECT_EQ(csv.records[1][25], GbkToUtf8(state_.GetText(TextControl::编辑框5)));
  EXPECT_NE(csv.records[1][25].find("\r\n"), std::string::npos);
  EXPECT_NE(csv.records[1][25].find("\"柔软\""), std::string::npos);
  EXPECT_TRUE(test::IsDateTimeText(csv.records[1][23]));
  EXPECT_TRUE(test::IsDateTimeText(csv.records[1][32]));
}

TEST_P(DataPackageItemTest, SecondRunReplacesTheFiles) {
  RunStep();
  RunStep();
  const ItemCase& item = GetParam();
  const std::string written = test::ReadFileBytes(saveFolder_ / item.csvFile);
  EXPECT_EQ(test::CompareWithTimes(GbkFixture(item.expectedCsvFixture, {}, true), written), "");
  for (const auto& [file, target] : item.pictures) {
    EXPECT_EQ(marketplace_.RequestCount(target), 2) << target;  // fetched again every run
  }
}

// Where the harvest job tests start: settings whose fetches give up soon, a fresh empty save
// folder in a temporary folder named after `hint`, and the window state naming it in 编辑框2.
struct JobStart {
  explicit JobStart(const std::string& hint) : save(fs::path(test::MakeTempFolder(hint)) / "save") {
    settings.fetchLimits = {5, 5};
    fs::create_directories(save);
    state.SetText(TextControl::编辑框2, save.string());
  }
  JobSettings settings = DefaultJobSettings();
  fs::path save;
  WindowState state;
};

// The harvest job runs the step after the description download when 选择框3 is ticked.
TEST(HarvestJobPackageTest, HarvestWritesTheDataPackage) {
  MockMarketplace marketplace;
  marketplace.Serve("/item.htm?id=600123", GbkFixture("tmall_item.html", marketplace.Host()));
  marketplace.Serve("/desc/tmall.html", GbkFixture("description.html", {}, true));
  for (const char* picture : {"/img/TB1dress_front.jpg", "/img/TB1dress_back.jpg",
                              "/img/TB2white.jpg", "/img/TB2black.jpg"}) {
    marketplace.ServePicture(picture);
  }
  JobStart start("harvest");
  WindowState& state = start.state;
  state.SetText(TextControl::编辑框4, marketplace.Url("/item.htm?id=600123"));

  RunHarvestJob(state, start.settings);

  const std::string csvBytes =
      test::ReadFileBytes(start.save / "600123_Vantoq/600123_Vantoqcsv.csv");
  const test::CsvRecords csv = test::ReadCsv(GbkToUtf8(csvBytes));
  ASSERT_EQ(csv.records.size(), 2u);
  ASSERT_EQ(csv.records[1].size(), 43u);
  EXPECT_EQ(csv.records[1][0], "Foo-Bar 新款连衣裙 2024");
  const Text description = state.GetText(TextControl::编辑框5);
  EXPECT_EQ(csv.records[1][25], GbkToUtf8(description));
  EXPECT_NE(description.find(Gbk("进店看看")), std::string::npos);
  EXPECT_EQ(description.find("<a "), std::string::npos);
  for (const char* file :
       {"d5f826ee95050d025d49d0eb326534a7.tbi", "d9855da341aa880e3d0ea323b612f949.tbi",
        "A045BCD06701FC5C125A9678A3EC9C78.tbi", "248AE024B5B862EA63BEF28A3A4106AA.tbi"}) {
    EXPECT_TRUE(fs::exists(start.save / "600123_Vantoq/600123_Vantoqcsv" / file)) << file;
  }
  EXPECT_TRUE(state.ButtonEnabled());
}

// In a batch, an item whose page names no description gets none in its row, not the one that
// 编辑框5 still shows from the item before; the box keeps showing that one.
TEST(HarvestJobPackageTest, AnItemWithoutADescriptionWritesNone) {
  MockMarketplace marketplace;
  const std::string page = GbkFixture("tmall_item.html", marketplace.Host());
  marketplace.Serve("/item.htm?id=600123", page);
  marketplace.Serve("/item.htm?id=600124", TextReplace(page, "descUrl", "descXrl"));
  marketplace.Serve("/desc/tmall.html", GbkFixture("description.html", {}, true));
  JobStart start("batch");
  WindowState& state = start.state;

  struct Case {
    const char* id;
    bool removeLinks;
    bool ownDescription;
  };
  const Case cases[] = {{"600123", true, true},
                        {"600124", true, false},
                        {"600123", false, true},
                        {"600124", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.id) + (c.removeLinks ? " without links" : " with links"));
    state.SetTicked(TickControl::选择框4, c.removeLinks);
    state.SetText(TextControl::编辑框4, marketplace.Url(std::string("/item.htm?id=") + c.id));
    const Text boxBefore = state.GetText(TextControl::编辑框5);
    RunHarvestJob(state, start.settings);
    const std::string csvBytes = test::ReadFileBytes(start.save / (std::string(c.id) + "_Vantoq") /
                                                     (std::string(c.id) + "_Vantoqcsv.csv"));
    const test::CsvRecords csv = test::ReadCsv(GbkToUtf8(csvBytes));
    ASSERT_EQ(csv.records.size(), 2u);
    ASSERT_EQ(csv.records[1].size(), 43u);
    const Text box = state.GetText(TextControl::编辑框5);
    if (c.ownDescription) {
      EXPECT_EQ(csv.records[1][25], GbkToUtf8(box));
      EXPECT_EQ(box.find("<a ") != std::string::npos, !c.removeLinks);
    } else {
      EXPECT_EQ(csv.records[1][25], "");
      EXPECT_EQ(box, boxBefore);
    }
  }
}

// The 淘宝 location document is fetched by the job like its pages: a fetch of it that fails is
// counted and reported, and the row's province and city stay empty.
TEST(HarvestJobPackageTest, AFailedLocationDocumentIsReported) {
  MockMarketplace marketplace;
  const std::string location = "/loc/delivery.js?id=520001";
  const std::string dead = "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort());
  for (const char* picture : {"/img/TB1shoe_a.jpg", "/img/TB1shoe_b.png", "/img/TB3black.jpg"}) {
    marketplace.ServePicture(picture);
  }
  struct Case {
    const char* name;
    int status;           // of the location document; 0: served from a port where no one listens
    std::string address;  // of the location document, as the page names it
    std::string province;
    std::string city;
    std::vector<std::string> failures;  // "address -> path (reason)"
  };
  const std::vector<Case> cases = {
      {"answered", 200, marketplace.Url(location), "广东", "深圳", {}},
      {"not found",
       404,
       marketplace.Url(location),
       "",
       "",
       {marketplace.Url(location) + " ->  (HTTP 404)"}},
      {"no connection", 0, dead + location, "", "", {dead + location + " ->  (网络错误)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page = test::ReplaceAll(GbkFixture("taobao_item.html", marketplace.Host()),
                                              marketplace.Url(location), c.address);
    marketplace.Serve("/item.htm?id=520001", page);
    marketplace.Serve(location, c.status == 200 ? GbkFixture("taobao_location.js") : "gone",
                      c.status == 0 ? 200 : c.status, "application/javascript");
    JobStart start("location");
    WindowState& state = start.state;
    std::vector<std::string> failures;
    state.AddListener([&failures](const StateChange& change) {
      if (change.what == Changed::Failure) {
        failures.push_back(GbkToUtf8(change.failure.address) + " -> " +
                           GbkToUtf8(change.failure.path) + " (" +
                           GbkToUtf8(change.failure.reason) + ")");
      }
    });
    state.SetText(TextControl::编辑框4, marketplace.Url("/item.htm?id=520001"));
    state.SetTicked(TickControl::选择框4, false);
    HarvestContext context{state, start.settings, {}, TextReplace(page, ")", "\""), 0, false};
    RunDataPackage(context);
    context.fetcher.Finish();

    const test::CsvRecords csv =
        test::ReadCsv(GbkToUtf8(test::ReadFileBytes(start.save / "csv.csv")));
    ASSERT_EQ(csv.records.size(), 2u);
    ASSERT_EQ(csv.records[1].size(), 43u);
    EXPECT_EQ(csv.records[1][4], c.province);
    EXPECT_EQ(csv.records[1][5], c.city);
    EXPECT_EQ(failures, c.failures);
    EXPECT_EQ(context.failureCounter, static_cast<int>(c.failures.size()));
  }
}

// Two different 1688 offers harvested back to back, the way one kelvrane-cli run or one window
// session takes them: each gets a folder, a CSV file and pictures of its own, whether the
// addresses name their offers or the folders are named by the time (the two jobs take well
// under a second, so their times are mostly one).
TEST(HarvestJobPackageTest, TwoOffersBackToBackKeepTheirOwnFolders) {
  struct Case {
    const char* name;
    std::string pathStart;             // the offer page is served at this + offer id + ".html"
    std::vector<std::string> folders;  // the job folders in the save folder; empty: by time
  };
  const Case cases[] = {
      {"offer addresses", "/offer/", {"701_Vantoq", "702_Vantoq"}},
      {"folders named by the time", "/page/", {}},
  };
  const std::string offers[] = {"701", "702"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MockMarketplace marketplace;
    JobStart start("offers");
    start.settings.itemHost1688 = marketplace.Host();
    start.settings.domain1688 = "127.0.0.1";
    WindowState& state = start.state;
    for (TickControl tick : {TickControl::选择框1, TickControl::选择框2, TickControl::选择框3}) {
      state.SetTicked(tick, true);
    }
    state.SetTicked(TickControl::选择框4, false);
    // Each job runs to its end before the next address is taken.
    DownloadLauncher launcher(state, start.settings, {}, [](std::function<void()> job) {
      job();
      return true;
    });
    std::map<std::string, std::vector<std::string>> picturesOf;  // offer id -> picture targets
    for (const std::string& offer : offers) {
      // The offer's own title and pictures.
      std::string page = GbkFixture("alibaba_item.html", marketplace.Host());
      page = test::ReplaceAll(page, "/img/cup_", "/img/cup" + offer + "_");
      page = test::ReplaceAll(page, Gbk("保温杯"), Gbk("保温杯" + offer));
      const std::string target = c.pathStart + offer + ".html";
      marketplace.Serve(target, page);
      for (const char* part : {"main", "lid"}) {
        const std::string picture = "/img/cup" + offer + "_" + part + ".jpg";
        marketplace.ServePicture(picture);
        picturesOf[offer].push_back(picture);
      }
      state.SetText(TextControl::编辑框4, marketplace.Url(target));
      ASSERT_TRUE(launcher.Press());
    }

    std::vector<std::string> folders;
    for (const auto& entry : fs::directory_iterator(start.save)) {
      folders.push_back(test::Utf8Of(entry.path().filename()));
    }
    std::sort(folders.begin(), folders.end());
    ASSERT_EQ(folders.size(), 2u);
    if (!c.folders.empty()) {
      EXPECT_EQ(folders, c.folders);
    }
    std::set<std::string> offersFound;
    for (const std::string& folder : folders) {
      SCOPED_TRACE(folder);
      const fs::path jobFolder = start.save / folder;
      const test::CsvRecords csv =
          test::ReadCsv(GbkToUtf8(test::ReadFileBytes(jobFolder / (folder + "csv.csv"))));
      ASSERT_EQ(csv.records.size(), 2u);
      ASSERT_EQ(csv.records[1].size(), 43u);
      // The title tells which offer the folder holds.
      const std::string title = csv.records[1][0];
      const auto offer = std::find_if(std::begin(offers), std::end(offers), [&](const auto& o) {
        return title == "工厂直销 不锈钢保温杯" + o;
      });
      ASSERT_NE(offer, std::end(offers)) << title;
      offersFound.insert(*offer);
      // Every picture of its offer lies in its folder, and none of the other offer's.
      std::multiset<std::string> contents;
      for (const std::string& file : test::FilesUnder(jobFolder)) {
        contents.insert(test::ReadFileBytes(jobFolder / test::PathFromUtf8(file)));
      }
      for (const auto& [pictureOffer, pictures] : picturesOf) {
        for (const std::string& picture : pictures) {
          EXPECT_EQ(contents.count(MockMarketplace::PictureBytes(picture)) > 0,
                    pictureOffer == *offer)
              << picture;
        }
      }
      // The package folder beside the CSV file holds a .tbi picture for each.
      EXPECT_EQ(test::FilesUnder(jobFolder / (folder + "csv")).size(), 2u);
    }
    EXPECT_EQ(offersFound, (std::set<std::string>{"701", "702"}));
  }
}

INSTANTIATE_TEST_SUITE_P(Marketplaces, DataPackageItemTest, testing::ValuesIn(ItemCases()),
                         [](const testing::TestParamInfo<ItemCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace kelvrane
