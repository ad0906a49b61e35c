// A harvest job in a save folder that others can write to: links planted below the save folder
// never make the job write, read or enter anything outside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "job_test_support.h"
#include "jobs/harvest_context.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// The names in a file tree, without the contents that would flood a failure message.
std::vector<std::string> Names(const Tree& tree) {
  std::vector<std::string> names;
  for (const auto& entry : tree)
    names.push_back(entry.first);
  return names;
}

class DataSafetyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(MakeTempFolder("safety"));
    fs::create_directories(root_ / "real");
    // The save folder that the user chose is itself a link; that is theirs to choose.
    save_ = root_ / "保存";
    fs::create_directory_symlink(root_ / "real", save_);
    fs::create_directories(root_ / "outside");
    std::ofstream(root_ / "outside" / "victim.txt", std::ios::binary) << "victim";
    state_.SetText(TextControl::编辑框2, Utf8ToGbk(save_.string()));

    shop_.Serve("/item.htm?id=123&ns=1", Page("taobao_item.html"));
    shop_.Serve("/desc/tb.js", Page("taobao_desc.js"));
    shop_.Serve("/css/item.css", Page("item.css"), 200, "text/css");
    for (const char* picture : {"/img/main1.jpg", "/img/main2.jpg", "/img/bg.jpg", "/d/a.jpg",
                                "/d/b.gif", "/d/c.png", "/s/x1.png", "/s/x2.jpg", "/s/x3.gif"}) {
      shop_.ServePicture(picture);
    }
  }

  std::string Page(const std::string& fixture) const {
    return FillTemplate(Fixture(fixture), shop_.Base());
  }

  void RunTaobao() {
    state_.SetText(TextControl::编辑框4, Utf8ToGbk(shop_.Url("/item.htm?id=123&ns=1")));
    RunHarvestJob(state_, settings_);
  }

  fs::path root_;
  fs::path save_;
  MockMarketplace shop_;
  JobSettings settings_ = QuickSettings();
  WindowState state_;
};

TEST_F(DataSafetyTest, NothingIsWrittenOrReadThroughALinkBelowTheSaveFolder) {
  enum class Link { ToOutsideFolder, ToVictim, Dangling };
  struct Case {
    const char* name;
    std::string at;  // below the save folder
    Link link;
    std::vector<std::string> saved;  // still written below the save folder
    std::vector<std::string> lost;   // not written: their place is taken by the link
  };
  const std::string job = "123_Vantoq/";
  const std::string description = job + "宝贝描述/";
  const std::vector<Case> cases = {
      {"job folder", "123_Vantoq", Link::ToOutsideFolder, {}, {job + "主图及属性图/1.jpg"}},
      {"main picture folder",
       job + "主图及属性图",
       Link::ToOutsideFolder,
       {description + "A0.jpg", description + "详情.html", job + "其他图片/1.png"},
       {}},
      {"description folder",
       job + "宝贝描述",
       Link::ToOutsideFolder,
       {job + "主图及属性图/1.jpg", job + "其他图片/1.png", job + "123_Vantoqcsv.csv"},
       {}},
      {"style-sheet picture folder",
       job + "其他图片",
       Link::ToOutsideFolder,
       {job + "主图及属性图/1.jpg"},
       {}},
      {"package folder",
       job + "123_Vantoqcsv",
       Link::ToOutsideFolder,
       {job + "123_Vantoqcsv.csv"},
       {}},
      {"description copy, dangling",
       description + "详情.html",
       Link::Dangling,
       {description + "A0.jpg"},
       {}},
      {"description copy, to a file", description + "详情.html", Link::ToVictim, {}, {}},
      {"CSV file", job + "123_Vantoqcsv.csv", Link::ToVictim, {description + "详情.html"}, {}},
      {"picture", job + "主图及属性图/2.jpg", Link::Dangling, {job + "主图及属性图/1.jpg"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root_ / "real");
    fs::create_directories(root_ / "real");
    const fs::path planted = root_ / "real" / c.at;
    fs::create_directories(planted.parent_path());
    switch (c.link) {
      case Link::ToOutsideFolder:
        fs::create_directory_symlink(root_ / "outside", planted);
        break;
      case Link::ToVictim:
        fs::create_symlink(root_ / "outside" / "victim.txt", planted);
        break;
      case Link::Dangling:
        fs::create_symlink(root_ / "outside" / "planted.txt", planted);
        break;
    }

    RunTaobao();

    EXPECT_EQ(Names(FileTree(root_ / "outside")), std::vector<std::string>{"victim.txt"});
    EXPECT_EQ(ReadFileBytes(root_ / "outside" / "victim.txt"), "victim");
    EXPECT_TRUE(fs::is_symlink(planted));
    for (const std::string& file : c.saved)
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root_ / "real" / file))) << file;
    for (const std::string& file : c.lost)
      EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "real" / file))) << file;
    // The description copy never takes in what a link points at.
    EXPECT_EQ(GbkToUtf8(state_.GetText(TextControl::编辑框5)).find("victim"), std::string::npos);
  }
}

}  // namespace
}  // namespace kelvrane::test
