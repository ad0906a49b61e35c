#include "jobs/main_pictures.h"

#include <string_view>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "jobs/harvest_steps.h"

namespace kelvrane {

namespace {

// The marketplace's thumbnail suffixes, cut off in this order to reach the full picture.
constexpr std::string_view kSizeSuffixes[] = {
    "_60x60.jpg",   "_230x230.jpg", "_180x180.jpg", "_310x310.jpg", "_130x130.jpg",
    "_240x240.jpg", "_270x270.jpg", "_50x50.jpg",   "_150x150.jpg", "_60x60q90.jpg",
    "_30x30.jpg",   "_40x40.jpg",   "_120x120.jpg", "_64x64.jpg",
};

Text FullPictureAddress(std::string_view candidate) {
  Text address = RemoveEach(candidate, {")", "'", "\""});
  for (std::string_view suffix : kSizeSuffixes)
    address = TextReplace(address, suffix);
  return TextReplace(address, "_.webp");
}

}  // namespace

void RunMainPictures(HarvestContext& context) {
  const TextList candidates = FindAllMatchTexts(kAddressPattern, context.pageText);
  FolderBelow folder = PhaseFolder(context, Gbk("\\主图及属性图"));
  context.state.SetProgress(10);
  int pictureNumber = 1;
  for (const Text& candidate : candidates) {
    const Text address = FullPictureAddress(candidate);
    if (TextFind(address, ".jpg") <= 0)
      continue;
    LogLine(context, address);
    ApplySeparatorRule(folder.path);
    const Text fileName = context.state.IsTicked(TickControl::选择框2)
                              ? TextJoin({AsText(pictureNumber), ".jpg"})
                              : AddressFileName(address);
    if (DownloadPicture(context, address, folder, fileName) == PictureStep::Skipped)
      continue;
    ++pictureNumber;
  }
  context.fetcher.Finish();
  context.state.SetProgress(20);
}

}  // namespace kelvrane
