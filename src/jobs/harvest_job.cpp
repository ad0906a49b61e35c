#include <string_view>

#include "base/clock.h"
#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "jobs/description.h"
#include "jobs/harvest_context.h"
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
  context.state.SetText(TextControl::透明标签4, {});
}

void MarkIdle(WindowState& state) {
  state.SetProgress(100);
  state.SetText(TextControl::按钮2, IdleCaption());
  state.SetButtonEnabled(true);
  state.SetProgress(0);
}

}  // namespace

void RunHarvestJob(WindowState& state, const JobSettings& settings) {
  HarvestContext context{state, settings, {}, {}, 0};
  MarkBusy(context);
  context.jobFolderName = state.IsTicked(TickControl::选择框2)
                              ? JobFolderName(state.GetText(TextControl::编辑框4), Now())
                              : Text();
  if (state.IsTicked(TickControl::选择框1)) {
    context.pageText = TextReplace(
        AsText(context.fetcher.FetchText(state.GetText(TextControl::编辑框4))), ")", "\"");
    RunMainPictures(context);
    RunDescription(context);
    RunDataPackage(context);
  }
  RunStyleSheets(context);
  MarkIdle(state);
}

}  // namespace kelvrane
