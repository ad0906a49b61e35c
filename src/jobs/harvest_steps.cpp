#include "jobs/harvest_steps.h"

#include <optional>
#include <string>
#include <utility>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/files.h"
#include "base/text.h"
#include "jobs/failure_reasons.h"
#include "pages/page_charset.h"

namespace kelvrane {

FolderBelow PhaseFolder(HarvestContext& context, std::string_view subFolder) {
  FolderBelow folder;
  folder.saveFolder = context.state.GetText(TextControl::编辑框2);
  folder.path = TextJoin({folder.saveFolder, context.jobFolderName});
  if (context.jobFolderName.empty()) {
    return folder;
  }
  const Text jobFolder = folder.path;
  folder.path += subFolder;
  // Made with the phase's first file; a failure shows when the phase writes into the folder.
  context.fetcher.MakeOnFirstWrite(folder.saveFolder, {jobFolder, folder.path});
  return folder;
}

void ApplySeparatorRule(Text& folder) {
  if (TextRight(folder, 1) != "\\") {
    folder += "\\";
  }
}

Text CounterLabel(int count, int failures) {
  const Text label = TextJoin({Gbk("新下载："), AsText(count), Gbk("个文件")});
  if (failures <= 0) {
    return label;
  }
  return TextJoin({label, Gbk("，失败："), AsText(failures), Gbk("个")});
}

void ShowCounters(HarvestContext& context) {
  context.state.SetText(TextControl::透明标签4,
                        CounterLabel(context.downloadCounter, context.failureCounter));
}

void ReportFailure(HarvestContext& context, std::string_view address, std::string_view path,
                   std::string_view reason) {
  FailureKind kind = FailureKind::File;
  if (path.empty()) {
    kind = address == context.state.GetText(TextControl::编辑框4) ? FailureKind::PageNotLoaded
                                                                  : FailureKind::Text;
  }
  ReportFailure(context, address, path, reason, kind);
}

void ReportFailure(HarvestContext& context, std::string_view address, std::string_view path,
                   std::string_view reason, FailureKind kind) {
  // What a stopped job did not get is not a failure of its own: the job as a whole was given up.
  if (IsAbandoned(context.settings) ||
      !context.toldFailures.emplace(Text(address), Text(path)).second) {
    return;
  }
  SaveFailure failure{Text(address), Text(path), Text(reason), kind, false};
  failure.repeated = !context.failedAddresses.insert(failure.address).second;
  if (!failure.repeated) {
    ++context.failureCounter;
    ShowCounters(context);
    context.failures.push_back(failure);
  }
  context.state.ReportFailure(failure);
}

Text SaveFailureReason(const SaveResult& result, FileError folderError) {
  if (result.outcome == SaveOutcome::WriteFailed && folderError != 0) {
    return WriteFailureReason(folderError);
  }
  return SaveFailureReason(result);
}

SaveReport FailureReporter(HarvestContext& context, FileError folderError) {
  return [&context, folderError](std::string_view address, std::string_view path,
                                 const SaveResult& result) {
    // An abandoned job's saves are no failures of their own: the job as a whole was given up.
    // An address that the page may not make the job ask is passed over, and said so.
    if (result.outcome == SaveOutcome::LocalNetwork) {
      LogLine(context, LocalNetworkSkipLine(address));
    } else if (!result.written() && result.outcome != SaveOutcome::Abandoned) {
      ReportFailure(context, address, path, SaveFailureReason(result, folderError));
    }
  };
}

void ReportVerification(HarvestContext& context, std::string_view address, VerificationAsk ask) {
  context.loginPage = true;
  ReportFailure(context, address, {}, VerificationReason(ask), FailureKind::LoginPage);
}

FetchResult FetchJobAnswer(HarvestContext& context, std::string_view address) {
  FetchResult answer = context.fetcher.FetchTextChecked(address);
  if (answer.complete) {
    if (const std::optional<VerificationAsk> ask =
            VerificationAnswer(answer.body.view(), answer.address)) {
      ReportVerification(context, address, *ask);
      return {};
    }
  }
  if (answer.refusedLocalNetwork) {
    LogLine(context, LocalNetworkSkipLine(address));
  } else if (!answer.succeeded()) {
    ReportFailure(context, address, {}, FetchFailureReason(answer));
  }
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

namespace {

PictureStep Download(HarvestContext& context, std::string_view address, const FolderBelow& folder,
                     std::string_view fileName, bool video) {
  const Text path = TextJoin({folder.path, fileName});
  if (fileName.empty() || context.fetcher.PathExists(folder.saveFolder, path)) {
    return PictureStep::Skipped;
  }
  SaveReport report = [&context, failed = FailureReporter(context, folder.error)](
                          std::string_view address, std::string_view path,
                          const SaveResult& result) {
    if (!result.written()) {
      failed(address, path, result);
      return;
    }
    ++context.downloadCounter;
    ShowCounters(context);
  };
  if (video) {
    context.fetcher.SaveVideo(address, folder.saveFolder, path, std::move(report));
  } else {
    context.fetcher.SavePicture(address, folder.saveFolder, path, std::move(report));
  }
  return PictureStep::Downloaded;
}

}  // namespace

PictureStep DownloadPicture(HarvestContext& context, std::string_view address,
                            const FolderBelow& folder, std::string_view fileName) {
  return Download(context, address, folder, fileName, false);
}

PictureStep DownloadVideo(HarvestContext& context, std::string_view address,
                          const FolderBelow& folder, std::string_view fileName) {
  return Download(context, address, folder, fileName, true);
}

}  // namespace kelvrane
