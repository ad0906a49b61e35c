// Whole harvest jobs against the mock marketplace: the files they leave, the bytes in them,
// 详情.html, the log, the counter label, the progress values and the button states.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/codepage.h"
#include "job_test_support.h"
#include "jobs/harvest_context.h"
#include "pages/script_policy.h"
#include "support/csv_reader.h"
#include "support/internet_proxy.h"
#include "support/loopback_server.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// The save folder's last part and its percent-encoded UTF-8 form.
constexpr char kSaveFolderName[] = "保存 位置";
constexpr char kSaveFolderEncoded[] = "%E4%BF%9D%E5%AD%98%20%E4%BD%8D%E7%BD%AE";
constexpr char kDescriptionEncoded[] = "%E5%AE%9D%E8%B4%9D%E6%8F%8F%E8%BF%B0";

class HarvestJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder("job");
    // The temporary root is plain ASCII, so its link form is the path itself.
    ASSERT_TRUE(std::regex_match(root_, std::regex("([A-Za-z]:)?[A-Za-z0-9/._~-]+"))) << root_;
    save_ = fs::path(root_) / PathFromUtf8(kSaveFolderName);
    fs::create_directories(save_);
    state_.SetText(TextControl::编辑框2, Utf8ToGbk(Utf8Of(save_)));
    // The data package writes its own files; its tests look at them.
    state_.SetTicked(TickControl::选择框3, false);
  }

  void ServeTaobao() {
    shop_.Serve("/item.htm?id=123&ns=1", Page("taobao_item.html"));
    ServeTaobaoItemParts(shop_);
  }

  std::string Page(const std::string& fixture) const {
    return FillTemplate(Fixture(fixture), shop_.Base());
  }

  void Run(const std::string& address) {
    state_.SetText(TextControl::编辑框4, Utf8ToGbk(address));
    RunHarvestJob(state_, settings_);
  }
  void RunTaobao() { Run(shop_.Url("/item.htm?id=123&ns=1")); }

  // The link form of a folder below the save folder, ending in "/".
  std::string LinkPrefix(const std::string& encodedBelowSave) const {
    return FileLink(root_ + "/" + kSaveFolderEncoded + "/" + encodedBelowSave + "/");
  }

  std::string Pic(const std::string& target) const { return MockMarketplace::PictureBytes(target); }
  std::string Log() const { return GbkToUtf8(state_.GetText(TextControl::编辑框3)); }
  std::string LogOf(const std::vector<std::string>& targets) const {
    std::string log;
    for (const auto& target : targets) {
      log += shop_.Url(target) + "\r\n";
    }
    return log;
  }

  Tree TaobaoTree() const {
    const std::string detail =
        FillTemplate(Fixture("taobao_detail_expected.html"), shop_.Base(),
                     LinkPrefix(std::string("123_Vantoq/") + kDescriptionEncoded));
    return {
        {"123_Vantoq/", ""},
        {"123_Vantoq/主图及属性图/", ""},
        {"123_Vantoq/主图及属性图/1.jpg", Pic("/img/main1.jpg")},
        {"123_Vantoq/主图及属性图/2.jpg", Pic("/img/main2.jpg")},
        {"123_Vantoq/主图及属性图/3.jpg", Pic("/img/main1.jpg")},
        {"123_Vantoq/主图及属性图/4.jpg", Pic("/img/bg.jpg")},
        {"123_Vantoq/宝贝描述/", ""},
        {"123_Vantoq/宝贝描述/A0.jpg", Pic("/d/a.jpg")},
        {"123_Vantoq/宝贝描述/A1.gif", Pic("/d/b.gif")},
        {"123_Vantoq/宝贝描述/A2.png", Pic("/d/c.png")},
        {"123_Vantoq/宝贝描述/A3.jpg", Pic("/d/a.jpg")},
        {"123_Vantoq/宝贝描述/详情.html", detail},
        {"123_Vantoq/其他图片/", ""},
        {"123_Vantoq/其他图片/1.png", Pic("/s/x1.png")},
        {"123_Vantoq/其他图片/2.jpg", Pic("/s/x2.jpg")},
        {"123_Vantoq/其他图片/3.gif", Pic("/s/x3.gif")},
    };
  }

  const std::vector<std::string> kTaobaoLog = {
      "/img/main1.jpg", "/img/main2.jpg", "/img/main1.jpg", "/img/bg.jpg", "/d/a.jpg", "/d/b.gif",
      "/d/c.png",       "/d/a.jpg",       "/s/x1.png",      "/s/x2.jpg",   "/s/x3.gif"};

  std::string root_;
  fs::path save_;
  MockMarketplace shop_;
  JobSettings settings_ = QuickSettings();
  WindowState state_;
  StateRecorder recorder_{state_};
};

