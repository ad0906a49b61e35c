#include "jobs/launcher.h"

#include <string_view>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/platform.h"
#include "base/text.h"
#include "jobs/address_box.h"
#include "jobs/harvest_context.h"
#include "jobs/save_folder.h"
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
    startWorker_ = [](std::function<void()> routine) {
      return kelvrane::StartWorker(std::move(routine));
    };
  }
}

LaunchOutcome DownloadLauncher::Check() const {
  if (ReadEntry(state_.GetText(TextControl::编辑框4), settings_).kind ==
      AddressKind::NotAnAddress) {
    return LaunchOutcome::NoAddress;
  }
  if (!SaveFolderUsable(state_.GetText(TextControl::编辑框2))) {
    return LaunchOutcome::NoSaveFolder;
  }
  return LaunchOutcome::Started;
}

bool DownloadLauncher::Press() {
  const Text typed = state_.GetText(TextControl::编辑框4);
  const ItemAddress entry = ReadEntry(typed, settings_);
  if (entry.kind == AddressKind::NotAnAddress) {
    ShowMessage(entry.problem);
    return false;
  }
  if (!SaveFolderUsable(state_.GetText(TextControl::编辑框2))) {
    ShowMessage(SaveFolderMessage(state_.GetText(TextControl::编辑框2)));
    return false;
  }
  // The box shows what is fetched: the address alone, without what surrounded it or the
  // tracking parameters.
  if (entry.address != typed) {
    state_.SetText(TextControl::编辑框4, entry.address);
  }
  if (CountPress()) {
    ShowSurvey();
  }

  WindowState& state = state_;
  const JobSettings& settings = settings_;
  // Read again: the box may have changed while the survey was open.
  if (ReadEntry(state.GetText(TextControl::编辑框4), settings_).kind ==
      AddressKind::SinglePicture) {
    startWorker_([&state, settings] { RunSinglePictureDownload(state, settings); });
  } else {
    startWorker_([&state, settings, run = jobFolders_] { RunHarvestJob(state, settings, *run); });
  }
  return true;
}

bool DownloadLauncher::CountPress() {
  ++pressCount_;
  const double remainder = Remainder(pressCount_, kSurveyEvery);
  const bool surveyDue = remainder > -1e-7 && remainder < 1e-7;
  // The marker is only read when a survey could be offered.
  return surveyDue && showSurvey_ && !SurveySubmitted();
}

void DownloadLauncher::ShowSurvey() {
  if (showSurvey_) {
    showSurvey_();
  }
}

LaunchOutcome DownloadLauncher::RunBatchItem(const JobSettings& settings, JobResult& result) {
  const LaunchOutcome outcome = Check();
  if (outcome != LaunchOutcome::Started) {
    return outcome;
  }
  JobSettings itemSettings = settings;
  itemSettings.batchItem = true;
  const ItemAddress entry = ReadEntry(state_.GetText(TextControl::编辑框4), settings_);
  state_.SetText(TextControl::编辑框4, entry.address);
  if (entry.kind == AddressKind::SinglePicture) {
    result = RunSinglePictureDownload(state_, itemSettings);
  } else {
    result = RunHarvestJob(state_, itemSettings, *jobFolders_);
  }
  return outcome;
}

bool DownloadLauncher::StartWorker(std::function<void()> routine) {
  return startWorker_(std::move(routine));
}

}  // namespace kelvrane
