// The last phase of every harvest job: the style sheets that the item page names, listed in
// 编辑框1, and the pictures they name saved into the phase folder "\\其他图片".
#pragma once

#include <string_view>
#include <vector>

#include "jobs/harvest_context.h"

namespace kelvrane {

// Fetches the item page again (编辑框4, read now) and works on that second copy.
void RunStyleSheets(HarvestContext& context);

// The style sheets that RunStyleSheets fetches from this second page text, in its order.
std::vector<Text> StyleSheetAddresses(std::string_view secondPageText);

}  // namespace kelvrane
