/*
 * Logs the video ids that came without an address, then downloads the addresses in page-list order
 * under numbered names. The ids are logged ahead of the empty-list return, so a page that gives
 * ids alone still reports them.
 */
#include "jobs/main_videos.h"

#include <string>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/text.h"
#include "jobs/file_names.h"
#include "jobs/harvest_steps.h"
#include "pages/main_videos.h"
#include "pages/picture_addresses.h"

namespace kelvrane {

Text MainVideoFileName(int number) {
  const Text numberText = number <= 1 ? Text() : AsText(number);
  return FitFileName(TextJoin({Gbk("主图视频"), numberText, ".mp4"}));
}

void RunMainVideos(HarvestContext& context) {
  const MainVideos videos =
      MainVideosOf(context.pageText, DocumentScheme(context.state.GetText(TextControl::编辑框4)));
  for (const Text& id : videos.idsWithoutAddress) {
    LogLine(context, TextJoin({Gbk("主图视频没有地址，未下载：videoId="), id}));
  }
  if (videos.addresses.empty()) {
    return;
  }
  FolderBelow folder = PhaseFolder(context, Gbk("\\主图及属性图"));
  int videoNumber = 1;
  for (const Text& address : videos.addresses) {
    // With 7 addresses, numbers 1 to 5 are tried, then number 6 logs 2 as left out and ends the
    // loop; exactly 5 log nothing. Getting here takes more addresses than the limit, so the
    // unsigned subtraction cannot wrap.
    if (static_cast<std::size_t>(videoNumber) > kMostMainVideos) {
      const std::size_t leftOut = videos.addresses.size() - kMostMainVideos;
      LogLine(context, TextJoin({Gbk("主图视频超过"), std::to_string(kMostMainVideos),
                                 Gbk("个，其余"), std::to_string(leftOut), Gbk("个未下载")}));
      break;
    }
    LogLine(context, address);
    ApplySeparatorRule(folder.path);
    // As with pictures, each video keeps its number whether it is saved, already there or
    // fails, so that a later run fills only what is missing.
    DownloadVideo(context, address, folder, MainVideoFileName(videoNumber));
    ++videoNumber;
  }
}

}  // namespace kelvrane
