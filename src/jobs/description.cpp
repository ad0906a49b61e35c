#include "jobs/description.h"

#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/files.h"
#include "base/text.h"
#include "jobs/failure_reasons.h"
#include "jobs/file_names.h"
#include "jobs/harvest_steps.h"
#include "jobs/local_file_link.h"
#include "pages/description_addresses.h"
#include "pages/description_forms.h"
#include "pages/marketplaces.h"
#include "pages/ordered_replace.h"
#include "pages/picture_addresses.h"
#include "pages/picture_kind.h"
#include "pages/script_policy.h"

namespace kelvrane {

namespace {

constexpr int kProgressAfterDescription = 70;
constexpr int kLastLetterNumber = 260;  // "Z" covers 251 to 260

Text CopyFileName() {
  return Gbk("\\详情.html");
}

// Shows the description in 编辑框5 and cleans it there, reading the box back each time.
Text ShowAndClean(WindowState& state, std::string_view description) {
  state.SetText(TextControl::编辑框5, description);
  const std::pair<std::string_view, std::string_view> cleanups[] = {
      {"var desc='", ""}, {"';", ""}, {"</p>\\", "</p>"}};
  for (const auto& [old, replacement] : cleanups) {
    state.SetText(TextControl::编辑框5,
                  TextReplace(state.GetText(TextControl::编辑框5), old, replacement));
  }
  return state.GetText(TextControl::编辑框5);
}

// Fetches the description at `address`, shows it, saves its pictures and writes the local
// copy, numbering as the locator says.
void RunDescriptionStep(HarvestContext& context, const DescriptionLocator& locator,
                        const Text& written) {
  WindowState& state = context.state;
  const Text documentAddress = DocumentAddress(written, state.GetText(TextControl::编辑框4));
  const Text description = DescriptionDocumentText(FetchJobPage(context, documentAddress));
  if (context.loginPage) {
    return;  // the marketplace sent its sign-in page or check: nothing of it is the item's
  }
  const std::vector<AddressCandidate> candidates =
      FindAddressCandidates(description, DocumentScheme(documentAddress));
  Text copy = ShowAndClean(state, description);
  context.ownDescription = true;

  FolderBelow folder = PhaseFolder(context, Gbk("\\宝贝描述"));
  // A copy that is there already (from an earlier run, perhaps edited by hand) is rewritten;
  // one that cannot be read whole is left as it is.
  bool keepsCopy = !context.jobFolderName.empty();
  const Text existingPath = TextJoin({folder.path, CopyFileName()});
  if (keepsCopy && context.fetcher.PathExists(folder.saveFolder, existingPath)) {
    Bytes existing;
    if (const FileError error = ReadWholeFileBelow(folder.saveFolder, existingPath, existing)) {
      ReportFailure(context, documentAddress, existingPath, ReadFailureReason(error));
      keepsCopy = false;
    } else {
      copy = Text(WithoutScriptPolicy(existing.view()));
    }
  }

  if (locator.progressBeforeLoop) {
    state.SetProgress(*locator.progressBeforeLoop);
  }
  int candidateNumber = 0;
  int downloadNumber = 1;
  std::vector<Replacement> links;  // applied to the copy in the order the pictures came
  std::unordered_set<Text> taken;
  for (const AddressCandidate& candidate : candidates) {
    if (IsAbandoned(context.settings)) {
      return;  // 停止: the copy stays as it was
    }
    const Text pictureAddress = StripSizeMarks(candidate.address);
    const Text kind = PictureKind(pictureAddress);
    if (kind.empty()) {
      continue;
    }
    // A picture named again is saved again only where the address pattern alone names it so.
    const bool asPattern = candidate.fromPattern && pictureAddress == candidate.address;
    if (!taken.insert(pictureAddress).second && !asPattern) {
      continue;
    }
    ++candidateNumber;
    LogLine(context, pictureAddress);
    ApplySeparatorRule(folder.path);
    Text fileName;
    if (state.IsTicked(TickControl::选择框2)) {
      fileName =
          TextJoin({LetterDigitName(locator.numberByDownload ? downloadNumber : candidateNumber,
                                    locator.numberByDownload),
                    kind});
    } else {
      fileName = AddressFileName(pictureAddress);
    }
    if (DownloadPicture(context, pictureAddress, folder, fileName) == PictureStep::Skipped) {
      continue;
    }
    if (keepsCopy) {
      links.push_back({candidate.written, LocalFileLink(folder.path, fileName)});
    }
    ++downloadNumber;
  }

  if (keepsCopy && !IsAbandoned(context.settings)) {
    copy = ReplaceInOrder(copy, links);
    const Text copyPath = TextJoin({folder.path, CopyFileName()});
    if (const FileError error = context.fetcher.WriteFile(
            folder.saveFolder, copyPath, {AsBytes(WithScriptPolicy(copy)).view()})) {
      ReportFailure(context, documentAddress, copyPath,
                    WriteFailureReason(folder.error != 0 ? folder.error : error));
    }
    state.SetText(TextControl::编辑框5, copy);
  }
}

// Runs the locator's step when it finds an address; tells whether it did.
bool RunLocator(HarvestContext& context, const DescriptionLocator& locator) {
  if (locator.progressBefore) {
    context.state.SetProgress(*locator.progressBefore);
  }
  const std::optional<Text> address = LocatedAddress(context.pageText, locator);
  if (!address) {
    return false;
  }
  RunDescriptionStep(context, locator, *address);
  return true;
}

void RunKeyedDescription(HarvestContext& context) {
  if (const std::optional<KeyedAddress> keyed = FindKeyedAddress(context.pageText)) {
    RunDescriptionStep(context, keyed->locator, keyed->address);
  }
}

}  // namespace

Text LetterDigitName(int number, bool byDownload) {
  if (number > kLastLetterNumber) {
    return TextJoin({"Z", AsText(number)});
  }
  const int tens = (number + 9) / 10;  // ceil(number / 10) for number >= 1
  const int digit = (number - 1) % 10 + (byDownload ? 1 : 0);
  return TextJoin({TextOfCode(64 + tens), AsText(digit)});
}

void RunDescription(HarvestContext& context) {
  bool found = false;
  for (const Marketplace* marketplace : DescriptionOrder()) {
    found = RunLocator(context, marketplace->description) || found;
  }
  if (!found) {
    RunKeyedDescription(context);
  }
  context.state.SetProgress(kProgressAfterDescription);
}

}  // namespace kelvrane
