#include "jobs/description.h"

#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/files.h"
#include "base/text.h"
#include "jobs/description_forms.h"
#include "jobs/failure_reasons.h"
#include "jobs/harvest_steps.h"
#include "jobs/local_file_link.h"
#include "jobs/marketplaces.h"
#include "jobs/ordered_replace.h"
#include "jobs/picture_addresses.h"

namespace kelvrane {

namespace {

constexpr int kProgressAfterDescription = 70;
constexpr int kLastLetterNumber = 260;  // "Z" covers 251 to 260

Text CopyFileName() {
  return Gbk("\\详情.html");
}

// The description address that a locator cuts from the page, or nothing when the cut finds
// no text to take.
std::optional<Text> CutDescriptionAddress(std::string_view page, const DescriptionLocator& loc) {
  const TextList afterCut = TextSplit(page, loc.cut);
  if (afterCut.size() < 2)
    return std::nullopt;
  const TextList upToQuote = TextSplit(afterCut[1], "\"");
  if (upToQuote.empty())
    return std::nullopt;
  return upToQuote[0];
}

// The address of a description document as the page writes it, resolved against the item's.
Text DocumentAddress(std::string_view written, std::string_view itemAddress) {
  return ResolveAddress(written, DocumentScheme(itemAddress));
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
  const std::vector<AddressCandidate> candidates =
      FindAddressCandidates(description, DocumentScheme(documentAddress));
  Text copy = ShowAndClean(state, description);
  context.ownDescription = true;

  FolderBelow folder = PhaseFolder(context, Gbk("\\宝贝描述"));
  const bool keepsCopy = !context.jobFolderName.empty();
  if (keepsCopy &&
      context.fetcher.PathExists(folder.saveFolder, TextJoin({folder.path, CopyFileName()}))) {
    copy = AsText(ReadWholeFileBelow(folder.saveFolder, TextJoin({folder.path, CopyFileName()})));
  }

  if (locator.progressBeforeLoop)
    state.SetProgress(*locator.progressBeforeLoop);
  int candidateNumber = 0;
  int downloadNumber = 1;
  std::vector<Replacement> links;  // applied to the copy in the order the pictures came
  std::unordered_set<Text> taken;
  for (const AddressCandidate& candidate : candidates) {
    const Text pictureAddress = StripSizeMarks(candidate.address);
    const Text kind = PictureKind(pictureAddress);
    if (kind.empty())
      continue;
    // A picture named again is saved again only where the address pattern alone names it so.
    const bool asPattern = candidate.fromPattern && pictureAddress == candidate.address;
    if (!taken.insert(pictureAddress).second && !asPattern)
      continue;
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
    if (keepsCopy)
      links.push_back({candidate.written, LocalFileLink(folder.path, fileName)});
    ++downloadNumber;
  }

  if (keepsCopy) {
    copy = ReplaceInOrder(copy, links);
    const Text copyPath = TextJoin({folder.path, CopyFileName()});
    context.fetcher.Settle(copyPath);
    if (const FileError error =
            WriteWholeFileBelow(folder.saveFolder, copyPath, {AsBytes(copy).view()})) {
      ReportFailure(context, documentAddress, copyPath,
                    WriteFailureReason(folder.error != 0 ? folder.error : error));
    }
    state.SetText(TextControl::编辑框5, copy);
  }
}

// The description address that the locator finds in the page: its marker occurs and its cut
// gives an address that can be fetched. A cut that gives something else (nothing, a scheme
// alone) gives none.
std::optional<Text> LocatedAddress(std::string_view page, const DescriptionLocator& locator) {
  if (TextFind(page, locator.marker) <= 0)
    return std::nullopt;
  std::optional<Text> address = CutDescriptionAddress(page, locator);
  if (!address || !IsFetchableAddress(*address))
    return std::nullopt;
  return address;
}

// Runs the locator's step when it finds an address; tells whether it did.
bool RunLocator(HarvestContext& context, const DescriptionLocator& locator) {
  if (locator.progressBefore)
    context.state.SetProgress(*locator.progressBefore);
  const std::optional<Text> address = LocatedAddress(context.pageText, locator);
  if (!address)
    return false;
  RunDescriptionStep(context, locator, *address);
  return true;
}

// When no locator found an address: the first marketplace key that names one, with the
// locator that numbers as that marketplace does and leaves the progress alone.
struct KeyedAddress {
  DescriptionLocator locator;
  Text address;
};
std::optional<KeyedAddress> FindKeyedAddress(std::string_view page) {
  for (const Marketplace* marketplace : DescriptionOrder()) {
    for (std::string_view key : marketplace->descriptionKeys) {
      std::optional<Text> address = AddressAfterKey(page, key);
      if (!address)
        continue;
      const DescriptionLocator keyed{.progressBefore = std::nullopt,
                                     .marker = key,
                                     .cut = key,
                                     .numberByDownload = marketplace->description.numberByDownload,
                                     .progressBeforeLoop = std::nullopt};
      return KeyedAddress{keyed, std::move(*address)};
    }
  }
  return std::nullopt;
}

void RunKeyedDescription(HarvestContext& context) {
  if (const std::optional<KeyedAddress> keyed = FindKeyedAddress(context.pageText))
    RunDescriptionStep(context, keyed->locator, keyed->address);
}

}  // namespace

Text LetterDigitName(int number, bool byDownload) {
  if (number > kLastLetterNumber)
    return TextJoin({"Z", AsText(number)});
  const int tens = (number + 9) / 10;  // ceil(number / 10) for number >= 1
  const int digit = (number - 1) % 10 + (byDownload ? 1 : 0);
  return TextJoin({TextOfCode(64 + tens), AsText(digit)});
}

std::vector<Text> DescriptionAddresses(std::string_view pageText, std::string_view itemAddress) {
  std::vector<Text> addresses;
  for (const Marketplace* marketplace : DescriptionOrder()) {
    if (const std::optional<Text> written = LocatedAddress(pageText, marketplace->description))
      addresses.push_back(DocumentAddress(*written, itemAddress));
  }
  if (addresses.empty()) {
    if (const std::optional<KeyedAddress> keyed = FindKeyedAddress(pageText))
      addresses.push_back(DocumentAddress(keyed->address, itemAddress));
  }
  return addresses;
}

void RunDescription(HarvestContext& context) {
  bool found = false;
  for (const Marketplace* marketplace : DescriptionOrder())
    found = RunLocator(context, marketplace->description) || found;
  if (!found)
    RunKeyedDescription(context);
  context.state.SetProgress(kProgressAfterDescription);
}

}  // namespace kelvrane