TEST_F(HarvestJobTest, TaobaoItemWithSmartClassification) {
  ServeTaobao();
  RunTaobao();

  const Tree tree = FileTree(save_);
  EXPECT_EQ(tree, TaobaoTree());
  // The box shows the copy without the policy in front that keeps the page's scripts from
  // running when the seller opens the file.
  const std::string copy = tree.at("123_Vantoq/宝贝描述/详情.html");
  EXPECT_TRUE(copy.starts_with(kScriptPolicy));
  EXPECT_EQ(GbkToUtf8(state_.GetText(TextControl::编辑框5)), GbkToUtf8(WithoutScriptPolicy(copy)));
  EXPECT_EQ(Log(), LogOf(kTaobaoLog));
  EXPECT_EQ(GbkToUtf8(state_.GetText(TextControl::编辑框1)),
            shop_.Url("/css/item.css") + "\r\n\r\n");
  EXPECT_EQ(recorder_.progress(), (std::vector<int>{1, 10, 20, 25, 50, 70, 90, 91, 100, 0}));
  EXPECT_EQ(recorder_.buttonEnabled(), (std::vector<bool>{false, true}));
  EXPECT_EQ(recorder_.captions(), (std::vector<std::string>{"正在下载中……", "立即下载"}));
  EXPECT_EQ(recorder_.counterLabels(), CounterSequence(11));
  EXPECT_EQ(GbkToUtf8(state_.GetText(TextControl::透明标签4)), "新下载：11个文件");
  // Links and other non-pictures are never fetched; the page is fetched once, and the
  // style-sheet phase reads the text the job holds.
  EXPECT_EQ(shop_.RequestCount("/item.htm?id=123&ns=1"), 1);
  EXPECT_EQ(shop_.RequestCount("/shop.htm"), 0);
  EXPECT_EQ(shop_.RequestCount("/s/font.woff"), 0);
  EXPECT_EQ(shop_.RequestCount("/img/icon.png"), 0);
}

// An item page from the internet whose description names pictures on this computer, at once
// or through a redirect: they are passed over with a log line each, not fetched and not
// failures, while everything else of the item is saved as from a page on this computer.
TEST_F(HarvestJobTest, APageFromTheInternetNamesNothingOnThisComputer) {
  const InternetProxy internet(&shop_);
  const auto proxy = internet.Use();
  const std::string base(InternetProxy::kHost);
  const std::string local = shop_.Url("/d/local.jpg");
  const std::string redirected = InternetProxy::Url("/to?") + shop_.Url("/d/secret.jpg");
  shop_.Serve("/item.htm?id=123&ns=1", FillTemplate(Fixture("taobao_item.html"), base));
  ServeTaobaoItemParts(shop_);
  shop_.Serve("/desc/tb.js", "var desc='<p><img src=\"" + base + "/d/a.jpg\"><img src=\"" + local +
                                 "\"><img src=\"" + redirected + "\"></p>';");
  shop_.ServePicture("/d/local.jpg");
  shop_.ServePicture("/d/secret.jpg");
  Run(InternetProxy::Url("/item.htm?id=123&ns=1"));

  const std::string log = Log();
  for (const std::string& address : {local, redirected}) {
    EXPECT_NE(log.find("未下载本机或局域网地址（网页来自互联网）：" + address + "\r\n"),
              std::string::npos)
        << log;
  }
  EXPECT_TRUE(recorder_.failures().empty()) << recorder_.failures()[0];
  // Only the proxy, for the internet, asked the marketplace behind it for anything.
  EXPECT_EQ(shop_.RequestCount("/d/local.jpg"), 0);
  EXPECT_EQ(shop_.RequestCount("/d/secret.jpg"), 0);
  EXPECT_EQ(shop_.RequestCount("/d/a.jpg"), 1);
  const Tree tree = FileTree(save_);
  EXPECT_TRUE(std::ranges::any_of(tree, [this](const auto& file) {
    return file.first.starts_with("123_Vantoq/宝贝描述/") && file.second == Pic("/d/a.jpg");
  }));
}

