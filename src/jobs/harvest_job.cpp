#include <exception>
#include <string_view>

#include "base/clock.h"
#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "jobs/description.h"
#include "jobs/document_prefetch.h"
#include "jobs/harvest_context.h"
#include "jobs/harvest_steps.h"
#include "jobs/job_folder.h"
#include "jobs/main_pictures.h"
#include "jobs/package/data_package.h"
#include "jobs/style_sheets.h"

namespace kelvrane {

namespace {

void MarkBusy(HarvestContext& context) {
  context.state.SetText(TextControl::按钮2, BusyCaption());
  context.state.SetProgress(1);
  context.state.SetButtonEnabled(false);
  context.downloadCounter = 0;
  context.failureCounter = 0;
  context.state.SetText(TextControl::透明标签4, {});
}

void MarkIdle(WindowState& state) {
  state.SetProgress(100);
  state.SetText(TextControl::按钮2, IdleCaption());
  state.SetButtonEnabled(true);
  state.SetProgress(0);
}

void RunPhases(HarvestContext& context) {
  WindowState& state = context.state;
  context.jobFolderName = state.IsTicked(TickControl::选择框2)
                              ? JobFolderName(state.GetText(TextControl::编辑框4), Now())
                              : Text();
  if (state.IsTicked(TickControl::选择框1)) {
    const Text itemAddress = state.GetText(TextControl::编辑框4);
    context.pageText = TextReplace(FetchJobPage(context, itemAddress), ")", "\"");
    PrefetchDocuments(context, itemAddress);
    RunMainPictures(context);
    RunDescription(context);
    RunDataPackage(context);
  }
  RunStyleSheets(context);
}

}  // namespace

void RunHarvestJob(WindowState& state, const JobSettings& settings) {
  HarvestContext context{state, settings, {}, {}, 0};
  MarkBusy(context);
  // A job that cannot go on (memory running out on a huge page, above all) still ends as a
  // job: what it holds is freed on the way out, the failure shows in the counter label and
  // the window is ready for the next job.
  try {
    RunPhases(context);
  } catch (const std::exception&) {
    ReportFailure(context, state.GetText(TextControl::编辑框4), {}, Gbk("任务中断"));
  }
  context.fetcher.Finish();  // every save has landed and been counted
  MarkIdle(state);
}

}  // namespace kelvrane
