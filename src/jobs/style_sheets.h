// The last phase of every harvest job: the style sheets that the item page names, listed in
// 编辑框1, and the pictures they name saved into the phase folder "\\其他图片".
#pragma once

#include "jobs/harvest_context.h"

namespace kelvrane {

// Fetches the item page again (编辑框4, read now) and works on that second copy: the style
// sheets it names (StyleSheetAddresses) and the pictures each of them names (SheetPictures).
void RunStyleSheets(HarvestContext& context);

}  // namespace kelvrane
