// The notes the window lists for a job's failures and the advice after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/codepage.h"
#include "jobs/failure_notes.h"

namespace kelvrane::test {
namespace {

SaveFailure Failure(FailureKind kind, const std::string& address, const std::string& reason,
                    const std::string& path = {}) {
  return {Utf8ToGbk(address), Utf8ToGbk(path), Utf8ToGbk(reason), kind, false};
}

constexpr char kRetry[] = "再次点击\"立即下载\"可补全缺少的文件";

TEST(FailureNotesTest, EachKindSaysWhatHappenedAndWhatToDo) {
  struct Case {
    const char* name;
    SaveFailure failure;
    std::string note;  // UTF-8, "\r\n" between lines
    bool retry;        // a run again can fill the hole
  };
  const std::vector<Case> cases = {
      {"picture", Failure(FailureKind::File, "http://a.test/1.jpg", "HTTP 404", "/s/1.jpg"),
       "未能保存：http://a.test/1.jpg（HTTP 404）", true},
      {"style sheet", Failure(FailureKind::Text, "http://a.test/s.css", "下载超时"),
       "未能下载：http://a.test/s.css（下载超时）", true},
      {"item page", Failure(FailureKind::PageNotLoaded, "http://a.test/item.htm?id=1", "网络错误"),
       "宝贝页面打不开（网络错误）：http://a.test/item.htm?id=1", true},
      {"login page",
       Failure(FailureKind::LoginPage, "http://a.test/item.htm?id=1", "登录或验证页面"),
       "打开的是登录或验证页面，不是宝贝页面：http://a.test/item.htm?id=1\r\n"
       "请先在浏览器里登录，用浏览器的Cookie导出扩展导出cookies."
       "txt，再点右键菜单的“导入Cookie文件…”"
       "导入，然后再次点击“立即下载”。",
       false},
      {"no item", Failure(FailureKind::NoItem, "http://a.test/shop.htm", "页面中没有宝贝"),
       "这个页面里没有宝贝：http://a.test/shop.htm\r\n"
       "请确认粘贴的是淘宝、天猫或1688的宝贝详情页网址。",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GbkToUtf8(FailureNote(c.failure)), c.note);
    EXPECT_EQ(GbkToUtf8(RetryAdvice({c.failure})), c.retry ? kRetry : "");
    EXPECT_EQ(GbkToUtf8(FailureNotes({c.failure})), c.retry ? c.note + "\r\n" + kRetry : c.note);
  }
}

TEST(FailureNotesTest, NotesFollowTheOrderOfTheFailuresAndAdviseOnce) {
  EXPECT_EQ(FailureNotes({}), "");
  const std::vector<SaveFailure> failures = {
      Failure(FailureKind::NoItem, "http://a.test/x", "页面中没有宝贝"),
      Failure(FailureKind::File, "http://a.test/1.jpg", "磁盘已满", "/s/1.jpg"),
      Failure(FailureKind::File, "http://a.test/2.jpg", "HTTP 403", "/s/2.jpg"),
  };
  EXPECT_EQ(GbkToUtf8(FailureNotes(failures)),
            "这个页面里没有宝贝：http://a.test/x\r\n"
            "请确认粘贴的是淘宝、天猫或1688的宝贝详情页网址。\r\n"
            "未能保存：http://a.test/1.jpg（磁盘已满）\r\n"
            "未能保存：http://a.test/2.jpg（HTTP 403）\r\n" +
                std::string(kRetry));
}

}  // namespace
}  // namespace kelvrane::test