// Every style sheet moves the bar on by its place among the page's addresses; the bar holds
// 0 to 100 however many sheets there are, and the sum never overflows.
TEST_F(HarvestJobTest, ProgressStaysOnTheBarWithManyStyleSheets) {
  for (const int sheets : {1, 13, 14, 300}) {
    std::string page;
    for (int i = 0; i < sheets; ++i) {
      page += "<link href=\"http://s.test/" + std::to_string(i) + ".css\">";
    }
    JobSettings settings = settings_;
    settings.fetch = [page](std::string_view address, const FetchLimits&) {
      return FetchResult{Bytes(TextFind(address, ".css") > 0 ? "" : page), 200, true};
    };
    WindowState state;
    StateRecorder recorder(state);
    state.SetText(TextControl::编辑框2, Utf8ToGbk(save_.string()));
    state.SetText(TextControl::编辑框4, "http://item.test/item.htm?id=5");
    RunHarvestJob(state, settings);
    const std::vector<int> progress = recorder.progress();
    SCOPED_TRACE(sheets);
    for (int value : progress) {
      EXPECT_GE(value, 0);
      EXPECT_LE(value, 100);
    }
    // 90, then 91, 93, 96, ... as long as the sum stays on the bar, then 100 to the end.
    std::vector<int> expected = {1, 10, 20, 25, 50, 70, 90};
    for (int i = 1, position = 90; i <= sheets; ++i) {
      position = std::min(position + i, 100);
      expected.push_back(position);
    }
    expected.insert(expected.end(), {100, 0});
    EXPECT_EQ(progress, expected);
  }
}

TEST_F(HarvestJobTest, TaobaoItemWithoutSmartClassification) {
  ServeTaobao();
  state_.SetTicked(TickControl::选择框2, false);
  RunTaobao();

  const Tree expected = {
      {"main1.jpg", Pic("/img/main1.jpg")}, {"main2.jpg", Pic("/img/main2.jpg")},
      {"bg.jpg", Pic("/img/bg.jpg")},       {"a.jpg", Pic("/d/a.jpg")},
      {"b.gif", Pic("/d/b.gif")},           {"c.png", Pic("/d/c.png")},
      {"x1.png", Pic("/s/x1.png")},         {"x2.jpg", Pic("/s/x2.jpg")},
      {"x3.gif", Pic("/s/x3.gif")},
  };
  EXPECT_EQ(FileTree(save_), expected);
  // No local copy: the box keeps the cleaned remote description.
  EXPECT_EQ(state_.GetText(TextControl::编辑框5), Page("taobao_desc_cleaned.html"));
  EXPECT_EQ(Log(), LogOf(kTaobaoLog));
  EXPECT_EQ(recorder_.progress(), (std::vector<int>{1, 10, 20, 25, 50, 70, 90, 91, 100, 0}));
  EXPECT_EQ(recorder_.counterLabels(), CounterSequence(9));
  // The second main1.jpg and a.jpg found their names taken and were not fetched again.
  EXPECT_EQ(shop_.RequestCount("/img/main1.jpg"), 1);
  EXPECT_EQ(shop_.RequestCount("/d/a.jpg"), 1);
}

