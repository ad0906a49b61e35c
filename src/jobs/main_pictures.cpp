#include "jobs/main_pictures.h"

#include <string_view>
#include <vector>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "jobs/file_names.h"
#include "jobs/harvest_steps.h"
#include "pages/main_picture_addresses.h"
#include "pages/picture_addresses.h"

namespace kelvrane {

void RunMainPictures(HarvestContext& context) {
  const std::vector<MainPicture> pictures = MainPictureAddresses(
      context.pageText, DocumentScheme(context.state.GetText(TextControl::编辑框4)));
  FolderBelow folder = PhaseFolder(context, Gbk("\\主图及属性图"));
  context.state.SetProgress(10);
  int pictureNumber = 1;
  for (const MainPicture& picture : pictures) {
    LogLine(context, picture.address);
    ApplySeparatorRule(folder.path);
    const Text fileName = context.state.IsTicked(TickControl::选择框2)
                              ? TextJoin({AsText(pictureNumber), picture.kind})
                              : AddressFileName(picture.address);
    // Every picture keeps its number whether it is saved, already there or fails, so that a
    // later run finds each one under the same name and fills only what is missing.
    DownloadPicture(context, picture.address, folder, fileName);
    ++pictureNumber;
  }
  context.state.SetProgress(20);
}

}  // namespace kelvrane
