#include "jobs/launcher.h"

#include <string_view>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/platform.h"
#include "base/text.h"
#include "jobs/address_box.h"
#include "jobs/harvest_context.h"
#include "jobs/single_picture.h"
#include "jobs/survey_marker.h"

namespace kelvrane {

namespace {

constexpr int kSurveyEvery = 3;

}  // namespace

DownloadLauncher::DownloadLauncher(WindowState& state, JobSettings settings,
                                   std::function<void()> showSurvey,
                                   std::function<bool(std::function<void()>)> startWorker)
    : state_(state),
      settings_(std::move(settings)),
      showSurvey_(std::move(showSurvey)),
      startWorker_(std::move(startWorker)) {
  if (!startWorker_) {
    startWorker_ = [](std::function<void()> routine) { return StartWorker(std::move(routine)); };
  }
}

bool DownloadLauncher::Press() {
  return Launch(true, nullptr);
}

bool DownloadLauncher::PressBatchItem(bool firstOfBatch,
                                      std::shared_ptr<const std::atomic<bool>> abandoned) {
  return Launch(firstOfBatch, std::move(abandoned));
}

bool DownloadLauncher::Launch(bool countPress, std::shared_ptr<const std::atomic<bool>> abandoned) {
  const Text typed = state_.GetText(TextControl::编辑框4);
  const ItemAddress entry = ReadEntry(typed, settings_);
  if (entry.kind == AddressKind::NotAnAddress) {
    ShowMessage(entry.problem);
    return false;
  }
  // The box shows what is fetched: the address alone, without what surrounded it or the
  // tracking parameters.
  if (entry.address != typed) {
    state_.SetText(TextControl::编辑框4, entry.address);
  }
  if (countPress) {
    ++pressCount_;
    const double remainder = Remainder(pressCount_, kSurveyEvery);
    const bool surveyDue = remainder > -1e-7 && remainder < 1e-7;
    // The marker is only read when a survey could be offered.
    if (surveyDue && showSurvey_ && !SurveySubmitted()) {
      showSurvey_();
    }
  }

  WindowState& state = state_;
  JobSettings settings = settings_;
  settings.abandoned = std::move(abandoned);
  // Read again: the box may have changed while the survey was open.
  if (ReadEntry(state.GetText(TextControl::编辑框4), settings_).kind ==
      AddressKind::SinglePicture) {
    startWorker_([&state, settings] { RunSinglePictureDownload(state, settings); });
  } else {
    startWorker_([&state, settings, run = jobFolders_] { RunHarvestJob(state, settings, *run); });
  }
  return true;
}

}  // namespace kelvrane