TEST_F(HarvestJobTest, WithoutPagePicturesOnlyStyleSheetsRun) {
  ServeTaobao();
  state_.SetTicked(TickControl::选择框1, false);
  RunTaobao();

  const Tree expected = {
      {"123_Vantoq/", ""},
      {"123_Vantoq/其他图片/", ""},
      {"123_Vantoq/其他图片/1.png", Pic("/s/x1.png")},
      {"123_Vantoq/其他图片/2.jpg", Pic("/s/x2.jpg")},
      {"123_Vantoq/其他图片/3.gif", Pic("/s/x3.gif")},
  };
  EXPECT_EQ(FileTree(save_), expected);
  EXPECT_EQ(Log(), LogOf({"/s/x1.png", "/s/x2.jpg", "/s/x3.gif"}));
  EXPECT_EQ(recorder_.progress(), (std::vector<int>{1, 90, 91, 100, 0}));
  EXPECT_EQ(recorder_.buttonEnabled(), (std::vector<bool>{false, true}));
  EXPECT_EQ(recorder_.counterLabels(), CounterSequence(3));
  EXPECT_EQ(state_.GetText(TextControl::编辑框5), "");
  EXPECT_EQ(shop_.RequestCount("/item.htm?id=123&ns=1"), 1);
  EXPECT_EQ(shop_.RequestCount("/desc/tb.js"), 0);
}

// The documents that later steps wait for (description, location, style sheet) are asked for as
// soon as the page is there: each once, and only when the options say that a step uses it. The
// location reaches the CSV file as it does without the early start.
TEST_F(HarvestJobTest, DocumentsAreFetchedOnceAndOnlyForTheStepsThatRun) {
  shop_.Serve("/item.htm?id=77", "<link rel=\"stylesheet\" href=\"" + shop_.Url("/css/item.css") +
                                     "\">"
                                     "<script>g_config.dynamicScript(\"" +
                                     shop_.Url("/desc/tb.js") +
                                     "\");"
                                     "function f(){var b=\"" +
                                     shop_.Url("/loc/where.js") + "\";return b}</script>");
  shop_.Serve("/desc/tb.js", Page("taobao_desc.js"));
  shop_.Serve("/loc/where.js", Utf8ToGbk("var g_loc={location:'浙江杭州',zip:'310000'};"));
  shop_.Serve("/css/item.css", Page("item.css"), 200, "text/css");
  struct Case {
    bool pagePictures;  // 选择框1
    bool package;       // 选择框3
    int descriptionRequests;
    int locationRequests;
  };
  for (const Case& c : {Case{true, true, 1, 1}, Case{true, false, 1, 0}, Case{false, true, 0, 0}}) {
    SCOPED_TRACE(std::string(c.pagePictures ? "pictures" : "no pictures") +
                 (c.package ? ", package" : ", no package"));
    fs::remove_all(save_);
    fs::create_directories(save_);
    shop_.ClearRequests();
    state_.SetTicked(TickControl::选择框1, c.pagePictures);
    state_.SetTicked(TickControl::选择框3, c.package);
    Run(shop_.Url("/item.htm?id=77"));
    EXPECT_EQ(shop_.RequestCount("/item.htm?id=77"), 1);
    EXPECT_EQ(shop_.RequestCount("/desc/tb.js"), c.descriptionRequests);
    EXPECT_EQ(shop_.RequestCount("/loc/where.js"), c.locationRequests);
    EXPECT_EQ(shop_.RequestCount("/css/item.css"), 1);
    if (c.locationRequests > 0) {  // the data package ran
      const CsvRecords csv =
          ReadCsv(GbkToUtf8(ReadFileBytes(save_ / "77_Vantoq/77_Vantoqcsv.csv")));
      ASSERT_EQ(csv.records.size(), 2u);
      ASSERT_GT(csv.records[1].size(), 5u);
      EXPECT_EQ(csv.records[1][4], "浙江");
      EXPECT_EQ(csv.records[1][5], "杭州");
    }
  }
}

