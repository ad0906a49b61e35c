// The notes the window lists for a job's failures, the advice that fits each cause, and the
// reasons a batch gives for its items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codepage.h"
#include "jobs/failure_notes.h"

namespace kelvrane::test {
namespace {

// Checks the path from a recorded failure to the text a user reads. Kind, reason and address
// together settle a cause; the note, the advice, the short reason of a batch item and the batch's
// closing line are then compared with literals. Failure builds the records from UTF-8 literals
// turned into GBK, and non-empty results are turned back into UTF-8 before the comparison. Two
// picture failures at namespace level, one gone and one lost to the network, are shared between
// the tests.
SaveFailure Failure(FailureKind kind, const std::string& address, const std::string& reason,
                    const std::string& path = {}) {
  // The braces take the path before the reason, the reverse of the parameters. Both are texts, so
  // a swap would still compile and only show up as wrong notes.
  return {Utf8ToGbk(address), Utf8ToGbk(path), Utf8ToGbk(reason), kind, false};
}

// The path starts with the save folder "/s", which the tests pass on to the notes; a note then
// shows only what follows it, from 9_Vantoq on.
const SaveFailure kGonePicture = Failure(FailureKind::File, "http://a.test/2.jpg", "HTTP 404",
                                         "/s/9_Vantoq\\主图及属性图\\2.jpg");
const SaveFailure kLostPicture = Failure(FailureKind::File, "http://a.test/3.jpg", "网络错误",
                                         "/s/9_Vantoq\\主图及属性图\\3.jpg");

TEST(FailureNotesTest, EachFailureGetsTheAdviceOfItsCause) {
  struct Case {
    const char* name;
    SaveFailure failure;
    FailureCause cause;
    std::string note;    // UTF-8
    std::string advice;  // UTF-8
  };
  // The reason alone does not settle the cause. HTTP 404 on a file means a removed picture, while
  // HTTP 410 on the page means a removed item; "网络错误" is a network failure for a picture but
  // NotAnAddress for "ftp.test/item", which has no scheme. The label in a note depends on the file
  // too: the CSV file and 详情.html get words of their own, other files just their path.
  const std::vector<Case> cases = {
      {"a removed picture names its file", kGonePicture, FailureCause::PictureGone,
       "未能保存：9_Vantoq\\主图及属性图\\2.jpg（已不存在（HTTP 404））http://a.test/2.jpg",
       "图片已被卖家删除，无法补全"},
      {"a picture lost on the way", kLostPicture, FailureCause::Network,
       "未能保存：9_Vantoq\\主图及属性图\\3.jpg（网络错误）http://a.test/3.jpg",
       "请检查网络，稍后再点\"立即下载\"补全"},
      {"the CSV file is the data package",
       Failure(FailureKind::File, "http://a.test/item.htm?id=9", "磁盘已满",
               "/s/9_Vantoq\\9_Vantoqcsv.csv"),
       FailureCause::DiskFull,
       "未能保存：CSV数据包 9_Vantoq\\9_Vantoqcsv.csv（磁盘已满）http://a.test/item.htm?id=9",
       "磁盘空间不足，请腾出空间后再点\"立即下载\"补全"},
      {"the description copy",
       Failure(FailureKind::File, "http://a.test/desc.js", "文件夹不存在",
               "/s/9_Vantoq\\宝贝描述\\详情.html"),
       FailureCause::FolderProblem,
       "未能保存：宝贝描述详情.html "
       "9_Vantoq\\宝贝描述\\详情.html（文件夹不存在）http://a.test/desc.js",
       "保存位置不能写入，请点\"浏览\"重新选择后再点\"立即下载\"补全"},
      {"a style sheet the site refuses",
       Failure(FailureKind::Text, "http://a.test/s.css", "HTTP 403"), FailureCause::Refused,
       "未能下载：http://a.test/s.css（被拒绝访问（HTTP 403））",
       "网站拒绝访问，可导入Cookie文件后再点\"立即下载\"补全"},
      {"a removed item",
       Failure(FailureKind::PageNotLoaded, "http://a.test/item.htm?id=1", "HTTP 410"),
       FailureCause::ItemGone,
       "宝贝页面打不开（已不存在（HTTP 410））：http://a.test/item.htm?id=1", "宝贝不存在或已下架"},
      {"a site in trouble",
       Failure(FailureKind::PageNotLoaded, "http://a.test/item.htm?id=1", "HTTP 502"),
       FailureCause::ServerError,
       "宝贝页面打不开（网站暂时出错（HTTP 502））：http://a.test/item.htm?id=1",
       "网站暂时出错，稍后再点\"立即下载\"补全"},
      {"a text that is no address is not a network failure",
       Failure(FailureKind::PageNotLoaded, "ftp.test/item", "网络错误"), FailureCause::NotAnAddress,
       "宝贝页面打不开（网络错误）：ftp.test/item", "网址格式不对"},
      {"login page",
       Failure(FailureKind::LoginPage, "http://a.test/item.htm?id=1", "登录或验证页面"),
       FailureCause::LoginNeeded,
       "打开的是登录或验证页面，不是宝贝页面：http://a.test/item.htm?id=1",
       "请先在浏览器里登录，用浏览器的Cookie导出扩展导出cookies."
       "txt，再点右键菜单的“导入Cookie文件…”"
       "导入，然后再次点击“立即下载”。"},
      {"a budget that no run again fills",
       Failure(FailureKind::File, "http://a.test/4.jpg", "图片数量超限", "/s/4.jpg"),
       FailureCause::Other, "未能保存：4.jpg（图片数量超限）http://a.test/4.jpg", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CauseOf(c.failure), c.cause);
    EXPECT_EQ(GbkToUtf8(FailureNote(c.failure, "/s")), c.note);
    EXPECT_EQ(GbkToUtf8(FailureAdvice({c.failure})), c.advice);
    // A single failure gives its note, then its advice on a second line. Without advice, as for
    // the picture budget, no line break may trail the note.
    EXPECT_EQ(GbkToUtf8(FailureNotes({c.failure}, "/s")),
              c.advice.empty() ? c.note : c.note + "\r\n" + c.advice);
  }
}

TEST(FailureNotesTest, NotesFollowTheOrderOfTheFailuresAndAdviseOncePerCause) {
  EXPECT_EQ(FailureNotes({}), "");
  // Two of the four failures share the cause PictureGone, so seven lines are expected: four notes,
  // one line of guidance straight after the page failure's note, and two lines of file advice at
  // the end, in the order in which their causes first appear.
  const std::vector<SaveFailure> failures = {
      Failure(FailureKind::NoItem, "http://a.test/x", "页面中没有宝贝"),
      kGonePicture,
      Failure(FailureKind::File, "http://a.test/5.jpg", "HTTP 404", "/s/5.jpg"),
      kLostPicture,
  };
  EXPECT_EQ(GbkToUtf8(FailureNotes(failures, "/s")),
            "这个页面里没有宝贝：http://a.test/x\r\n"
            "请确认粘贴的是淘宝、天猫或1688的宝贝详情页网址。\r\n"
            "未能保存：9_Vantoq\\主图及属性图\\2.jpg（已不存在（HTTP 404））http://a.test/2.jpg\r\n"
            "未能保存：5.jpg（已不存在（HTTP 404））http://a.test/5.jpg\r\n"
            "未能保存：9_Vantoq\\主图及属性图\\3.jpg（网络错误）http://a.test/3.jpg\r\n"
            "图片已被卖家删除，无法补全\r\n"
            "请检查网络，稍后再点\"立即下载\"补全");
}

TEST(FailureNotesTest, AnItemIsNamedByItsPageOrItsCommonestCause) {
  // A second removed picture, so that this cause can outnumber the network failure by two to one.
  const SaveFailure gone5 =
      Failure(FailureKind::File, "http://a.test/5.jpg", "HTTP 404", "/s/5.jpg");
  struct Case {
    const char* name;
    std::vector<SaveFailure> failures;
    std::string reason;
  };
  // A failure of the page decides the reason even when a file's failure stands before it. Among
  // files the commonest cause wins, and the number counts that cause alone: two removed pictures
  // and one lost give 2, not 3. At one each, the failure listed first decides, so the lost picture
  // names the item.
  const std::vector<Case> cases = {
      {"nothing failed", {}, ""},
      {"the page came as a login page, whatever followed",
       {kLostPicture, Failure(FailureKind::LoginPage, "http://a.test/1", "登录或验证页面")},
       "需要登录或验证"},
      {"a removed item",
       {Failure(FailureKind::PageNotLoaded, "http://a.test/1", "HTTP 404")},
       "宝贝不存在或已下架"},
      {"a page without an item",
       {Failure(FailureKind::NoItem, "http://a.test/1", "页面中没有宝贝")},
       "宝贝不存在或已下架"},
      {"a dead host",
       {Failure(FailureKind::PageNotLoaded, "http://a.test/1", "网络错误")},
       "打不开网址"},
      {"pictures removed by the seller", {kGonePicture, kLostPicture, gone5}, "2张图片已被删除"},
      {"a tie goes to the first cause", {kLostPicture, kGonePicture}, "1个文件下载失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GbkToUtf8(ItemReason(c.failures)), c.reason);
  }
}

TEST(FailureNotesTest, TheBatchLineCountsItemsByTheirReason) {
  EXPECT_EQ(BatchFailureSummary({}), "");
  // One inner list stands for one item. The two pages with HTTP 404 merge into a single count of
  // 2, and the empty list is an item that did not finish although nothing failed, which is told as
  // stopped.
  const std::vector<std::vector<SaveFailure>> items = {
      {Failure(FailureKind::LoginPage, "http://a.test/1", "登录或验证页面")},
      {Failure(FailureKind::PageNotLoaded, "http://a.test/2", "HTTP 404")},
      {kGonePicture},
      {Failure(FailureKind::PageNotLoaded, "http://a.test/3", "HTTP 404")},
      {},
  };
  // The total is the number of items, the empty one included: 1 + 2 + 1 + 1 = 5. The reasons
  // follow the order in which the items first bring them up.
  EXPECT_EQ(
      GbkToUtf8(BatchFailureSummary(items)),
      "5个宝贝未完成：1个需要登录（请导入Cookie文件）、2个已下架、1个有图片已被删除、1个已停止");
}

}  // namespace
}  // namespace kelvrane::test
