// Pages that are broken, hostile or missing: every job still runs all its phases, ends with
// the button enabled and the bar at 0, and writes nothing outside the save folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "job_test_support.h"
#include "jobs/harvest_context.h"
#include "jobs/single_picture.h"
#include "support/loopback_server.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;

// The fixed seed makes mt19937 produce the same bytes on each run, so a page that breaks a job can
// be reproduced. With printable set, the bytes come from an alphabet of quotes, brackets, slashes
// and letters found in tags and picture addresses, so the noise reaches further into the page
// searches than plain random text would. Otherwise any byte value can appear, NUL included.
std::string RandomBytes(std::size_t size, unsigned seed, bool printable) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  const std::string alphabet = "abchtp:/.\"')(<>=_ jpgifn\r\n\\";
  for (char& c : bytes) {
    c = printable ? alphabet[random() % alphabet.size()] : static_cast<char>(random() % 256);
  }
  return bytes;
}

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder("bad");
    // The save folder sits one level below root_, so ExpectCleanEnd, which walks root_, also sees
    // a file written beside it.
    save_ = fs::path(root_) / "save";
    fs::create_directories(save_);
    state_.SetText(TextControl::编辑框2, Utf8ToGbk(Utf8Of(save_)));
    // The data package stays off, because its files would upset the exact tree comparisons below.
    state_.SetTicked(TickControl::选择框3, false);
  }

  void Run(const std::string& address) {
    state_.SetText(TextControl::编辑框4, Utf8ToGbk(address));
    RunHarvestJob(state_, QuickSettings());
  }

  // Every phase ran (none on an item page that did not come), the window is idle again and
  // only the save folder was written to.
  void ExpectCleanEnd(const std::string& what, bool pageCame = true) {
    const std::vector<int> progress = recorder_.progress();
    const std::vector<int> phases =
        pageCame ? std::vector<int>{1, 10, 20, 25, 50, 70, 90} : std::vector<int>{1};
    for (int value : phases) {
      EXPECT_NE(std::find(progress.begin(), progress.end(), value), progress.end())
          << what << ": no progress " << value;
    }
    ASSERT_GE(progress.size(), 2u) << what;
    EXPECT_EQ(progress[progress.size() - 2], 100) << what;
    EXPECT_EQ(progress.back(), 0) << what;
    EXPECT_EQ(recorder_.buttonEnabled(), (std::vector<bool>{false, true})) << what;
    EXPECT_TRUE(state_.ButtonEnabled()) << what;
    for (const auto& [name, bytes] : FileTree(root_)) {
      EXPECT_EQ(name.rfind("save/", 0), 0u) << what << ": wrote " << name;
    }
  }

  std::string root_;
  fs::path save_;
  MockMarketplace shop_;
  WindowState state_;
  // Must stay declared after state_, since members are constructed in declaration order and the
  // recorder takes the window state.
  StateRecorder recorder_{state_};
};

struct PageCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  std::string name;
  std::string body;  // "{{BASE}}" stands for the marketplace
  int status;
};

std::string HugePage() {
  std::string huge;
  while (huge.size() < 3'000'000) {
    huge += Utf8ToGbk("<p>宝贝详情，纯棉面料。</p>\r\n");
  }
  return huge + "<img src=\"{{BASE}}/b/huge.jpg\"> http and no quote after it";
}