TEST_F(HarvestJobTest, RunningAgainSkipsWhatIsThere) {
  ServeTaobao();
  RunTaobao();
  const Tree first = FileTree(save_);
  EXPECT_EQ(first, TaobaoTree());
  shop_.ClearRequests();
  state_.SetText(TextControl::编辑框3, "");

  RunTaobao();
  // Every picture keeps its number whether or not it is downloaded, so each one finds its own
  // file: the main pictures, the letter-digit names of the description (read back from the
  // copy) and the style sheets' numbered names are all taken, and nothing is fetched again.
  EXPECT_EQ(FileTree(save_), first);
  EXPECT_EQ(Log(), LogOf(kTaobaoLog));
  EXPECT_EQ(GbkToUtf8(state_.GetText(TextControl::透明标签4)), "");
  // The page first; the description and the style sheet are then asked for together, so they
  // may arrive in either order.
  std::vector<std::string> requests = shop_.Requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests.front(), "/item.htm?id=123&ns=1");
  std::sort(requests.begin(), requests.end());
  EXPECT_EQ(requests,
            (std::vector<std::string>{"/css/item.css", "/desc/tb.js", "/item.htm?id=123&ns=1"}));
}

TEST_F(HarvestJobTest, NumberingAroundFilesAlreadyThere) {
  ServeTaobao();
  // Main and description pictures keep their numbers around a name that is taken: the others
  // keep their places.
  fs::create_directories(save_ / PathFromUtf8("123_Vantoq/主图及属性图"));
  fs::create_directories(save_ / PathFromUtf8("123_Vantoq/宝贝描述"));
  std::ofstream(save_ / PathFromUtf8("123_Vantoq/主图及属性图/2.jpg")) << "old";
  std::ofstream(save_ / PathFromUtf8("123_Vantoq/宝贝描述/A1.gif")) << "old";
  RunTaobao();

  Tree expected = TaobaoTree();
  expected["123_Vantoq/主图及属性图/2.jpg"] = "old";
  expected["123_Vantoq/宝贝描述/A1.gif"] = "old";
  // The skipped picture keeps its remote address in the copy.
  expected["123_Vantoq/宝贝描述/详情.html"] = FillTemplate(
      TextReplace(Fixture("taobao_detail_expected.html"), "{{LINK}}A1.gif", "{{BASE}}/d/b.gif"),
      shop_.Base(), LinkPrefix(std::string("123_Vantoq/") + kDescriptionEncoded));
  EXPECT_EQ(FileTree(save_), expected);
  EXPECT_EQ(Log(), LogOf(kTaobaoLog));
  EXPECT_EQ(recorder_.counterLabels(), CounterSequence(9));
}

TEST_F(HarvestJobTest, TmallItem) {
  shop_.Serve("/item.htm?spm=a1&id=456&ns=1", Page("tmall_item.html"));
  shop_.Serve("/desc/tm.htm", Page("tmall_desc.htm"));
  for (const char* picture : {"/tm/m1.jpg", "/t/d1.jpg", "/t/d2.png"}) {
    shop_.ServePicture(picture);
  }
  Run(shop_.Url("/item.htm?spm=a1&id=456&ns=1"));

  const Tree expected = {
      {"456_Vantoq/", ""},
      {"456_Vantoq/主图及属性图/", ""},
      {"456_Vantoq/主图及属性图/1.jpg", Pic("/tm/m1.jpg")},
      {"456_Vantoq/宝贝描述/", ""},
      {"456_Vantoq/宝贝描述/A0.jpg", Pic("/t/d1.jpg")},
      {"456_Vantoq/宝贝描述/A1.png", Pic("/t/d2.png")},
      {"456_Vantoq/宝贝描述/详情.html",
       FillTemplate(Fixture("tmall_detail_expected.html"), shop_.Base(),
                    LinkPrefix(std::string("456_Vantoq/") + kDescriptionEncoded))},
  };
  EXPECT_EQ(FileTree(save_), expected);
  EXPECT_EQ(Log(), LogOf({"/tm/m1.jpg", "/t/d1.jpg", "/t/d2.png"}));
  EXPECT_EQ(recorder_.progress(), (std::vector<int>{1, 10, 20, 25, 50, 70, 90, 100, 0}));
  EXPECT_EQ(recorder_.counterLabels(), CounterSequence(3));
}

