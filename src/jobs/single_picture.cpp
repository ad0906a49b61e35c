#include "jobs/single_picture.h"

#include <exception>

#include "base/codepage.h"
#include "base/files.h"
#include "base/text.h"
#include "jobs/failure_reasons.h"
#include "jobs/harvest_steps.h"
#include "jobs/job_fetcher.h"

namespace kelvrane {

namespace {

void SaveThePicture(WindowState& state, const JobSettings& settings) {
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
          [&state](std::string_view address, std::string_view path, const SaveResult& result) {
            // The label counts the file only once it is written.
            if (result.written()) {
              state.SetText(TextControl::透明标签4, CounterLabel(1));
              return;
            }
            state.SetText(TextControl::透明标签4, CounterLabel(0, 1));
            state.ReportFailure({Text(address), Text(path), SaveFailureReason(result)});
          });
      fetcher.Finish();
    }
  }
}

}  // namespace

void RunSinglePictureDownload(WindowState& state, const JobSettings& settings) {
  state.SetText(TextControl::按钮2, BusyCaption());
  state.SetProgress(50);
  // A download that cannot go on (memory running out, above all) still ends: the failure
  // shows in the counter label and the caption comes back.
  try {
    SaveThePicture(state, settings);
  } catch (const std::exception&) {
    state.SetText(TextControl::透明标签4, CounterLabel(0, 1));
  }
  state.SetProgress(100);
  state.SetText(TextControl::按钮2, IdleCaption());
}

}  // namespace kelvrane
