// Whether the data package is made for a page, and whether the address box names a 1688 item:
// the item-fact questions that read the window's controls and the build settings.
#pragma once

#include <string_view>

#include "jobs/job_settings.h"
#include "jobs/window_state.h"

namespace kelvrane {

// Whether the data package is made for the item: 选择框3 ticked and the address in 编辑框4
// naming an item by its id or being a 1688 item page (ReadEntry). The controls are read as each
// test is made. A page with a price ladder gets its package like any other: its price is the lowest
// step.
bool PassesPackageGate(const WindowState& state, const JobSettings& settings);

// Whether the address in 编辑框4 (read now) is a 1688 address, whose pages carry no sale
// combinations and no brand and model that the seller tool could use.
bool IsAlibaba1688Address(const WindowState& state, const JobSettings& settings);

}  // namespace kelvrane
