#include "jobs/single_picture.h"

#include <exception>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "base/files.h"
#include "base/text.h"
#include "jobs/failure_reasons.h"
#include "jobs/file_names.h"
#include "jobs/harvest_steps.h"
#include "jobs/job_fetcher.h"

namespace kelvrane {

namespace {

// Saves the picture of 编辑框4; gives what could not be saved. `written` becomes 1 once the
// picture is written.
std::vector<SaveFailure> SaveThePicture(WindowState& state, const JobSettings& settings,
                                        int& written) {
  std::vector<SaveFailure> failures;
  // The marketplace's «….jpg_.webp» form names the plain picture.
  const Text address = TextReplace(state.GetText(TextControl::编辑框4), "_.webp");
  state.AppendToBox(TextControl::编辑框3, address);
  const Text name = AddressFileName(address);
  if (!name.empty()) {
    const Text saveFolder = state.GetText(TextControl::编辑框2);
    Text folder = saveFolder;
    ApplySeparatorRule(folder);
    const Text path = TextJoin({folder, name});
    JobFetcher fetcher(settings);
    if (!fetcher.PathExists(saveFolder, path)) {
      fetcher.SavePicture(
          address, saveFolder, path,
          [&state, &failures, &written](std::string_view address, std::string_view path,
                                        const SaveResult& result) {
            // The label counts the file only once it is written.
            if (result.written()) {
              written = 1;
              state.SetText(TextControl::透明标签4, CounterLabel(1));
              return;
            }
            state.SetText(TextControl::透明标签4, CounterLabel(0, 1));
            failures.push_back({Text(address), Text(path), SaveFailureReason(result)});
            state.ReportFailure(failures.back());
          });
      fetcher.Finish();
    }
  }
  return failures;
}

}  // namespace

JobResult RunSinglePictureDownload(WindowState& state, const JobSettings& settings) {
  state.SetText(TextControl::按钮2, BusyCaption());
  state.SetProgress(50);
  // A download that cannot go on (memory running out, above all) still ends: the failure
  // shows in the counter label and the caption comes back.
  std::vector<SaveFailure> failures;
  int written = 0;
  try {
    failures = SaveThePicture(state, settings, written);
  } catch (const std::exception&) {
    state.SetText(TextControl::透明标签4, CounterLabel(0, 1));
    failures = {{state.GetText(TextControl::编辑框4), {}, Gbk("任务中断")}};
  }
  state.SetProgress(100);
  state.SetText(TextControl::按钮2, IdleCaption());
  // The last word, as for a harvest job.
  JobResult result{failures, written};
  state.ReportJobEnd(std::move(failures), written, settings.batchItem);
  return result;
}

}  // namespace kelvrane
