#include "jobs/style_sheets.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "jobs/harvest_steps.h"

namespace kelvrane {

namespace {

// "http://", as few bytes as possible, then the first ")": a picture inside url(...).
constexpr std::string_view kUrlPattern = "http:\\/\\/(.*?)\\)";

constexpr int kProgressAtStart = 90;
constexpr int kProgressFull = 100;

// The bar's position moved on by a sheet's ordinal. The bar holds 0 to 100, so the sum is
// held there; it is made in 64 bits, so that tens of thousands of sheets overflow nothing.
int ProgressAfter(int position, int ordinal) {
  const std::int64_t sum = std::int64_t{position} + ordinal;
  return static_cast<int>(std::clamp<std::int64_t>(sum, 0, kProgressFull));
}

Text StyleSheetCandidate(std::string_view match) {
  return RemoveEach(match, {")", "'", "\"", "_30x30.jpg", "_160x160.jpg", "_40x40.jpg", "_.webp"});
}

bool IsStyleSheet(std::string_view candidate) {
  return TextFind(candidate, ".css") > 0;
}

void RunStyleSheet(HarvestContext& context, const Text& sheetAddress, int ordinal,
                   FolderBelow& folder) {
  WindowState& state = context.state;
  state.SetProgress(ProgressAfter(state.Progress(), ordinal));
  state.AppendToBox(TextControl::编辑框1, TextJoin({sheetAddress, "\r\n\r\n"}));
  const Text sheet = AsText(FetchJobText(context, sheetAddress));
  int pictureNumber = 1;
  for (const Text& match : FindAllMatchTexts(kUrlPattern, sheet)) {
    const Text kind = PictureKind(match);
    if (kind.empty())
      continue;
    const Text pictureAddress = RemoveEach(match, {")", "'", "\""});
    LogLine(context, pictureAddress);
    ApplySeparatorRule(folder.path);
    const Text fileName = state.IsTicked(TickControl::选择框2)
                              ? TextJoin({AsText(pictureNumber), kind})
                              : AddressFileName(pictureAddress);
    // Every picture keeps its number whether it is saved, already there or fails, so that a
    // later run finds each one under the same name and fills only what is missing.
    DownloadPicture(context, pictureAddress, folder, fileName);
    ++pictureNumber;
  }
}

}  // namespace

std::vector<Text> StyleSheetAddresses(std::string_view secondPageText) {
  std::vector<Text> sheets;
  for (const Text& match : FindAllMatchTexts(kAddressPattern, secondPageText)) {
    Text address = StyleSheetCandidate(match);
    if (IsStyleSheet(address))
      sheets.push_back(std::move(address));
  }
  return sheets;
}

void RunStyleSheets(HarvestContext& context) {
  context.state.SetProgress(kProgressAtStart);
  const Text secondPage =
      AsText(FetchJobText(context, context.state.GetText(TextControl::编辑框4)));
  const TextList matches = FindAllMatchTexts(kAddressPattern, secondPage);
  // The sheets are fetched together; each is waited for when its turn comes.
  for (const Text& match : matches) {
    if (const Text address = StyleSheetCandidate(match); IsStyleSheet(address))
      context.fetcher.Prefetch(address);
  }
  const Text otherFolder = Gbk("\\其他图片");
  int ordinal = 0;
  for (const Text& match : matches) {
    ++ordinal;
    const Text address = StyleSheetCandidate(match);
    // Prepared for every candidate, so the folders stand even when no style sheet follows.
    FolderBelow folder = PhaseFolder(context, otherFolder);
    if (!IsStyleSheet(address))
      continue;
    RunStyleSheet(context, address, ordinal, folder);
  }
  context.fetcher.Finish();
}

}  // namespace kelvrane
