// Every entry of an address reaches the item it names: the address box (and so a drop, which
// leaves its text there), a batch line and the share texts, short links and mobile pages that
// the marketplaces' apps hand out, against the mock marketplace. A short-link host of the test
// answers with a redirect or with a page whose script names the item.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/platform.h"
#include "job_test_support.h"
#include "jobs/batch_list.h"
#include "jobs/batch_run.h"
#include "jobs/launcher.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;

class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowHooks hooks;
    hooks.showMessage = [this](const Text& message, int, const Text&) {
      messages_.push_back(GbkToUtf8(message));
      return 0;
    };
    InstallWindowHooks(std::move(hooks));
    save_ = MakeTempFolder("entry");
    state_.SetText(TextControl::编辑框2, Utf8ToGbk(Utf8Of(save_)));
    state_.SetTicked(TickControl::选择框1, true);
    state_.SetTicked(TickControl::选择框2, true);
    state_.SetTicked(TickControl::选择框3, false);
    state_.SetTicked(TickControl::选择框4, true);
    shop_.Serve("/item.htm?id=5", "<img src=\"" + shop_.Url("/p/a.jpg") + "\">");
    shop_.ServePicture("/p/a.jpg");
    for (const char* offer : {"/offer/7.html", "/offer/8.html"}) {
      alibaba_.Serve(offer, "<img src=\"" + shop_.Url("/p/a.jpg") + "\">");
    }
    for (const char* link : {"/h.moved?tk=xyz", "/h.moved?tk=1"}) {
      links_.ServeRedirect(link, shop_.Url("/item.htm?id=5"));
    }
    links_.Serve("/h.page", "<html><script>var url = '" + shop_.Url("/item.htm?id=5") +
                                "';location.replace(url);</script></html>");
    links_.Serve("/h.nothing", "<html>活动已结束</html>");
    settings_ = QuickSettings();
    settings_.shortLinkHosts = {links_.Host()};
    // The 1688 item host is a build setting: here the second shop stands for it.
    settings_.itemHost1688 = alibaba_.Host();
  }
  void TearDown() override {
    InstallWindowHooks({});
    std::error_code ignored;
    fs::remove_all(save_, ignored);
  }

  DownloadLauncher MakeLauncher() {
    return DownloadLauncher(state_, settings_, {}, [](std::function<void()> routine) {
      routine();
      return true;
    });
  }

  // What the save folder holds at its top: the job folders.
  std::vector<std::string> JobFolders() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(save_)) {
      names.push_back(Utf8Of(entry.path().filename()));
    }
    return names;
  }

  fs::path save_;
  MockMarketplace shop_;
  MockMarketplace alibaba_;
  MockMarketplace links_;
  JobSettings settings_;
  WindowState state_;
  std::vector<std::string> messages_;
};

struct EntryCase {
  std::string name;
  std::string typed;            // UTF-8, "{{SHOP}}" and "{{LINKS}}" stand for the mock's bases
  const MockMarketplace* shop;  // the shop asked for the item
  std::string target;           // what it is asked for
  std::string folder;           // the job folder
};

std::string Filled(const std::string& text, const MockMarketplace& shop,
                   const MockMarketplace& links) {
  return TextReplace(TextReplace(text, "{{SHOP}}", shop.Base()), "{{LINKS}}", links.Base());
}

