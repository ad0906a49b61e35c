#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/clock.h"
#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "jobs/address_box.h"
#include "jobs/description.h"
#include "jobs/document_prefetch.h"
#include "jobs/failure_reasons.h"
#include "jobs/harvest_context.h"
#include "jobs/harvest_steps.h"
#include "jobs/job_folder.h"
#include "jobs/main_pictures.h"
#include "jobs/main_videos.h"
#include "jobs/package/data_package.h"
#include "jobs/short_link.h"
#include "jobs/style_sheets.h"
#include "pages/item_page_check.h"
#include "pages/page_charset.h"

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

// The item page as Text. A page that could not be fetched, a sign-in or check page (also one
// sent with an error status, as deny answers are) and a page without an item are each reported
// once as a failure of the item page.
Text FetchItemPage(HarvestContext& context, std::string_view itemAddress) {
  FetchResult answer = context.fetcher.FetchItemPage(itemAddress);
  const bool loaded = answer.succeeded();
  const bool complete = answer.complete;
  const std::string answerAddress = std::move(answer.address);
  const Text reason = loaded ? Text() : FetchFailureReason(answer);
  Text page = PageText(std::move(answer));
  if (!loaded) {
    context.itemPageFailed = true;
    context.pageNotLoaded = true;
    if (const std::optional<VerificationAsk> ask =
            complete ? VerificationAnswer(page, answerAddress) : std::nullopt) {
      ReportVerification(context, itemAddress, *ask);
    } else {
      ReportFailure(context, itemAddress, {}, reason, FailureKind::PageNotLoaded);
    }
    return page;
  }
  const ItemPageVerdict verdict = CheckItemPage(page, itemAddress, answerAddress);
  if (const std::optional<VerificationAsk> ask = VerificationAskOf(verdict)) {
    context.itemPageFailed = true;
    ReportVerification(context, itemAddress, *ask);
  } else if (verdict == ItemPageVerdict::NoItem) {
    context.itemPageFailed = true;
    ReportFailure(context, itemAddress, {}, NoItemReason(), FailureKind::NoItem);
  }
  return page;
}

bool Abandoned(const HarvestContext& context) {
  return IsAbandoned(context.settings);
}

// What the address box names, a short link followed to its item; nothing, after a failure
// told, when it names no item.
std::optional<ItemAddress> ItemOfTheBox(HarvestContext& context) {
  WindowState& state = context.state;
  const Text typed = state.GetText(TextControl::编辑框4);
  ItemAddress entry = ReadEntry(typed, context.settings);
  if (entry.kind == AddressKind::ShortLink) {
    const Text item = ShortLinkItemAddress(context.fetcher, entry.address, context.settings);
    if (item.empty()) {
      ReportFailure(context, entry.address, {}, ShortLinkWithoutItemMessage(), FailureKind::NoItem);
      return std::nullopt;
    }
    // Every phase reads the item's address from the box, and the seller sees what it became.
    state.SetText(TextControl::编辑框4, item);
    entry = ReadEntry(item, context.settings);
  }
  if (entry.kind == AddressKind::NotAnAddress) {
    ReportFailure(context, typed, {}, entry.problem, FailureKind::NoItem);
    return std::nullopt;
  }
  return entry;
}

void RunPhases(HarvestContext& context, RunJobFolders& run) {
  WindowState& state = context.state;
  if (Abandoned(context)) {
    return;
  }
  const std::optional<ItemAddress> item = ItemOfTheBox(context);
  if (!item) {
    return;  // no job folder, no phase: there is no item
  }
  context.jobFolderName = state.IsTicked(TickControl::选择框2) ? run.Take(*item, Now()) : Text();
  if (state.IsTicked(TickControl::选择框1)) {
    const Text itemAddress = state.GetText(TextControl::编辑框4);
    context.pageText = PhasesPageText(FetchItemPage(context, itemAddress));
    if (context.itemPageFailed) {
      // What the panel holds belongs to an earlier item.
      state.SetText(TextControl::编辑框5, {});
    }
    // Nothing on a login page, not even its style sheets, belongs to the item; a page that did
    // not come has nothing to run on, and its second fetch for the style sheets would only fail
    // again.
    if (context.loginPage || context.pageNotLoaded || Abandoned(context)) {
      return;
    }
    PrefetchDocuments(context, itemAddress);
    // Each picture phase saves at most JobBudgets::picturesPerPhase pictures.
    context.fetcher.StartPhase();
    RunMainPictures(context);
    if (context.settings.mainVideos) {
      RunMainVideos(context);
    }
    if (Abandoned(context)) {
      return;
    }
    context.fetcher.StartPhase();
    RunDescription(context);
    if (!context.itemPageFailed && !context.loginPage && !Abandoned(context)) {
      context.fetcher.StartPhase();
      RunDataPackage(context);
    }
  }
  if (context.loginPage || Abandoned(context)) {
    return;  // the style-sheet phase would ask the marketplace for the item page again
  }
  // The style-sheet phase reads the page afresh, and no phase follows it: a large page is not
  // held twice.
  Text().swap(context.pageText);
  context.fetcher.StartPhase();
  RunStyleSheets(context);
}

}  // namespace

Text PhasesPageText(Text page) {
  std::replace(page.begin(), page.end(), ')', '"');  // in place: a large page is held once
  return page;
}

JobResult RunHarvestJob(WindowState& state, const JobSettings& settings, RunJobFolders& run) {
  HarvestContext context{state, settings, {}, {}, 0};
  MarkBusy(context);
  // A job that cannot go on (memory running out on a huge page, above all) still ends as a
  // job: what it holds is freed on the way out, the failure shows in the counter label and
  // the window is ready for the next job.
  try {
    RunPhases(context, run);
  } catch (const std::exception&) {
    ReportFailure(context, state.GetText(TextControl::编辑框4), {}, Gbk("任务中断"));
  }
  context.fetcher.Finish();  // every save has landed and been counted
  MarkIdle(state);
  // The last word: the next item of a batch starts on it, and nothing of this job may land
  // over that one's.
  JobResult result{context.failures, context.downloadCounter};
  state.ReportJobEnd(std::move(context.failures), context.downloadCounter, settings.batchItem);
  return result;
}

JobResult RunHarvestJob(WindowState& state, const JobSettings& settings) {
  RunJobFolders run;
  return RunHarvestJob(state, settings, run);
}

}  // namespace kelvrane