// NulInside passes its length explicitly, because a string built from the bare literal would end
// at the NUL and lose the second picture.
std::vector<PageCase> PageCases() {
  return {
      {"Garbage", RandomBytes(200'000, 1, true), 200},
      {"Binary", RandomBytes(200'000, 2, false), 200},
      {"Empty", "", 200},
      {"NulInside",
       std::string("<img src=\"{{BASE}}/b/a.jpg\">\0<img src=\"{{BASE}}/b/b.jpg\">", 56), 200},
      {"Huge", HugePage(), 200},
      {"MarkersWithoutTheirCuts", "descUrl g_config.dynamicScript(\"", 200},
      {"EmptyDescriptionAddress", "data-tfs-url=\"\" descUrl\":\"\"", 200},
      {"ErrorPage", "<html>gone <img src=\"{{BASE}}/b/e.jpg\"></html>", 404},
      {"UnclosedStyleSheetUrl", "<link href=\"{{BASE}}/b/open.css\">", 200},
  };
}

class BrokenPageTest : public BadInputTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(BrokenPageTest, JobEndsCleanly) {
  shop_.ServePicture("/b/a.jpg");
  shop_.ServePicture("/b/b.jpg");
  shop_.ServePicture("/b/e.jpg");
  shop_.ServePicture("/b/huge.jpg");
  shop_.Serve("/b/open.css", "a{background:url(http://127.0.0.1:1/x.png", 200, "text/css");
  shop_.Serve("/item.htm?id=1", FillTemplate(GetParam().body, shop_.Base()), GetParam().status);
  Run(shop_.Url("/item.htm?id=1"));
  ExpectCleanEnd(GetParam().name, GetParam().status < 400);
}

// The name function labels each case by its page, as in Pages/BrokenPageTest.JobEndsCleanly/Empty,
// instead of by a bare index.
INSTANTIATE_TEST_SUITE_P(Pages, BrokenPageTest, ::testing::ValuesIn(PageCases()),
                         [](const auto& info) { return info.param.name; });

// The NulInside page above only has to end cleanly; here the request counts show where reading
// stops. Both pictures are served, so the second one's zero means it was never asked for, not that
// it failed.
TEST_F(BadInputTest, TextEndsAtTheFirstNul) {
  shop_.ServePicture("/b/a.jpg");
  shop_.ServePicture("/b/b.jpg");
  shop_.Serve("/item.htm?id=1",
              FillTemplate(
                  std::string("<img src=\"{{BASE}}/b/a.jpg\">\0<img src=\"{{BASE}}/b/b.jpg\">", 56),
                  shop_.Base()));
  Run(shop_.Url("/item.htm?id=1"));
  EXPECT_EQ(shop_.RequestCount("/b/a.jpg"), 1);
  EXPECT_EQ(shop_.RequestCount("/b/b.jpg"), 0);
}

TEST_F(BadInputTest, AnErrorPageRunsNoPhaseAndAnErrorPictureIsNotSaved) {
  // An item page answered with 404 is the page of a removed item: nothing on it is the item's,
  // and no folder is made for it.
  shop_.Serve("/item.htm?id=1", FillTemplate("<img src=\"{{BASE}}/b/e.jpg\">", shop_.Base()), 404);
  Run(shop_.Url("/item.htm?id=1"));
  EXPECT_EQ(shop_.RequestCount("/b/e.jpg"), 0);
  EXPECT_EQ(shop_.RequestCount("/item.htm?id=1"), 1) << "not fetched again for its style sheets";
  EXPECT_TRUE(FileTree(save_).empty());
  ExpectCleanEnd("404 page", false);
  // A picture answered with 404 leaves no file and no folder that would hold only it.
  shop_.Serve("/item.htm?id=2", FillTemplate("<img src=\"{{BASE}}/b/e.jpg\">", shop_.Base()));
  shop_.Serve("/b/e.jpg", "gone", 404);
  Run(shop_.Url("/item.htm?id=2"));
  EXPECT_EQ(shop_.RequestCount("/b/e.jpg"), 1);
  EXPECT_TRUE(FileTree(save_).empty());
}

TEST_F(BadInputTest, UnreachableHostsEverywhere) {
  const std::string dead = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort());
  // Each address stands in the form that a different phase looks for: a style-sheet link, a
  // picture tag and a description script. That is where the three failures in the label come from.
  shop_.Serve("/item.htm?id=1", "<link href=\"" + dead + "/s.css\"><img src=\"" + dead +
                                    "/p.jpg\"><script>g_config.dynamicScript(\"" + dead +
                                    "/d.js\")</script>");
  Run(shop_.Url("/item.htm?id=1"));
  ExpectCleanEnd("unreachable");
  // The picture, the description and the style sheet each fail; nothing is counted as saved.
  EXPECT_EQ(GbkToUtf8(state_.GetText(TextControl::透明标签4)), "新下载：0个文件，失败：3个");
  EXPECT_EQ(FileTree(save_ / PathFromUtf8("1_Vantoq/主图及属性图")).size(), 0u);
}

TEST_F(BadInputTest, LocatorWhoseCutFindsNothingIsSkipped) {
  // Both markers stand in the page, but neither cut has anything after it. The page names a
  // picture that no phase fetches, so it counts as an item page.
  shop_.Serve("/item.htm?id=1", "<img src=\"//x.test/a.png\">descUrl g_config.dynamicScript(\"");
  state_.SetText(TextControl::编辑框5, "kept");
  Run(shop_.Url("/item.htm?id=1"));
  EXPECT_EQ(state_.GetText(TextControl::编辑框5), "kept");
  // The style-sheet phase reads the page the job already holds.
  EXPECT_EQ(shop_.Requests(), std::vector<std::string>(1, "/item.htm?id=1"));
  // No phase saved anything: no folder stands for it.
  EXPECT_TRUE(FileTree(save_).empty());
  ExpectCleanEnd("no cut");
}

// A description address longer than any server takes (a run of "http://" that happens to hold
// ".jpg", a padded address) is no picture: it is neither fetched nor rewritten in the copy,
// and the pictures around it are saved as usual.
TEST_F(BadInputTest, OverlongDescriptionAddressesAreNeitherFetchedNorRewritten) {
  std::string run;
  while (run.size() < 20'000) {
    run += "http://";
  }
  const std::string padded = "/b/" + std::string(9000, 'p') + ".jpg";
  shop_.ServePicture("/b/a.jpg");
  shop_.ServePicture(padded);
  shop_.Serve("/d.js", FillTemplate("var desc='<img src=\"{{BASE}}/b/a.jpg\"><img src=\"" + run +
                                        "a.jpg\"><img src=\"{{BASE}}" + padded + "\">';",
                                    shop_.Base()));
  shop_.Serve(
      "/item.htm?id=1",
      FillTemplate("<script>g_config.dynamicScript(\"{{BASE}}/d.js\")</script>", shop_.Base()));
  Run(shop_.Url("/item.htm?id=1"));
  ExpectCleanEnd("overlong");
  EXPECT_EQ(shop_.RequestCount("/b/a.jpg"), 1);
  EXPECT_EQ(shop_.RequestCount(padded), 0);
  EXPECT_EQ(GbkToUtf8(state_.GetText(TextControl::编辑框3)), shop_.Url("/b/a.jpg") + "\r\n");
  const std::string copy = ReadFileBytes(save_ / PathFromUtf8("1_Vantoq/宝贝描述/详情.html"));
  EXPECT_NE(copy.find(run + "a.jpg\""), std::string::npos);
  EXPECT_NE(copy.find(shop_.Url(padded)), std::string::npos);
  EXPECT_EQ(copy.find(shop_.Url("/b/a.jpg")), std::string::npos);  // the one picture is local
}

// Bytes that would drive a terminal (set its title, erase a line, move up a line) never reach
// the style-sheet list or the picture log: a sheet or a sheet's picture that holds a control
// character is no address, and nothing is fetched for it.
TEST_F(BadInputTest, StyleSheetsAndSheetPicturesWithControlBytesAreRefused) {
  const std::string drive = "\x1b]0;owned\x07\x1b[2K\x1b[1A";
  shop_.ServePicture("/s/b.png");
  shop_.Serve("/s/clean.css",
              FillTemplate("a{background:url({{BASE}}/s/a" + drive +
                               ".png)}\nb{background:url({{BASE}}/s/b.png)}",
                           shop_.Base()),
              200, "text/css");
  shop_.Serve("/item.htm?id=1", FillTemplate("<link href=\"{{BASE}}/s/x" + drive +
                                                 ".css\">"
                                                 "<link href=\"{{BASE}}/s/y.css?" +
                                                 drive +
                                                 "\">"
                                                 "<link href=\"{{BASE}}/s/z.css\t\">"
                                                 "<link href=\"{{BASE}}/s/clean.css\">",
                                             shop_.Base()));
  Run(shop_.Url("/item.htm?id=1"));
  ExpectCleanEnd("control bytes");

  EXPECT_EQ(state_.GetText(TextControl::编辑框1), shop_.Url("/s/clean.css") + "\r\n\r\n");
  EXPECT_EQ(state_.GetText(TextControl::编辑框3), shop_.Url("/s/b.png") + "\r\n");
  EXPECT_EQ(shop_.Requests(),
            (std::vector<std::string>{"/item.htm?id=1", "/s/clean.css", "/s/b.png"}));
  EXPECT_EQ(ReadFileBytes(save_ / PathFromUtf8("1_Vantoq/其他图片/1.png")),
            MockMarketplace::PictureBytes("/s/b.png"));
}

// Names from a hostile page: backslashes, encoded separators and a climbing item id.
std::string HostilePage() {
  return "<img src=\"{{BASE}}/h/a\\..\\..\\x.jpg\">"
         "<img src=\"{{BASE}}/h/..%5C..%5Cy.jpg\">"
         "<img src=\"{{BASE}}/h/..\">"
         "<img src=\"{{BASE}}/h/a.jpg/..\">"
         "<img src=\"{{BASE}}/h/a.jpg/.\">"
         "<script>g_config.dynamicScript(\"{{BASE}}/h/desc.js\");</script>"
         "<link rel=\"stylesheet\" href=\"{{BASE}}/h/s.css\">";
}

class HostilePageTest : public BadInputTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HostilePageTest, NamesStayInsideTheSaveFolder) {
  state_.SetTicked(TickControl::选择框2, GetParam());
  // Serve every target the client may send for these names, encoded or not.
  for (const std::string target :
       {"/h/a\\..\\..\\x.jpg", "/h/a%5C..%5C..%5Cx.jpg", "/h/..%5C..%5Cy.jpg",
        "/h/d\\..\\..\\evil.gif", "/h/d%5C..%5C..%5Cevil.gif", "/h/..\\..\\c.png",
        "/h/..%5C..%5Cc.png"}) {
    shop_.ServePicture(target);
  }
  shop_.Serve("/item.htm?id=../../x", FillTemplate(HostilePage(), shop_.Base()));
  shop_.Serve("/h/desc.js",
              FillTemplate("<img src=\"{{BASE}}/h/d\\..\\..\\evil.gif\">", shop_.Base()));
  shop_.Serve("/h/s.css", FillTemplate("a{background:url({{BASE}}/h/..\\..\\c.png)}", shop_.Base()),
              200, "text/css");
  Run(shop_.Url("/item.htm?id=../../x"));
  ExpectCleanEnd("hostile");

  const auto tree = FileTree(save_);
  if (GetParam()) {
    EXPECT_EQ(tree.count(".._.._x_Vantoq/主图及属性图/1.jpg"), 1u);
    EXPECT_EQ(tree.count(".._.._x_Vantoq/主图及属性图/2.jpg"), 1u);
    EXPECT_EQ(tree.count(".._.._x_Vantoq/宝贝描述/A0.gif"), 1u);
    EXPECT_EQ(tree.count(".._.._x_Vantoq/其他图片/1.png"), 1u);
  } else {
    for (const char* name :
         {"a_.._.._x.jpg", "_.%5C..%5Cy.jpg", "d_.._.._evil.gif", "_._.._c.png"}) {
      EXPECT_EQ(tree.count(name), 1u) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(SmartClassification, HostilePageTest, ::testing::Bool());

// Memory running out at any fetch (the page, a picture, the style sheets) ends the job as a
// job: the window is idle again, with the failure in the counter label.
TEST_F(BadInputTest, MemoryRunningOutEndsTheJob) {
  shop_.Serve("/item.htm?id=4",
              FillTemplate("<img src=\"{{BASE}}/m/a.jpg\"><img src=\"{{BASE}}/m/b.jpg\">"
                           "<link href=\"{{BASE}}/m/s.css\">",
                           shop_.Base()));
  shop_.ServePicture("/m/a.jpg");
  shop_.ServePicture("/m/b.jpg");
  const char* const failingTargets[] = {"/item.htm?id=4", "/m/b.jpg", "/m/s.css"};
  for (const char* failingTarget : failingTargets) {
    SCOPED_TRACE(failingTarget);
    fs::remove_all(save_);
    fs::create_directories(save_);
    JobSettings settings = QuickSettings();
    const std::string failing = shop_.Url(failingTarget);
    settings.fetch = [failing](std::string_view address, const FetchLimits& limits) {
      if (address == failing) {
        throw std::bad_alloc();
      }
      return FetchChecked(address, limits);
    };
    WindowState state;
    StateRecorder recorder(state);
    state.SetText(TextControl::编辑框2, Utf8ToGbk(save_.string()));
    state.SetText(TextControl::编辑框4, shop_.Url("/item.htm?id=4"));
    RunHarvestJob(state, settings);
    EXPECT_EQ(recorder.buttonEnabled(), (std::vector<bool>{false, true}));
    EXPECT_EQ(recorder.captions(), (std::vector<std::string>{"正在下载中……", "立即下载"}));
    ASSERT_GE(recorder.progress().size(), 2u);
    EXPECT_EQ(recorder.progress().back(), 0);
    const std::string label = GbkToUtf8(state.GetText(TextControl::透明标签4));
    EXPECT_TRUE(label.starts_with("新下载：")) << label;
    EXPECT_TRUE(label.ends_with("个文件，失败：1个")) << label;
  }
}

TEST_F(BadInputTest, MemoryRunningOutEndsASinglePictureDownload) {
  JobSettings settings = QuickSettings();
  // The return type is spelled out because a lambda that only throws would be deduced to return
  // void and could not serve as the fetch function.
  settings.fetch = [](std::string_view, const FetchLimits&) -> FetchResult {
    throw std::bad_alloc();
  };
  state_.SetText(TextControl::编辑框4, shop_.Url("/m/one.jpg"));
  RunSinglePictureDownload(state_, settings);
  EXPECT_EQ(recorder_.captions(), (std::vector<std::string>{"正在下载中……", "立即下载"}));
  // A single picture has no harvest phases and leaves the bar at 100 rather than 0, so
  // ExpectCleanEnd does not apply here.
  EXPECT_EQ(recorder_.progress(), (std::vector<int>{50, 100}));
  EXPECT_EQ(GbkToUtf8(state_.GetText(TextControl::透明标签4)), "新下载：0个文件，失败：1个");
  EXPECT_TRUE(FileTree(save_).empty());
}

}  // namespace
}  // namespace kelvrane::test
