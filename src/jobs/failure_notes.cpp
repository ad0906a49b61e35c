#include "jobs/failure_notes.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/text.h"

namespace kelvrane {

namespace {

Text InBrackets(std::string_view reason) {
  return TextJoin({Gbk("（"), reason, Gbk("）")});
}

bool CanBeFilledByARunAgain(const SaveFailure& failure) {
  return failure.kind == FailureKind::File || failure.kind == FailureKind::Text ||
         failure.kind == FailureKind::PageNotLoaded;
}

}  // namespace

Text FailureNote(const SaveFailure& failure) {
  switch (failure.kind) {
    case FailureKind::File:
      return TextJoin({Gbk("未能保存："), failure.address, InBrackets(failure.reason)});
    case FailureKind::Text:
      return TextJoin({Gbk("未能下载："), failure.address, InBrackets(failure.reason)});
    case FailureKind::PageNotLoaded:
      return TextJoin(
          {Gbk("宝贝页面打不开"), InBrackets(failure.reason), Gbk("："), failure.address});
    case FailureKind::LoginPage:
      return TextJoin({Gbk("打开的是登录或验证页面，不是宝贝页面："), failure.address, "\r\n",
                       Gbk("请先在浏览器里登录，用浏览器的Cookie导出扩展导出cookies.txt，"
                           "再点右键菜单的“导入Cookie文件…”导入，然后再次点击“立即下载”。")});
    case FailureKind::NoItem:
      return TextJoin({Gbk("这个页面里没有宝贝："), failure.address, "\r\n",
                       Gbk("请确认粘贴的是淘宝、天猫或1688的宝贝详情页网址。")});
  }
  return {};
}

Text RetryAdvice(const std::vector<SaveFailure>& failures) {
  if (std::ranges::none_of(failures, CanBeFilledByARunAgain)) {
    return {};
  }
  return Gbk("再次点击\"立即下载\"可补全缺少的文件");
}

Text FailureNotes(const std::vector<SaveFailure>& failures) {
  Text notes;
  for (const SaveFailure& failure : failures) {
    notes += FailureNote(failure);
    notes += "\r\n";
  }
  notes += RetryAdvice(failures);
  if (TextRight(notes, 2) == "\r\n") {
    notes.resize(notes.size() - 2);
  }
  return notes;
}

}  // namespace kelvrane
