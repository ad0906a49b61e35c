#include "jobs/save_folder.h"

#include "base/codepage.h"
#include "base/files.h"
#include "base/text.h"

namespace kelvrane {

bool SaveFolderUsable(std::string_view saveFolder) {
  if (saveFolder.empty()) {
    return false;
  }
  Text probe(saveFolder);
  if (TextRight(probe, 1) != "\\") {
    probe += "\\";
  }
  probe += "kelvrane-probe";
  // The writer puts its bytes under an unfinished name and takes that file away again when it
  // goes without Finish: nothing of the probe stays behind.
  FileBelowWriter writer(saveFolder, probe);
  return writer.Append("k") == 0;
}

Text SaveFolderMessage(std::string_view saveFolder) {
  return TextJoin({Gbk("保存位置不存在或不能写入："), saveFolder,
                   Gbk("（U盘是否已拔出？）请点\"浏览\"重新选择")});
}

}  // namespace kelvrane
