/*
 * Turns picture addresses into files on disk and keeps the job's counters and failure reports in
 * step with the results. A phase gets its folder from PhaseFolder, a name from a helper such as
 * AddressFileName, and passes both to DownloadPicture. Saves finish later, so their outcome
 * arrives through callbacks that change the shared HarvestContext. Failed text fetches and failed
 * saves both end in ReportFailure.
 */
#include "jobs/harvest_steps.h"

#include <string>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/files.h"
#include "base/text.h"
#include "jobs/failure_reasons.h"
#include "jobs/page_charset.h"
#include "web/pattern.h"

namespace kelvrane {

namespace {

// Tested in this order; the first one an address holds is its kind.
constexpr std::string_view kPictureKinds[] = {".jpg", ".gif", ".png"};

}  // namespace

TextList FindAllMatchTexts(std::string_view expression, std::string_view text) {
  Pattern pattern;
  TextList found;
  if (!PatternCompile(pattern, expression))
    return found;
  for (const Match& match : PatternFindAll(pattern, text))
    found.push_back(MatchText(match, text));
  return found;
}

FolderBelow PhaseFolder(const HarvestContext& context, std::string_view subFolder) {
  FolderBelow folder;
  folder.saveFolder = context.state.GetText(TextControl::编辑框2);
  folder.path = TextJoin({folder.saveFolder, context.jobFolderName});
  // Without a job folder the files go straight into the save folder: subFolder is ignored and
  // nothing is created.
  if (context.jobFolderName.empty())
    return folder;
  // A failure shows when the phase writes into the folder.
  folder.error = MakeFolderBelow(folder.saveFolder, folder.path);
  folder.path += subFolder;
  const FileError subFolderError = MakeFolderBelow(folder.saveFolder, folder.path);
  // The first error is kept, because a missing job folder is usually what makes the sub-folder
  // fail too.
  if (folder.error == 0)
    folder.error = subFolderError;
  return folder;
}

void ApplySeparatorRule(Text& folder) {
  if (TextRight(folder, 1) != "\\")
    folder += "\\";
}

Text FitFileName(std::string_view name, std::size_t maxBytes) {
  constexpr std::size_t kMaxExtensionBytes = 16;
  Text fit(name);
  for (char& c : fit) {
    // Never part of a double-byte character, whose second byte is 0x40 or more.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = '_';
  }
  // The limit is in UTF-8 bytes, so the GBK length would mislead: a Chinese character takes two
  // bytes there but three here.
  const std::string utf8 = GbkToUtf8(fit);
  if (utf8.size() <= maxBytes)
    return fit;
  const std::size_t dot = utf8.rfind('.');
  const bool hasExtension =
      dot != std::string::npos && dot > 0 && utf8.size() - dot <= kMaxExtensionBytes;
  const std::string extension = hasExtension ? utf8.substr(dot) : std::string();
  // With a limit of 255, 100 Chinese characters plus ".jpg" make 304 bytes. keep starts at 251,
  // inside the 84th character, and backs off to 249, so 83 characters and the extension remain:
  // 253 bytes.
  std::size_t keep = maxBytes > extension.size() ? maxBytes - extension.size() : 0;
  // utf8[keep] is the first byte left out: back off while it continues a character.
  while (keep > 0 && (static_cast<unsigned char>(utf8[keep]) & 0xC0) == 0x80)
    --keep;
  return Utf8ToGbk(utf8.substr(0, keep) + extension);
}

Text AddressFileName(std::string_view address) {
  // A slash inside a query splits too: "a.jpg?u=x/y" gives "y".
  const TextList items = TextSplit(address, "/");
  if (items.empty() || items.back() == "." || items.back() == "..")
    return {};
  return FitFileName(WithoutSeparators(items.back()));
}

Text PictureKind(std::string_view address) {
  // The order of the list decides, not the position in the address: "a.png_60x60.jpg" is ".jpg".
  for (std::string_view kind : kPictureKinds) {
    if (TextFind(address, kind) > 0)
      return Text(kind);
  }
  return {};
}

bool IsPicture(std::string_view address) {
  return !PictureKind(address).empty();
}

Text RemoveEach(std::string_view text, std::initializer_list<std::string_view> pieces) {
  Text result(text);
  // Order matters, since one removal can join up a later piece: "axyb" without "xy" and then "ab"
  // ends empty.
  for (std::string_view piece : pieces)
    result = TextReplace(result, piece);
  return result;
}

Text CounterLabel(int count, int failures) {
  const Text label = TextJoin({Gbk("新下载："), AsText(count), Gbk("个文件")});
  if (failures <= 0)
    return label;
  return TextJoin({label, Gbk("，失败："), AsText(failures), Gbk("个")});
}

void ShowCounters(HarvestContext& context) {
  context.state.SetText(TextControl::透明标签4,
                        CounterLabel(context.downloadCounter, context.failureCounter));
}

void ReportFailure(HarvestContext& context, std::string_view address, std::string_view path,
                   std::string_view reason) {
  ++context.failureCounter;
  ShowCounters(context);
  context.state.ReportFailure({Text(address), Text(path), Text(reason)});
}

Text SaveFailureReason(const SaveResult& result, FileError folderError) {
  // The write failed because its folder was not there, so the folder's own error tells the user
  // more. An HTTP or network failure keeps its own reason.
  if (result.outcome == SaveOutcome::WriteFailed && folderError != 0)
    return WriteFailureReason(folderError);
  return SaveFailureReason(result);
}

SaveReport FailureReporter(HarvestContext& context, FileError folderError) {
  // The callback can run long after this returns, so the context must outlive the save. The
  // fetcher is the context's last member and is destroyed first, finishing its saves while the
  // counters still exist.
  return [&context, folderError](std::string_view address, std::string_view path,
                                 const SaveResult& result) {
    if (!result.written())
      ReportFailure(context, address, path, SaveFailureReason(result, folderError));
  };
}

FetchResult FetchJobAnswer(HarvestContext& context, std::string_view address) {
  FetchResult answer = context.fetcher.FetchTextChecked(address);
  if (!answer.succeeded())
    ReportFailure(context, address, {}, FetchFailureReason(answer));
  return answer;
}

Bytes FetchJobText(HarvestContext& context, std::string_view address) {
  return std::move(FetchJobAnswer(context, address).body);
}

Text FetchJobPage(HarvestContext& context, std::string_view address) {
  return PageText(FetchJobAnswer(context, address));
}

void LogLine(HarvestContext& context, std::string_view address) {
  context.state.AppendToBox(TextControl::编辑框3, TextJoin({address, "\r\n"}));
}

PictureStep DownloadPicture(HarvestContext& context, std::string_view address,
                            const FolderBelow& folder, std::string_view fileName) {
  const Text path = TextJoin({folder.path, fileName});
  // The empty name is tested first, as the path would then be the folder itself. PathExists waits
  // for this job's pending saves to that path, so their reports may change the counters here.
  if (fileName.empty() || context.fetcher.PathExists(folder.saveFolder, path))
    return PictureStep::Skipped;
  context.fetcher.SavePicture(
      address, folder.saveFolder, path,
      [&context, folderError = folder.error](std::string_view address, std::string_view path,
                                             const SaveResult& result) {
        if (!result.written()) {
          ReportFailure(context, address, path, SaveFailureReason(result, folderError));
          return;
        }
        ++context.downloadCounter;
        ShowCounters(context);
      });
  // This means the save was asked for, not that it succeeded.
  return PictureStep::Downloaded;
}

}  // namespace kelvrane
