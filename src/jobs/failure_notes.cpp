#include "jobs/failure_notes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "web/request_address.h"

namespace kelvrane {

namespace {

// What the seller is told for each cause (UTF-8): the advice, an item's reason when the cause
// is its main one (counted: preceded by the number of such failures) and its word in the line
// over a batch.
struct CauseWords {
  FailureCause cause;
  std::string_view advice;
  std::string_view itemReason;
  bool counted;
  std::string_view summary;
};

constexpr std::array kCauseWords = {
    CauseWords{FailureCause::PictureGone, "图片已被卖家删除，无法补全", "张图片已被删除", true,
               "有图片已被删除"},
    CauseWords{FailureCause::TextGone, "网站上已没有这个文件，无法补全", "个文件已不存在", true,
               "有文件已不存在"},
    CauseWords{FailureCause::ItemGone, "宝贝不存在或已下架", "宝贝不存在或已下架", false, "已下架"},
    CauseWords{FailureCause::LoginNeeded,
               "请先在浏览器里登录，用浏览器的Cookie导出扩展导出cookies.txt，再点右键菜单的"
               "“导入Cookie文件…”导入，然后再次点击“立即下载”。",
               "需要登录或验证", false, "需要登录（请导入Cookie文件）"},
    CauseWords{FailureCause::NotAnAddress, "网址格式不对", "网址格式不对", false, "网址格式不对"},
    CauseWords{FailureCause::Network, "请检查网络，稍后再点\"立即下载\"补全", "个文件下载失败",
               true, "网络不通"},
    CauseWords{FailureCause::ServerError, "网站暂时出错，稍后再点\"立即下载\"补全",
               "个文件网站暂时出错", true, "网站暂时出错"},
    CauseWords{FailureCause::Refused, "网站拒绝访问，可导入Cookie文件后再点\"立即下载\"补全",
               "个文件被拒绝访问", true, "被拒绝访问"},
    CauseWords{FailureCause::DiskFull, "磁盘空间不足，请腾出空间后再点\"立即下载\"补全", "磁盘已满",
               false, "磁盘已满"},
    CauseWords{FailureCause::FolderProblem,
               "保存位置不能写入，请点\"浏览\"重新选择后再点\"立即下载\"补全", "保存位置不能写入",
               false, "保存位置不能写入"},
    CauseWords{FailureCause::Other, "", "个文件未能保存", true, "有文件未能保存"},
};

const CauseWords& WordsOf(FailureCause cause) {
  for (const CauseWords& words : kCauseWords) {
    if (words.cause == cause) {
      return words;
    }
  }
  return kCauseWords.back();
}

// The reasons of failed writes (failure_reasons.cpp) and what they come to.
constexpr std::pair<std::string_view, FailureCause> kReasonCauses[] = {
    {"网络错误", FailureCause::Network},
    {"下载超时", FailureCause::Network},
    {"磁盘已满", FailureCause::DiskFull},
    {"磁盘空间不足", FailureCause::DiskFull},
    {"没有写入权限", FailureCause::FolderProblem},
    {"文件夹不存在", FailureCause::FolderProblem},
    {"路径被文件占用", FailureCause::FolderProblem},
    {"路径中有链接", FailureCause::FolderProblem},
};

// The status of a reason "HTTP nnn", or 0.
long StatusOf(std::string_view reason) {
  constexpr std::string_view kHttp = "HTTP ";
  if (!reason.starts_with(kHttp)) {
    return 0;
  }
  long status = 0;
  const std::string_view digits = reason.substr(kHttp.size());
  std::from_chars(digits.data(), digits.data() + digits.size(), status);
  return status;
}

bool IsPageKind(FailureKind kind) {
  return kind == FailureKind::PageNotLoaded || kind == FailureKind::LoginPage ||
         kind == FailureKind::NoItem;
}

Text InBrackets(std::string_view reason) {
  return TextJoin({Gbk("（"), reason, Gbk("）")});
}

// The file's path below the save folder, and the CSV file and the local description copy named
// as what they are.
Text LocalFileName(std::string_view path, std::string_view saveFolder) {
  std::string_view below = path;
  if (!saveFolder.empty() && below.starts_with(saveFolder)) {
    below.remove_prefix(saveFolder.size());
    while (below.starts_with("\\") || below.starts_with("/")) {
      below.remove_prefix(1);
    }
  }
  if (below.ends_with(".csv")) {
    return TextJoin({Gbk("CSV数据包 "), below});
  }
  if (below.ends_with(Gbk("详情.html"))) {
    return TextJoin({Gbk("宝贝描述详情.html "), below});
  }
  return Text(below);
}

}  // namespace

FailureCause CauseOf(const SaveFailure& failure) {
  switch (failure.kind) {
    case FailureKind::LoginPage:
      return FailureCause::LoginNeeded;
    case FailureKind::NoItem:
      return FailureCause::ItemGone;
    case FailureKind::PageNotLoaded:
    case FailureKind::Text:
      if (RequestHost(failure.address).empty()) {
        return FailureCause::NotAnAddress;
      }
      break;
    case FailureKind::File:
      break;
  }
  const long status = StatusOf(failure.reason);
  if (status == 404 || status == 410) {
    switch (failure.kind) {
      case FailureKind::File:
        return FailureCause::PictureGone;
      case FailureKind::Text:
        return FailureCause::TextGone;
      default:
        return FailureCause::ItemGone;
    }
  }
  if (status == 401 || status == 403) {
    return FailureCause::Refused;
  }
  if (status >= 500) {
    return FailureCause::ServerError;
  }
  for (const auto& [reason, cause] : kReasonCauses) {
    if (failure.reason == Gbk(reason)) {
      return cause;
    }
  }
  return FailureCause::Other;
}

Text CauseAdvice(FailureCause cause) {
  return Gbk(WordsOf(cause).advice);
}

Text ReasonInWords(const SaveFailure& failure) {
  const long status = StatusOf(failure.reason);
  std::string_view words;
  if (status == 404 || status == 410) {
    words = "已不存在";
  } else if (status == 401 || status == 403) {
    words = "被拒绝访问";
  } else if (status >= 500) {
    words = "网站暂时出错";
  }
  if (words.empty()) {
    return failure.reason;
  }
  return TextJoin({Gbk(words), InBrackets(failure.reason)});
}

Text FailureNote(const SaveFailure& failure, std::string_view saveFolder) {
  const Text reason = InBrackets(ReasonInWords(failure));
  switch (failure.kind) {
    case FailureKind::File:
      if (failure.path.empty()) {
        return TextJoin({Gbk("未能保存："), failure.address, reason});
      }
      return TextJoin(
          {Gbk("未能保存："), LocalFileName(failure.path, saveFolder), reason, failure.address});
    case FailureKind::Text:
      return TextJoin({Gbk("未能下载："), failure.address, reason});
    case FailureKind::PageNotLoaded:
      return TextJoin({Gbk("宝贝页面打不开"), reason, Gbk("："), failure.address});
    case FailureKind::LoginPage:
      return TextJoin({Gbk("打开的是登录或验证页面，不是宝贝页面："), failure.address});
    case FailureKind::NoItem:
      return TextJoin({Gbk("这个页面里没有宝贝："), failure.address, "\r\n",
                       Gbk("请确认粘贴的是淘宝、天猫或1688的宝贝详情页网址。")});
  }
  return {};
}

Text FailureAdvice(const std::vector<SaveFailure>& failures) {
  std::vector<FailureCause> told;
  Text advice;
  for (const SaveFailure& failure : failures) {
    const FailureCause cause = CauseOf(failure);
    // A page without an item says what to do in its own note.
    if (failure.kind == FailureKind::NoItem || std::ranges::count(told, cause) != 0) {
      continue;
    }
    told.push_back(cause);
    const Text words = CauseAdvice(cause);
    if (!words.empty()) {
      advice += advice.empty() ? Text() : Text("\r\n");
      advice += words;
    }
  }
  return advice;
}

Text FailureNotes(const std::vector<SaveFailure>& failures, std::string_view saveFolder) {
  Text notes;
  for (const SaveFailure& failure : failures) {
    notes += FailureNote(failure, saveFolder);
    notes += "\r\n";
  }
  notes += FailureAdvice(failures);
  if (TextRight(notes, 2) == "\r\n") {
    notes.resize(notes.size() - 2);
  }
  return notes;
}

namespace {

// The cause that speaks for an item: its page's, else the commonest among its files (the first
// to come on a tie), with how many failures have it.
std::pair<FailureCause, int> MainCause(const std::vector<SaveFailure>& failures) {
  for (const SaveFailure& failure : failures) {
    if (IsPageKind(failure.kind)) {
      FailureCause cause = CauseOf(failure);
      // A page that did not come, whatever the network or the site said.
      if (cause == FailureCause::Network || cause == FailureCause::ServerError ||
          cause == FailureCause::Refused || cause == FailureCause::Other) {
        cause = FailureCause::Network;
        return {cause, 0};
      }
      return {cause, 0};
    }
  }
  std::vector<std::pair<FailureCause, int>> counts;
  for (const SaveFailure& failure : failures) {
    const FailureCause cause = CauseOf(failure);
    const auto found = std::ranges::find(counts, cause, &std::pair<FailureCause, int>::first);
    if (found == counts.end()) {
      counts.emplace_back(cause, 1);
    } else {
      ++found->second;
    }
  }
  if (counts.empty()) {
    return {FailureCause::Other, 0};
  }
  return *std::ranges::max_element(counts, [](const auto& a, const auto& b) {
    return a.second < b.second;  // the first of the largest stays
  });
}

}  // namespace

Text ItemReason(const std::vector<SaveFailure>& failures) {
  if (failures.empty()) {
    return {};
  }
  const bool pageFailed = std::ranges::any_of(
      failures, [](const SaveFailure& failure) { return IsPageKind(failure.kind); });
  const auto [cause, count] = MainCause(failures);
  if (pageFailed && cause == FailureCause::Network) {
    return Gbk("打不开网址");
  }
  const CauseWords& words = WordsOf(cause);
  if (!words.counted) {
    return Gbk(words.itemReason);
  }
  return TextJoin({AsText(count), Gbk(words.itemReason)});
}

Text BatchFailureSummary(const std::vector<std::vector<SaveFailure>>& items) {
  if (items.empty()) {
    return {};
  }
  // Each summary word with its items, in the order the words first come.
  std::vector<std::pair<Text, int>> words;
  for (const std::vector<SaveFailure>& failures : items) {
    Text word;
    if (failures.empty()) {
      word = Gbk("已停止");
    } else {
      const bool pageFailed = std::ranges::any_of(
          failures, [](const SaveFailure& failure) { return IsPageKind(failure.kind); });
      const FailureCause cause = MainCause(failures).first;
      word = pageFailed && cause == FailureCause::Network ? Gbk("打不开网址")
                                                          : Gbk(WordsOf(cause).summary);
    }
    const auto found = std::ranges::find(words, word, &std::pair<Text, int>::first);
    if (found == words.end()) {
      words.emplace_back(word, 1);
    } else {
      ++found->second;
    }
  }
  Text line = TextJoin({AsText(static_cast<int>(items.size())), Gbk("个宝贝未完成：")});
  for (std::size_t i = 0; i < words.size(); ++i) {
    line += i == 0 ? Text() : Gbk("、");
    line += TextJoin({AsText(words[i].second), Gbk("个"), words[i].first});
  }
  return line;
}

}  // namespace kelvrane
