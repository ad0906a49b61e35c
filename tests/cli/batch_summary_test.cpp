// What the end of a batch says, and the names and counts it is made of.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codepage.h"
#include "cli/batch_summary.h"

namespace kelvrane::test {
namespace {

// Pins the wording that closes a batch and the short name an address gets, so a changed word or
// mark in that output fails here.
TEST(BatchSummaryTest, SummaryCountsTheBatchAndNamesWhatFailed) {
  cli::BatchTally quiet;
  quiet.items = 2;
  quiet.done = 2;
  quiet.files = 7;
  EXPECT_EQ(cli::SummaryText(quiet), "汇总：共2项，完成2项，新下载7个文件，失败0个\n");

  // The copy keeps done at 2, so the six items are 2 done, 1 rejected and 3 not started; failures
  // is counted apart, here 3 against two listed addresses.
  cli::BatchTally stopped = quiet;
  stopped.items = 6;
  stopped.failures = 3;
  stopped.rejected = 1;
  stopped.failedAddresses = {"http://a.test/1", "http://a.test/\x1b[2K"};
  stopped.interrupted = true;
  stopped.notStarted = 3;
  stopped.firstNotStarted = "a.test/4（地址文件 l.txt 第9行）";
  EXPECT_EQ(cli::SummaryText(stopped),
            "汇总：共6项，完成2项，新下载7个文件，失败3个，不是网址1项\n"
            "已中断：还有3项未下载，从a.test/4（地址文件 l.txt 第9行）起\n"
            "有失败的网址：\nhttp://a.test/1\nhttp://a.test/\\x1b[2K\n");

  // With notStarted still 0, the interrupted line has no count or first address to give.
  cli::BatchTally last = quiet;
  last.interrupted = true;
  EXPECT_TRUE(cli::SummaryText(last).ends_with("已中断：所有项都已开始\n"));
}

TEST(BatchSummaryTest, ItemsAreNamedByTheirJobFolderOrTheirFile) {
  struct Case {
    std::string address;
    std::string name;
  };
  // Without an item id the last path segment counts, minus its query; 60 q's plus ".jpg" is cut to
  // 40 characters, losing the extension.
  const std::vector<Case> cases = {
      {"http://item.taobao.com/item.htm?id=123456&ns=1", "123456_Vantoq"},
      {"https://detail.1688.com/offer/778899.html", "778899_Vantoq"},
      {"http://img.test/a/b/solo.png", "solo.png"},
      {"http://img.test/a/b.jpg?x=1", "b.jpg"},
      {"http://img.test/a/", "a"},
      {"http://img.test/\x1b]0;x.jpg", "\\x1b]0;x.jpg"},
      {"http://img.test/" + std::string(60, 'q') + ".jpg", std::string(40, 'q')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cli::ItemName(c.address), c.name) << c.address;
  }
}

}  // namespace
}  // namespace kelvrane::test