std::string Stamp(const Moment& m) {
  return std::to_string(m.year) + std::to_string(m.month) + std::to_string(m.day) +
         std::to_string(m.hour) + std::to_string(m.minute) + std::to_string(m.second);
}

TEST_F(HarvestJobTest, AlibabaItemNamedByDateAndNumberedByDownload) {
  // Neither "id=" nor an offer id in the address: the folder is named by the date and time.
  shop_.Serve("/page/789.html", Page("alibaba_item.html"));
  shop_.Serve("/desc/1688.js", Page("alibaba_desc.js"));
  for (const char* picture : {"/ali/o1.jpg", "/a/p1.jpg", "/a/p2.jpg", "/a/p3.gif"}) {
    shop_.ServePicture(picture);
  }
  const Moment before = Now();
  Run(shop_.Url("/page/789.html"));
  const Moment after = Now();

  std::string folder;
  for (const auto& entry : fs::directory_iterator(save_)) {
    folder = Utf8Of(entry.path().filename());
  }
  EXPECT_TRUE(folder == Stamp(before) + "_Vantoq" || folder == Stamp(after) + "_Vantoq") << folder;

  const std::string f = folder + "/";
  const Tree expected = {
      {f, ""},
      {f + "主图及属性图/", ""},
      {f + "主图及属性图/1.jpg", Pic("/ali/o1.jpg")},
      {f + "宝贝描述/", ""},
      {f + "宝贝描述/A1.jpg", Pic("/a/p1.jpg")},
      {f + "宝贝描述/A2.jpg", Pic("/a/p2.jpg")},
      {f + "宝贝描述/A3.gif", Pic("/a/p3.gif")},
      {f + "宝贝描述/详情.html", FillTemplate(Fixture("alibaba_detail_expected.html"), shop_.Base(),
                                              LinkPrefix(folder + "/" + kDescriptionEncoded))},
  };
  EXPECT_EQ(FileTree(save_), expected);
  EXPECT_EQ(recorder_.progress(), (std::vector<int>{1, 10, 20, 25, 50, 60, 70, 90, 100, 0}));
  EXPECT_EQ(recorder_.counterLabels(), CounterSequence(4));
}

TEST_F(HarvestJobTest, AlibabaNumberingAfterASkip) {
  shop_.Serve("/offer/789.html?id=789", Page("alibaba_item.html"));
  shop_.Serve("/desc/1688.js", Page("alibaba_desc.js"));
  for (const char* picture : {"/ali/o1.jpg", "/a/p1.jpg", "/a/p2.jpg", "/a/p3.gif"}) {
    shop_.ServePicture(picture);
  }
  fs::create_directories(save_ / PathFromUtf8("789_Vantoq/宝贝描述"));
  std::ofstream(save_ / PathFromUtf8("789_Vantoq/宝贝描述/A2.jpg")) << "old";
  Run(shop_.Url("/offer/789.html?id=789"));

  // p2 finds A2.jpg taken; p3 then takes the number 2 as A2.gif.
  const Tree tree = FileTree(save_);
  EXPECT_EQ(tree.at("789_Vantoq/宝贝描述/A1.jpg"), Pic("/a/p1.jpg"));
  EXPECT_EQ(tree.at("789_Vantoq/宝贝描述/A2.jpg"), "old");
  EXPECT_EQ(tree.at("789_Vantoq/宝贝描述/A2.gif"), Pic("/a/p3.gif"));
  EXPECT_EQ(tree.count("789_Vantoq/宝贝描述/A3.gif"), 0u);
  const std::string link = LinkPrefix(std::string("789_Vantoq/") + kDescriptionEncoded);
  EXPECT_EQ(tree.at("789_Vantoq/宝贝描述/详情.html"),
            std::string(kScriptPolicy) + "<div><img src=\"" + link + "A1.jpg\"><img src=\"" +
                shop_.Url("/a/p2.jpg") + "\"><img src=\"" + link + "A2.gif\"></div>");
}

