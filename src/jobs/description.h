// The description phase: the three marketplaces' ways to name an item's description
// document, its pictures and the local copy "详情.html".
#pragma once

#include <string_view>
#include <vector>

#include "jobs/harvest_context.h"

namespace kelvrane {

// Tries the 淘宝, 天猫 and 1688 locators in that order on the page text; each one whose
// marker the page holds fetches its description, shows it in 编辑框5 and saves its pictures
// into the phase folder "\\宝贝描述". Leaves 进度条1 at 70.
void RunDescription(HarvestContext& context);

// File name of a description picture under smart classification: a letter for each ten
// followed by a digit. `byDownload` selects the numbering of the 1688 step (1 to 10 after
// the letter) over the one by candidate (0 to 9). Past 260 the name is "Z" and the whole
// number (at least three digits), so it stays a plain file name and meets no other name.
Text LetterDigitName(int number, bool byDownload);

}  // namespace kelvrane
