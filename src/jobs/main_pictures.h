// The first picture phase: every JPEG picture that the item page names, at full size.
#pragma once

#include "jobs/harvest_context.h"

namespace kelvrane {

// Saves into the phase folder "\\主图及属性图", numbered 1.jpg, 2.jpg … under smart
// classification (选择框2), else under the address names.
void RunMainPictures(HarvestContext& context);

}  // namespace kelvrane
