// The steps that the picture phases of a harvest job share: where a phase writes, the log line
// and the picture download step (file names: jobs/file_names.h).
#pragma once

#include <string_view>

#include "base/files.h"
#include "base/types.h"
#include "jobs/harvest_context.h"
#include "pages/item_page_check.h"

namespace kelvrane {

// A folder that a phase writes into, and the save folder it lies below (编辑框2 as read for it):
// below the save folder no link is followed.
struct FolderBelow {
  Text saveFolder;
  Text path;
  FileError error = 0;  // why the folder could not be made, when it could not
};

// 编辑框2 + the job folder name; when that name is not empty, the sub-folder `subFolder` (GBK,
// starting with "\\") below it, which the job folder and it are made for when the phase writes
// its first file into it (JobFetcher::MakeOnFirstWrite).
FolderBelow PhaseFolder(HarvestContext& context, std::string_view subFolder);

// Appends "\\" to `folder` unless its last byte already is one.
void ApplySeparatorRule(Text& folder);

// The counter label: "新下载：" n "个文件", followed by "，失败：" k "个" when k is not 0.
Text CounterLabel(int count, int failures = 0);

// Shows the job's counters in the counter label.
void ShowCounters(HarvestContext& context);

// Reports a failure of the job to the window state. An address counts once per job: its first
// failure raises the failure counter, which the counter label shows, and goes into the job's
// list of failures; a later one of the same address into another file is reported as repeated
// and counted no more; the same fetch or save failing again is not reported again. `path` is
// empty for a page that the job only reads; such a failure of the item address (编辑框4) is
// one of the item page.
void ReportFailure(HarvestContext& context, std::string_view address, std::string_view path,
                   std::string_view reason);
void ReportFailure(HarvestContext& context, std::string_view address, std::string_view path,
                   std::string_view reason, FailureKind kind);

// Reports that a text of the job came back as the marketplace's sign-in page or its check: one
// failure of kind LoginPage (需要登录 or 需要验证). The job then asks the marketplace for nothing
// more of its own.
void ReportVerification(HarvestContext& context, std::string_view address, VerificationAsk ask);

// The reason for a save that failed; a write into a folder that could not be made gives the
// folder's reason.
Text SaveFailureReason(const SaveResult& result, FileError folderError);

// Hears of a picture save into a folder and reports it when it failed; counts nothing that was
// written.
SaveReport FailureReporter(HarvestContext& context, FileError folderError = 0);

// The answer to a fetch of a text the job reads (a page, a document, a style sheet), through the
// job's fetcher; a fetch that fails is counted and reported with an empty path. An answer that
// is the marketplace's sign-in page or check (VerificationAnswer) is reported as such and gives
// an empty result: it is no text of the item.
FetchResult FetchJobAnswer(HarvestContext& context, std::string_view address);

// A page-like text of the job (item page, description document, style sheet), fetched through
// the job's fetcher; a fetch that fails is reported and gives what arrived, as FetchBytes does.
Bytes FetchJobText(HarvestContext& context, std::string_view address);

// FetchJobText for an item page or description document: an answer declared UTF-8 becomes GBK
// Text (PageText).
Text FetchJobPage(HarvestContext& context, std::string_view address);

// Appends address + "\r\n" to the log box 编辑框3.
void LogLine(HarvestContext& context, std::string_view address);

enum class PictureStep { Skipped, Downloaded };

// folder + fileName: skipped when there is no file name or that path exists; otherwise the
// picture is saved (JobFetcher::SavePicture: a failed fetch leaves no file behind, so that a
// later run fetches the picture again). A picture written raises the download counter, one
// that fails the failure counter; the counter label shows both.
PictureStep DownloadPicture(HarvestContext& context, std::string_view address,
                            const FolderBelow& folder, std::string_view fileName);

// DownloadPicture for a main video (JobFetcher::SaveVideo).
PictureStep DownloadVideo(HarvestContext& context, std::string_view address,
                          const FolderBelow& folder, std::string_view fileName);

}  // namespace kelvrane
