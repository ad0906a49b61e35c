// The short reasons with which a job reports what it could not save (GBK).
#pragma once

#include <string_view>

#include "base/files.h"
#include "base/types.h"
#include "jobs/job_fetcher.h"
#include "pages/item_page_check.h"
#include "web/fetch.h"

namespace kelvrane {

// "HTTP " + the status for an error answer, 文件过大 for a transfer ended by its size limit,
// 下载超时 for one given up by a time limit, 网络错误 for anything else that brought no whole
// answer; for a picture left out by the job's budgets 图片数量超限, 下载总量超限 or 磁盘空间不足;
// 不是视频文件 for a video's answer that was no video; 本机或局域网地址 for a fetch kept off
// this computer and its local network.
Text FetchFailureReason(const FetchResult& answer);
Text SaveFailureReason(const SaveResult& result);
// The log line of an address that was not fetched since it leads to this computer or its local
// network and the page that named it came from the internet.
Text LocalNetworkSkipLine(std::string_view address);
// The reason of a text that came back as the marketplace's sign-in page (需要登录) or its
// check (需要验证) in place of what was asked for, and of an item page that holds no item.
Text VerificationReason(VerificationAsk ask);
Text NoItemReason();
// 磁盘已满, 没有写入权限, 文件名过长 and the like for the errno value of a failed write;
// 磁盘空间不足 for kLowDiskSpaceError.
Text WriteFailureReason(FileError error);
// Why a file that is there could not be read whole, and so is left as it is: 没有读取权限,
// 路径中有链接, 不是普通文件 and the like for the errno value of the failed read.
Text ReadFailureReason(FileError error);

}  // namespace kelvrane