TEST_F(EntryTest, EveryFormOfTheBoxReachesTheItem) {
  const std::vector<EntryCase> cases = {
      {"share text with a short link that redirects",
       "【淘宝】{{LINKS}}/h.moved?tk=xyz CZ321 「宝贝标题」点击链接直接打开", &shop_,
       "/item.htm?id=5", "5_Vantoq"},
      {"short link whose page names the item", "{{LINKS}}/h.page", &shop_, "/item.htm?id=5",
       "5_Vantoq"},
      {"blanks and full-width marks", "\u3000 {{SHOP}}/item.htm？id＝5  ", &shop_, "/item.htm?id=5",
       "5_Vantoq"},
      {"1688 mobile page", "http://m.1688.com/offer/7.html?spm=a26", &alibaba_, "/offer/7.html",
       "7_Vantoq"},
      {"1688 app page", "http://detail.m.1688.com/page/index.html?offerId=8&x=1", &alibaba_,
       "/offer/8.html", "8_Vantoq"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    shop_.ClearRequests();
    DownloadLauncher launcher = MakeLauncher();
    state_.SetText(TextControl::编辑框4, Utf8ToGbk(Filled(c.typed, shop_, links_)));
    ASSERT_TRUE(launcher.Press());
    EXPECT_GE(c.shop->RequestCount(c.target), 1);
    EXPECT_EQ(GbkToUtf8(state_.GetText(TextControl::编辑框4)), c.shop->Url(c.target))
        << "the box shows the item's address";
    EXPECT_TRUE(fs::exists(save_ / PathFromUtf8(c.folder) / PathFromUtf8("主图及属性图")));
    EXPECT_EQ(JobFolders(), std::vector<std::string>{c.folder});
    fs::remove_all(save_ / PathFromUtf8(c.folder));
  }
  EXPECT_EQ(messages_, std::vector<std::string>{});
}

TEST_F(EntryTest, WhatNamesNoItemGetsAMessageAndNoJobFolder) {
  StateRecorder recorder(state_);
  DownloadLauncher launcher = MakeLauncher();
  // Refused at the press: nothing is fetched.
  for (const std::string typed :
       {"https://item.taobao.com/item.htm?spm=a1z10", "宝贝.标题", "  \u3000 "}) {
    state_.SetText(TextControl::编辑框4, Utf8ToGbk(typed));
    EXPECT_FALSE(launcher.Press()) << typed;
  }
  EXPECT_EQ(messages_,
            (std::vector<std::string>{"这个网址没有指向宝贝页面，请打开宝贝详情页后复制它的网址",
                                      "没有找到网址，请粘贴淘宝、天猫或1688宝贝详情页的网址",
                                      "宝贝链接还未输入！"}));
  EXPECT_EQ(launcher.PressCount(), 0);

  // A short link that leads nowhere is fetched once and told as the job's failure.
  state_.SetText(TextControl::编辑框4, Utf8ToGbk(links_.Url("/h.nothing")));
  EXPECT_TRUE(launcher.Press());
  EXPECT_EQ(links_.RequestCount("/h.nothing"), 1);
  EXPECT_EQ(
      recorder.failures(),
      std::vector<std::string>{links_.Url("/h.nothing") +
                               " ->  (这个短链接没有指向宝贝页面，请在浏览器中打开后复制宝贝页面"
                               "的网址)"});
  EXPECT_TRUE(shop_.Requests().empty());
  EXPECT_TRUE(alibaba_.Requests().empty());
  EXPECT_TRUE(JobFolders().empty());
}

TEST_F(EntryTest, BatchLinesRunAsThePressOfTheirAddress) {
  std::vector<std::function<void()>> posted;
  DownloadLauncher launcher = MakeLauncher();
  BatchRun run(
      state_, launcher, [&posted](std::function<void()> routine) { posted.push_back(routine); },
      [] {});
  const std::string list = Filled(
      "shop.test/nothing here\n"
      "【淘宝】{{LINKS}}/h.moved?tk=1 「宝贝」\n"
      "http://m.1688.com/offer/7.html\n",
      shop_, links_);
  const BatchList lines = ReadBatchList(Utf8ToGbk(list));
  ASSERT_EQ(lines.addresses.size(), 2u);
  ASSERT_EQ(lines.badLines.size(), 1u);
  EXPECT_EQ(lines.badLines[0].number, 1);
  ASSERT_TRUE(run.Start(lines.addresses));
  while (!posted.empty()) {
    std::vector<std::function<void()>> now = std::move(posted);
    posted.clear();
    for (auto& routine : now) {
      routine();
    }
  }
  EXPECT_GE(shop_.RequestCount("/item.htm?id=5"), 1);
  EXPECT_GE(alibaba_.RequestCount("/offer/7.html"), 1);
  std::vector<std::string> folders = JobFolders();
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"5_Vantoq", "7_Vantoq"}));
}

}  // namespace
}  // namespace kelvrane::test
