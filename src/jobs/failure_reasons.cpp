#include "jobs/failure_reasons.h"

#include <cerrno>
#include <string_view>
#include <utility>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"

// Windows has no error of its own for a full disk quota; a full disk stands for it.
#ifndef EDQUOT
#define EDQUOT ENOSPC
#endif

namespace kelvrane {

namespace {

// The errno values a write below the save folder meets, and what the user is told (UTF-8).
constexpr std::pair<int, std::string_view> kWriteReasons[] = {
    {ENOSPC, "磁盘已满"},          {EDQUOT, "磁盘已满"},     {EFBIG, "文件过大"},
    {EACCES, "没有写入权限"},      {EPERM, "没有写入权限"},  {EROFS, "没有写入权限"},
    {ENAMETOOLONG, "文件名过长"},  {ELOOP, "路径中有链接"},  {ENOTDIR, "路径被文件占用"},
    {EISDIR, "已有同名文件夹"},    {ENOENT, "文件夹不存在"}, {EINVAL, "文件名无效"},
    {EWOULDBLOCK, "文件正被占用"}, {EIO, "磁盘读写错误"},    {ENXIO, "不是普通文件"},
};
constexpr std::string_view kOtherWriteReason = "写入失败";
// The errno values a read of a file that is there meets (UTF-8).
constexpr std::pair<int, std::string_view> kReadReasons[] = {
    {EACCES, "没有读取权限"}, {EPERM, "没有读取权限"},  {ELOOP, "路径中有链接"},
    {EISDIR, "是文件夹"},     {EINVAL, "不是普通文件"}, {EWOULDBLOCK, "文件正被占用"},
    {EIO, "磁盘读写错误"},    {ENOMEM, "内存不足"},
};
constexpr std::string_view kOtherReadReason = "读取失败";
constexpr std::string_view kLeftAsItIs = "，原文件未改动";
constexpr std::string_view kNetworkReason = "网络错误";
constexpr std::string_view kTimedOutReason = "下载超时";
constexpr std::string_view kTooLargeReason = "文件过大";
// A picture that a job's budgets left out.
constexpr std::string_view kTooManyPicturesReason = "图片数量超限";
constexpr std::string_view kOverByteBudgetReason = "下载总量超限";
constexpr std::string_view kLowDiskSpaceReason = "磁盘空间不足";
// A video's answer that was no video, such as an error page.
constexpr std::string_view kNotVideoReason = "不是视频文件";
// An address of this computer or its local network that a page from the internet named.
constexpr std::string_view kLocalNetworkReason = "本机或局域网地址";

// Why a transfer brought no whole answer.
Text UnansweredReason(bool tooLarge, bool timedOut) {
  if (tooLarge) {
    return Gbk(kTooLargeReason);
  }
  return Gbk(timedOut ? kTimedOutReason : kNetworkReason);
}

Text StatusReason(long status) {
  return TextJoin({"HTTP ", AsText(static_cast<int>(status))});
}

}  // namespace

Text FetchFailureReason(const FetchResult& answer) {
  if (answer.complete && answer.status >= 400) {
    return StatusReason(answer.status);
  }
  if (answer.refusedLocalNetwork) {
    return Gbk(kLocalNetworkReason);
  }
  return UnansweredReason(answer.tooLarge, answer.timedOut);
}

Text SaveFailureReason(const SaveResult& result) {
  switch (result.outcome) {
    case SaveOutcome::ErrorStatus:
      return StatusReason(result.status);
    case SaveOutcome::WriteFailed:
      return WriteFailureReason(result.writeError);
    case SaveOutcome::TooManyPictures:
      return Gbk(kTooManyPicturesReason);
    case SaveOutcome::OverByteBudget:
      return Gbk(kOverByteBudgetReason);
    case SaveOutcome::LowDiskSpace:
      return Gbk(kLowDiskSpaceReason);
    case SaveOutcome::NotVideo:
      return Gbk(kNotVideoReason);
    case SaveOutcome::LocalNetwork:
      return Gbk(kLocalNetworkReason);
    case SaveOutcome::Abandoned:
      return Gbk("已停止");
    case SaveOutcome::NoAnswer:
    case SaveOutcome::Written:
      break;
  }
  return UnansweredReason(result.tooLarge, result.timedOut);
}

Text LocalNetworkSkipLine(std::string_view address) {
  return TextJoin({Gbk("未下载本机或局域网地址（网页来自互联网）："), address});
}

Text VerificationReason(VerificationAsk ask) {
  return Gbk(ask == VerificationAsk::SignIn ? "需要登录" : "需要验证");
}

Text NoItemReason() {
  return Gbk("页面中没有宝贝");
}

Text ReadFailureReason(FileError error) {
  for (const auto& [code, reason] : kReadReasons) {
    if (code == error) {
      return Gbk(TextJoin({reason, kLeftAsItIs}));
    }
  }
  return Gbk(TextJoin({kOtherReadReason, kLeftAsItIs}));
}

Text WriteFailureReason(FileError error) {
  if (error == kLowDiskSpaceError) {
    return Gbk(kLowDiskSpaceReason);
  }
  for (const auto& [code, reason] : kWriteReasons) {
    if (code == error) {
      return Gbk(reason);
    }
  }
  return Gbk(kOtherWriteReason);
}

}  // namespace kelvrane