TEST_F(HarvestJobTest, FailedPageFetchRunsNoPhaseAndMakesNoFolder) {
  Run("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/item.htm?id=9");
  EXPECT_TRUE(FileTree(save_).empty());
  EXPECT_EQ(recorder_.progress(), (std::vector<int>{1, 100, 0}));
  EXPECT_EQ(recorder_.buttonEnabled(), (std::vector<bool>{false, true}));
  // The page is fetched once, for no phase runs on it, and counts as one failure.
  EXPECT_EQ(recorder_.counterLabels(),
            (std::vector<std::string>{"", "新下载：0个文件，失败：1个"}));
  EXPECT_EQ(recorder_.failures().size(), 1u);
  EXPECT_EQ(Log(), "");
}

// An item page that could not be fetched, a login or verification page and a page without an
// item each end as one failure of the item page that says which it was: the panel is
// emptied of the earlier item's description and no data package is written.
TEST_F(HarvestJobTest, ItemPageThatFailsSaysWhy) {
  struct Case {
    const char* name;
    int status;        // 0: nothing served at the item address
    std::string page;  // {{BASE}} filled in
    FailureKind kind;
    std::string reason;  // UTF-8
    Tree tree;           // what is left in the save folder
  };
  const std::string login =
      "<html><form id=\"login-form\"><input id=\"fm-login-id\"></form>"
      "<img src=\"{{BASE}}/img/main1.jpg\"><link href=\"{{BASE}}/css/item.css\"></html>";
  const std::vector<Case> cases = {
      {"not found", 404, "<html>404</html>", FailureKind::PageNotLoaded, "HTTP 404", {}},
      {"unreachable", 0, "", FailureKind::PageNotLoaded, "网络错误", {}},
      {"login form", 200, login, FailureKind::LoginPage, "需要登录", {}},
      {"slider check",
       200,
       "<script>location.href='{{BASE}}/_____tmd_____/punish?x5secdata=1'</script>"
       "<img src=\"{{BASE}}/img/main1.jpg\">",
       FailureKind::LoginPage,
       "需要验证",
       {}},
      {"no item",
       200,
       "<html><body>店铺首页</body></html>",
       FailureKind::NoItem,
       "页面中没有宝贝",
       {}},
  };
  ServeTaobao();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(save_);
    fs::create_directories(save_);
    shop_.ClearRequests();
    std::string address = shop_.Url("/shop.htm?id=5");
    if (c.status == 0) {
      address = "http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/shop.htm?id=5";
    } else {
      shop_.Serve("/shop.htm?id=5", Utf8ToGbk(FillTemplate(c.page, shop_.Base())), c.status);
    }
    WindowState state;
    StateRecorder recorder(state);
    std::vector<SaveFailure> listed;
    state.AddListener([&listed](const StateChange& change) {
      if (change.what == Changed::JobEnd) {
        listed = change.failures;
      }
    });
    state.SetText(TextControl::编辑框2, Utf8ToGbk(Utf8Of(save_)));
    state.SetText(TextControl::编辑框5, "<p>earlier item</p>");
    state.SetText(TextControl::编辑框4, Utf8ToGbk(address));
    RunHarvestJob(state, settings_);

    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].kind, c.kind);
    EXPECT_EQ(GbkToUtf8(listed[0].reason), c.reason);
    EXPECT_EQ(recorder.failures(), (std::vector<std::string>{address + " ->  (" + c.reason + ")"}));
    EXPECT_EQ(GbkToUtf8(state.GetText(TextControl::透明标签4)), "新下载：0个文件，失败：1个");
    EXPECT_EQ(state.GetText(TextControl::编辑框5), "");
    EXPECT_EQ(FileTree(save_), c.tree);  // no CSV file, no folder, nothing from a login page
    EXPECT_EQ(shop_.RequestCount("/img/main1.jpg"), 0);
    EXPECT_EQ(shop_.RequestCount("/css/item.css"), 0);
    EXPECT_EQ(recorder.buttonEnabled(), (std::vector<bool>{false, true}));
    EXPECT_EQ(recorder.progress().back(), 0);
  }
}

