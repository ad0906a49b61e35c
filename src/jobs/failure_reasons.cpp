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
    {EWOULDBLOCK, "文件正被占用"}, {EIO, "磁盘读写错误"},
};
constexpr std::string_view kOtherWriteReason = "写入失败";
constexpr std::string_view kNetworkReason = "网络错误";
constexpr std::string_view kTimedOutReason = "下载超时";

Text StatusReason(long status) {
  return TextJoin({"HTTP ", AsText(static_cast<int>(status))});
}

}  // namespace

Text FetchFailureReason(const FetchResult& answer) {
  if (answer.complete && answer.status >= 400)
    return StatusReason(answer.status);
  return Gbk(answer.timedOut ? kTimedOutReason : kNetworkReason);
}

Text SaveFailureReason(const SaveResult& result) {
  switch (result.outcome) {
    case SaveOutcome::ErrorStatus:
      return StatusReason(result.status);
    case SaveOutcome::WriteFailed:
      return WriteFailureReason(result.writeError);
    case SaveOutcome::NoAnswer:
    case SaveOutcome::Written:
      break;
  }
  return Gbk(result.timedOut ? kTimedOutReason : kNetworkReason);
}

Text WriteFailureReason(FileError error) {
  for (const auto& [code, reason] : kWriteReasons) {
    if (code == error)
      return Gbk(reason);
  }
  return Gbk(kOtherWriteReason);
}

}  // namespace kelvrane
