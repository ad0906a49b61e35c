// The steps that the picture phases of a harvest job share: where a phase writes, how a
// picture address becomes a file name and kind, the log line and the picture download step.
#pragma once

#include <initializer_list>
#include <string_view>

#include "base/files.h"
#include "base/types.h"
#include "jobs/harvest_context.h"

namespace kelvrane {

// The address pattern: "http", as few bytes as possible, then the first double quote.
inline constexpr std::string_view kAddressPattern = "http(.*?)\"";

// The text of every match of `expression` in `text`, in order of position.
TextList FindAllMatchTexts(std::string_view expression, std::string_view text);

// A folder that a phase writes into, and the save folder it lies below (编辑框2 as read for it):
// below the save folder no link is followed.
struct FolderBelow {
  Text saveFolder;
  Text path;
  FileError error = 0;  // why the folder could not be made, when it could not
};

// 编辑框2 + the job folder name; when that name is not empty, the job folder and then
// `subFolder` (GBK, starting with "\\") below it are created and the sub-folder is given.
FolderBelow PhaseFolder(const HarvestContext& context, std::string_view subFolder);

// Appends "\\" to `folder` unless its last byte already is one.
void ApplySeparatorRule(Text& folder);

// The longest name of one file or folder that the file system takes, in bytes of UTF-8.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// A name (GBK) made fit for the file system: every control character becomes "_", and a name
// whose UTF-8 form is longer than `maxBytes` is cut short on a character boundary before its
// extension (the text from its last "." when that is at most 16 bytes), which it keeps. A name
// that fits and holds no control character comes back unchanged.
Text FitFileName(std::string_view name, std::size_t maxBytes = kMaxFileNameBytes);

// The last item of the address split at "/" (a query stays part of it). A "\\" or "/" in it
// becomes "_" (WithoutSeparators) so that a name never reaches outside its folder. Empty when the
// split gives no item or the item is "." or "..", which name a folder, not a file. The name
// is made fit for the file system (FitFileName).
Text AddressFileName(std::string_view address);

// A picture address holds ".jpg", ".gif" or ".png" anywhere; its kind is the first of those
// that it holds, in that order. PictureKind gives empty for an address that is no picture.
bool IsPicture(std::string_view address);
Text PictureKind(std::string_view address);

// `text` with every occurrence of each piece removed, piece after piece.
Text RemoveEach(std::string_view text, std::initializer_list<std::string_view> pieces);

// The counter label: "新下载：" n "个文件", followed by "，失败：" k "个" when k is not 0.
Text CounterLabel(int count, int failures = 0);

// Shows the job's counters in the counter label.
void ShowCounters(HarvestContext& context);

// Counts a failure of the job, shows it in the counter label and reports it to the window
// state. `path` is empty for a page that the job only reads.
void ReportFailure(HarvestContext& context, std::string_view address, std::string_view path,
                   std::string_view reason);

// The reason for a save that failed; a write into a folder that could not be made gives the
// folder's reason.
Text SaveFailureReason(const SaveResult& result, FileError folderError);

// Hears of a picture save into a folder and reports it when it failed; counts nothing that was
// written.
SaveReport FailureReporter(HarvestContext& context, FileError folderError = 0);

// The answer to a fetch of a text the job reads (a page, a document, a style sheet), through the
// job's fetcher; a fetch that fails is counted and reported with an empty path.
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

}  // namespace kelvrane
