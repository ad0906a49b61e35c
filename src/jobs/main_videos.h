// The main videos (主图视频) of an item, saved with the main-picture phase.
#pragma once

#include <cstddef>

#include "base/types.h"
#include "jobs/harvest_context.h"

namespace kelvrane {

// The main videos saved for one item at most: an item shows one or two, a page that names more
// than a handful is not a page to take them all from.
inline constexpr std::size_t kMostMainVideos = 5;

// The file name of the item's video `number` (from 1): 主图视频.mp4, 主图视频2.mp4, … (GBK).
Text MainVideoFileName(int number);

// Saves each distinct main video that the item page names into the phase folder
// "\\主图及属性图" (the save folder itself without smart classification), each logged in
// 编辑框3 and counted as a picture is; past kMostMainVideos, one log line says how many were
// left out. A video id that the page names without an address is logged once as such.
void RunMainVideos(HarvestContext& context);

}  // namespace kelvrane
