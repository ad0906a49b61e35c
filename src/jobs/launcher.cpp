#include "jobs/launcher.h"

#include <string_view>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/platform.h"
#include "base/text.h"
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
  if (TextFind(state_.GetText(TextControl::编辑框4), ".") <= 0) {
    ShowMessage(Gbk("宝贝链接还未输入！"));
    return false;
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
  if (IsSinglePictureAddress(state.GetText(TextControl::编辑框4))) {
    startWorker_([&state, settings] { RunSinglePictureDownload(state, settings); });
  } else {
    startWorker_([&state, settings, run = jobFolders_] { RunHarvestJob(state, settings, *run); });
  }
  return true;
}

}  // namespace kelvrane