// A picture that fails for the main pictures and again for the data package is one failure.
TEST_F(HarvestJobTest, PictureThatFailsInTwoPhasesCountsOnce) {
  ServeTaobao();
  shop_.Remove("/img/main1.jpg");
  state_.SetTicked(TickControl::选择框3, true);
  RunTaobao();
  const std::vector<std::string> told = recorder_.failures();
  ASSERT_GE(told.size(), 3u);  // two files of the main pictures and the package's copy
  for (const std::string& failure : told) {
    EXPECT_TRUE(failure.starts_with(shop_.Url("/img/main1.jpg") + " -> ")) << failure;
  }
  EXPECT_TRUE(GbkToUtf8(state_.GetText(TextControl::透明标签4)).ends_with("，失败：1个"));
  ASSERT_EQ(recorder_.jobEnds().size(), 1u);
  EXPECT_EQ(recorder_.jobEnds()[0], (std::vector<std::string>{told[0]}));
}

TEST_F(HarvestJobTest, PictureThatFailsIsNotWrittenAndIsFetchedByTheNextRun) {
  ServeTaobao();
  shop_.Remove("/img/main1.jpg");  // answered with 404
  RunTaobao();

  // Logged and numbered as usual, but no file holds the error page; the counter counts the
  // files written and shows the failures.
  Tree expected = TaobaoTree();
  expected.erase("123_Vantoq/主图及属性图/1.jpg");
  expected.erase("123_Vantoq/主图及属性图/3.jpg");
  EXPECT_EQ(FileTree(save_), expected);
  EXPECT_EQ(Log(), LogOf(kTaobaoLog));
  // One address failed: each of its files is told, the address is counted and listed once.
  EXPECT_EQ(GbkToUtf8(state_.GetText(TextControl::透明标签4)), "新下载：9个文件，失败：1个");
  const std::string folder = Utf8Of(save_) + "\\123_Vantoq\\主图及属性图\\";
  const std::string first = shop_.Url("/img/main1.jpg") + " -> " + folder + "1.jpg (HTTP 404)";
  EXPECT_EQ(recorder_.failures(),
            (std::vector<std::string>{
                first, shop_.Url("/img/main1.jpg") + " -> " + folder + "3.jpg (HTTP 404)"}));
  EXPECT_EQ(recorder_.jobEnds(), (std::vector<std::vector<std::string>>{{first}}));
  // The job's end tells the files that the counter counted.
  EXPECT_EQ(recorder_.filesWritten(), std::vector<int>{9});

  shop_.ServePicture("/img/main1.jpg");
  shop_.ClearRequests();
  RunTaobao();
  // The holes are filled under the names they had; nothing else is fetched or added.
  expected["123_Vantoq/主图及属性图/1.jpg"] = Pic("/img/main1.jpg");
  expected["123_Vantoq/主图及属性图/3.jpg"] = Pic("/img/main1.jpg");
  EXPECT_EQ(FileTree(save_), expected);
  EXPECT_EQ(shop_.RequestCount("/img/main1.jpg"), 1);
  EXPECT_EQ(GbkToUtf8(state_.GetText(TextControl::透明标签4)), "新下载：2个文件");
}

}  // namespace
}  // namespace kelvrane::test
