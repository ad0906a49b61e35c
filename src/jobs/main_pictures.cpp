#include "jobs/main_pictures.h"

#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "jobs/harvest_steps.h"
#include "jobs/picture_addresses.h"

namespace kelvrane {

namespace {

// The marketplace's thumbnail suffixes, cut off in this order to reach the full picture.
constexpr std::string_view kSizeSuffixes[] = {
    "_60x60.jpg",   "_230x230.jpg", "_180x180.jpg", "_310x310.jpg", "_130x130.jpg",
    "_240x240.jpg", "_270x270.jpg", "_50x50.jpg",   "_150x150.jpg", "_60x60q90.jpg",
    "_30x30.jpg",   "_40x40.jpg",   "_120x120.jpg", "_64x64.jpg",
};

// The address without the suffixes of the table and "_.webp".
Text WithoutTableSuffixes(std::string_view address) {
  Text full(address);
  for (std::string_view suffix : kSizeSuffixes)
    full = TextReplace(full, suffix);
  return TextReplace(full, "_.webp");
}

// ".jpg" for a JPEG picture; ".png" for a PNG picture that the page names by a JPEG
// thumbnail; empty for what this phase does not take.
Text MainPictureKind(std::string_view written, std::string_view full) {
  if (TextFind(full, ".jpg") > 0)
    return ".jpg";
  if (TextFind(written, ".jpg") > 0 && PictureKind(full) == ".png")
    return ".png";
  return {};
}

}  // namespace

void RunMainPictures(HarvestContext& context) {
  const std::vector<AddressCandidate> candidates = FindAddressCandidates(
      context.pageText, DocumentScheme(context.state.GetText(TextControl::编辑框4)));
  FolderBelow folder = PhaseFolder(context, Gbk("\\主图及属性图"));
  context.state.SetProgress(10);
  int pictureNumber = 1;
  std::unordered_set<Text> taken;
  for (const AddressCandidate& candidate : candidates) {
    // The full picture: after the table, any size mark left after the picture's own name goes.
    const Text tableAddress = WithoutTableSuffixes(candidate.address);
    const Text address = StripSizeMarks(tableAddress);
    const Text kind = MainPictureKind(candidate.written, address);
    if (kind.empty())
      continue;
    // A picture named again is saved again only where the address pattern and the table alone
    // name it so.
    const bool asPatternAndTable = candidate.fromPattern && address == tableAddress;
    if (!taken.insert(address).second && !asPatternAndTable)
      continue;
    LogLine(context, address);
    ApplySeparatorRule(folder.path);
    const Text fileName = context.state.IsTicked(TickControl::选择框2)
                              ? TextJoin({AsText(pictureNumber), kind})
                              : AddressFileName(address);
    // Every picture keeps its number whether it is saved, already there or fails, so that a
    // later run finds each one under the same name and fills only what is missing.
    DownloadPicture(context, address, folder, fileName);
    ++pictureNumber;
  }
  context.state.SetProgress(20);
}

}  // namespace kelvrane
