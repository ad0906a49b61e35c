// The job folder's name: the item or offer id of the address, or the date and time.
#include "jobs/job_folder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"

namespace kelvrane::test {
namespace {

struct NameCase {
  std::string address;
  std::string name;
};

TEST(JobFolderNameTest, ItemIdOrDateAndTime) {
  const Moment moment{2024, 3, 5, 7, 8, 9};
  const NameCase cases[] = {
      {"http://a.b/item.htm?spm=a1&id=123&ns=1", "\\123_Vantoq"},
      {"http://a.b/item.htm?skuid=77&id=88", "\\77_Vantoq"},
      {"http://a.b/item.htm?id=", "\\_Vantoq"},
      {"http://a.b/item.htm?id=id=5", "\\_Vantoq"},
      {"http://a.b/item.htm", "\\202435789_Vantoq"},
      // The id never leads out of the save folder.
      {"http://a.b/item.htm?id=../../x", "\\.._.._x_Vantoq"},
      {"http://a.b/item.htm?id=..\\..\\x&y=1", "\\.._.._x_Vantoq"},
      {"http://a.b/item.htm?id=x\x80\\..\xFF/..\\y", "\\x\x80_..\xFF_.._y_Vantoq"},
      // A 1688 offer is named by the offer id its path ends in.
      {"https://detail.1688.com/offer/620123456.html", "\\620123456_Vantoq"},
      {"http://detail.1688.com/offer/77.html?spm=a26.b&from=list#top", "\\77_Vantoq"},
      // On the 1688 item host the offer id of the path is the item's; an "id=" beside it is not.
      {"http://detail.1688.com/offer/77.html?spm=a&id=88", "\\77_Vantoq"},
      {"http://m.test/offer/77.html?spm=a&id=88", "\\88_Vantoq"},
      // A 淘宝 item is named by its own "id=", not the first key that ends in "id".
      {"https://item.taobao.com/item.htm?skuId=5&id=6", "\\6_Vantoq"},
      {"https://h5.m.taobao.com/awp/core/detail.htm?id=7&spm=a", "\\7_Vantoq"},
      {"http://m.test/x/offer/5/offer/6.html", "\\6_Vantoq"},
      // Anything else there is named by the time.
      {"http://detail.1688.com/offer/.html", "\\202435789_Vantoq"},
      {"http://detail.1688.com/offer/62a.html", "\\202435789_Vantoq"},
      {"http://detail.1688.com/offer/../62.html", "\\202435789_Vantoq"},
      {"http://detail.1688.com/offer/62.htm", "\\202435789_Vantoq"},
      {"http://detail.1688.com/offer/62.html/x", "\\202435789_Vantoq"},
      {"http://detail.1688.com/offer62.html", "\\202435789_Vantoq"},
      {"http://a.b/go?to=/offer/62.html", "\\202435789_Vantoq"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(JobFolderName(c.address, moment), c.name) << c.address;
  }
  EXPECT_EQ(JobFolderName("http://a.b/", Moment{2024, 12, 31, 23, 59, 58}),
            "\\2024123123"
            "5958_Vantoq");
}

// The jobs of one run: a folder named by the time is never taken twice, one named by an item is
// the item's for every job.
TEST(RunJobFoldersTest, TimeNamedFoldersAreTakenOnce) {
  const Moment moment{2024, 3, 5, 7, 8, 9};
  const Moment later{2024, 3, 5, 7, 8, 10};
  struct Take {
    std::string address;
    Moment now;
    std::string name;
  };
  const Take takes[] = {
      {"http://a.b/x.htm", moment, "\\202435789_Vantoq"},
      {"http://a.b/y.htm", moment, "\\202435789-2_Vantoq"},
      {"http://a.b/x.htm", moment, "\\202435789-3_Vantoq"},
      {"http://a.b/item.htm?id=5", moment, "\\5_Vantoq"},
      {"http://a.b/item.htm?id=5&x=1", moment, "\\5_Vantoq"},
      {"https://detail.1688.com/offer/701.html", moment, "\\701_Vantoq"},
      {"https://detail.1688.com/offer/701.html", later, "\\701_Vantoq"},
      {"http://a.b/z.htm", later, "\\2024357810_Vantoq"},
      {"http://a.b/z.htm", moment, "\\202435789-4_Vantoq"},
      // 2024-1-11 1:1:1 and 2024-11-1 1:1:1 give one stamp: the later job still gets a folder
      // of its own.
      {"http://a.b/z.htm", Moment{2024, 1, 11, 1, 1, 1}, "\\2024111111_Vantoq"},
      {"http://a.b/z.htm", Moment{2024, 11, 1, 1, 1, 1}, "\\2024111111-2_Vantoq"},
  };
  RunJobFolders run;
  for (const Take& take : takes) {
    EXPECT_EQ(run.Take(take.address, take.now), take.name) << take.address;
  }
  // A later run starts afresh: the same address at the same time gives the same folder again.
  RunJobFolders laterRun;
  EXPECT_EQ(laterRun.Take("http://a.b/x.htm", moment), "\\202435789_Vantoq");
  EXPECT_EQ(laterRun.Take("https://detail.1688.com/offer/701.html", moment), "\\701_Vantoq");
}

TEST(RunJobFoldersTest, JobsOnSeveralThreadsNeverShareAFolder) {
  const Moment moment{2024, 3, 5, 7, 8, 9};
  constexpr int kThreads = 4;
  constexpr int kTakesEach = 50;
  RunJobFolders run;
  std::vector<std::vector<Text>> names(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&run, &names, &moment, t] {
        for (int i = 0; i < kTakesEach; ++i) {
          names[t].push_back(run.Take("http://a.b/x.htm", moment));
        }
      });
    }
  }
  std::set<Text> distinct;
  for (const std::vector<Text>& taken : names) {
    distinct.insert(taken.begin(), taken.end());
  }
  EXPECT_EQ(distinct.size(), std::size_t{kThreads * kTakesEach});
  EXPECT_EQ(distinct.count("\\202435789-200_Vantoq"), 1u);
}

}  // namespace
}  // namespace kelvrane::test
