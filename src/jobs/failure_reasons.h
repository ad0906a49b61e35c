// The short reasons with which a job reports what it could not save (GBK).
#pragma once

#include "base/files.h"
#include "base/types.h"
#include "jobs/job_fetcher.h"
#include "web/fetch.h"

namespace kelvrane {

// "HTTP " + the status for an error answer, 下载超时 for a transfer given up by a time limit,
// 网络错误 for anything else that brought no whole answer.
Text FetchFailureReason(const FetchResult& answer);
Text SaveFailureReason(const SaveResult& result);
// 磁盘已满, 没有写入权限, 文件名过长 and the like for the errno value of a failed write.
Text WriteFailureReason(FileError error);

}  // namespace kelvrane
