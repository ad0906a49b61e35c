// Whether the save folder can take a job's files, asked before a job or an item of a batch
// starts: a folder that is gone (a USB stick pulled out) or that cannot be written would
// otherwise fail every file of the job one by one.
#pragma once

#include <string_view>

#include "base/types.h"

namespace kelvrane {

// The folder (GBK) exists and a file can be made in it.
bool SaveFolderUsable(std::string_view saveFolder);

// 保存位置不存在或不能写入：FOLDER（U盘是否已拔出？）请点"浏览"重新选择 (GBK).
Text SaveFolderMessage(std::string_view saveFolder);

}  // namespace kelvrane
