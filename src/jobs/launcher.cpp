/*
 * Turns a button press into a download on a worker: an accepted press is counted, may bring up the
 * survey, and then starts one of two routines chosen by the address's ending. The survey comes
 * before the worker starts, so a modal one holds the download back until it closes. The worker
 * shares the window state by reference but gets its own copy of the settings.
 */
#include "jobs/launcher.h"

#include <string_view>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/files.h"
#include "base/platform.h"
#include "base/text.h"
#include "jobs/harvest_context.h"
#include "jobs/single_picture.h"

namespace kelvrane {

namespace {

// Endings that name a single picture, tested in this order.
constexpr std::string_view kSinglePictureEndings[] = {"_.webp", ".jpg", ".gif", ".png"};

constexpr int kSurveyEvery = 3;
constexpr std::string_view kSurveySubmitted = "OK";

bool IsSinglePictureAddress(std::string_view address) {
  for (std::string_view ending : kSinglePictureEndings) {
    if (TextRight(address, TextLen(ending)) == ending)
      return true;
  }
  return false;
}

bool SurveySubmitted() {
  const Text marker = AsText(ReadWholeFile(TextJoin({WindowsFolder(), "\\st.dat"})));
  return TextCompare(marker, kSurveySubmitted) == 0;
}

}  // namespace

DownloadLauncher::DownloadLauncher(WindowState& state, JobSettings settings,
                                   std::function<void()> showSurvey,
                                   std::function<bool(std::function<void()>)> startWorker)
    : state_(state),
      settings_(std::move(settings)),
      showSurvey_(std::move(showSurvey)),
      startWorker_(std::move(startWorker)) {
  if (!startWorker_)
    startWorker_ = [](std::function<void()> routine) { return StartWorker(std::move(routine)); };
}

bool DownloadLauncher::Press() {
  // A dot is all that is asked of the address. A rejected press returns before the count, so it
  // brings the survey no nearer.
  if (TextFind(state_.GetText(TextControl::编辑框4), ".") <= 0) {
    ShowMessage(Gbk("宝贝链接还未输入！"));
    return false;
  }
  ++pressCount_;
  const double remainder = Remainder(pressCount_, kSurveyEvery);
  // The remainder is a double, hence the tolerance around zero; presses 3, 6 and 9 qualify.
  const bool surveyDue = remainder > -1e-7 && remainder < 1e-7;
  // The marker is only read when a survey could be offered.
  if (surveyDue && showSurvey_ && !SurveySubmitted())
    showSurvey_();

  // The routines capture this reference and not the launcher, so the window state must outlive
  // them.
  WindowState& state = state_;
  const JobSettings settings = settings_;
  if (IsSinglePictureAddress(state.GetText(TextControl::编辑框4))) {
    startWorker_([&state, settings] { RunSinglePictureDownload(state, settings); });
  } else {
    startWorker_([&state, settings] { RunHarvestJob(state, settings); });
  }
  return true;
}

}  // namespace kelvrane
