#include "jobs/style_sheets.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "jobs/file_names.h"
#include "jobs/harvest_steps.h"
#include "pages/address_pattern.h"
#include "pages/style_sheet_addresses.h"

namespace kelvrane {

namespace {

constexpr int kProgressAtStart = 90;
constexpr int kProgressFull = 100;

// The bar's position moved on by a sheet's ordinal. The bar holds 0 to 100, so the sum is
// held there; it is made in 64 bits, so that tens of thousands of sheets overflow nothing.
int ProgressAfter(int position, int ordinal) {
  const std::int64_t sum = std::int64_t{position} + ordinal;
  return static_cast<int>(std::clamp<std::int64_t>(sum, 0, kProgressFull));
}

void RunStyleSheet(HarvestContext& context, const Text& sheetAddress, int ordinal,
                   FolderBelow& folder) {
  WindowState& state = context.state;
  state.SetProgress(ProgressAfter(state.Progress(), ordinal));
  state.AppendToBox(TextControl::编辑框1, TextJoin({sheetAddress, "\r\n\r\n"}));
  const Text sheet = AsText(FetchJobText(context, sheetAddress));
  int pictureNumber = 1;
  for (const SheetPicture& picture : SheetPictures(sheet)) {
    LogLine(context, picture.address);
    ApplySeparatorRule(folder.path);
    const Text fileName = state.IsTicked(TickControl::选择框2)
                              ? TextJoin({AsText(pictureNumber), picture.kind})
                              : AddressFileName(picture.address);
    // Every picture keeps its number whether it is saved, already there or fails, so that a
    // later run finds each one under the same name and fills only what is missing.
    DownloadPicture(context, picture.address, folder, fileName);
    ++pictureNumber;
  }
}

}  // namespace

void RunStyleSheets(HarvestContext& context) {
  context.state.SetProgress(kProgressAtStart);
  const Text secondPage =
      AsText(FetchJobText(context, context.state.GetText(TextControl::编辑框4)));
  const TextList matches = FindAllMatchTexts(kAddressPattern, secondPage);
  // The sheets are fetched together; each is waited for when its turn comes.
  for (const Text& match : matches) {
    if (const std::optional<Text> sheet = StyleSheetOfMatch(match)) {
      context.fetcher.Prefetch(*sheet);
    }
  }
  const Text otherFolder = Gbk("\\其他图片");
  int ordinal = 0;
  for (const Text& match : matches) {
    ++ordinal;
    const std::optional<Text> sheet = StyleSheetOfMatch(match);
    // Prepared for every candidate, so the folders stand even when no style sheet follows.
    FolderBelow folder = PhaseFolder(context, otherFolder);
    if (!sheet) {
      continue;
    }
    RunStyleSheet(context, *sheet, ordinal, folder);
  }
  context.fetcher.Finish();
}

}  // namespace kelvrane
