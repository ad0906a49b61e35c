// What the window tells the seller about a job's failures: one note per failed address, the
// advice that fits each cause once, and for a batch the reason of each item and of the whole.
#pragma once

#include <string_view>
#include <vector>

#include "base/types.h"
#include "jobs/window_state.h"

namespace kelvrane {

// What a failure comes to for the seller, which decides what to do about it.
enum class FailureCause {
  PictureGone,    // a picture or video answered 404 or 410: the seller took it down
  TextGone,       // a description document or style sheet answered 404 or 410
  ItemGone,       // the item page answered 404 or 410, or holds no item
  LoginNeeded,    // the item page came back as a login or verification page
  NotAnAddress,   // nothing was sent: no request can go to the address
  Network,        // no whole answer came: no connection, broken off, timed out
  ServerError,    // the site answered 5xx
  Refused,        // the site answered 401 or 403
  DiskFull,       // the disk is full, or would keep too little free space
  FolderProblem,  // the folder is gone or cannot be written
  Other,          // a budget, a file too large, a video that was none, another status
};

FailureCause CauseOf(const SaveFailure& failure);

// The advice for a cause (GBK); empty when nothing the seller does would help.
Text CauseAdvice(FailureCause cause);

// The failure's reason with an HTTP status in words: 已不存在（HTTP 404）, 被拒绝访问（HTTP 403）,
// 网站暂时出错（HTTP 503）; other reasons as they are (GBK).
Text ReasonInWords(const SaveFailure& failure);

// The note of one failure (GBK). A file is named by its path below `saveFolder` (the CSV file as
// the CSV数据包, the local description copy as 详情.html): 未能保存：FILE（REASON）ADDRESS; a
// document or style sheet 未能下载：ADDRESS（REASON）; the item page by what became of it.
Text FailureNote(const SaveFailure& failure, std::string_view saveFolder = {});

// The advice of each cause among `failures` once, in the order they first come, one a line
// ("\r\n" apart); empty when none has advice.
Text FailureAdvice(const std::vector<SaveFailure>& failures);

// The notes of a job's failures, one a line ("\r\n" apart), followed by their advice; empty
// when nothing failed.
Text FailureNotes(const std::vector<SaveFailure>& failures, std::string_view saveFolder = {});

// An item's main reason in a few words (GBK), the item page's failure first: 宝贝不存在或已下架,
// 需要登录或验证, 打不开网址, 网址格式不对, or for its files the commonest cause with its count
// (2张图片已被删除, 3个文件下载失败, 磁盘已满 …); empty when nothing failed.
Text ItemReason(const std::vector<SaveFailure>& failures);

// One line over the items of a batch that did not complete (each its failures; an empty list
// for an item stopped by 停止):
// 4个宝贝未完成：1个需要登录（请导入Cookie文件）、1个已下架、2个有图片已被删除 (GBK); empty for
// none.
Text BatchFailureSummary(const std::vector<std::vector<SaveFailure>>& items);

}  // namespace kelvrane
