// Small text routines of the data package: the time stamp of the CSV row and the removal of
// anchor tags from the description box.
#pragma once

#include "base/clock.h"
#include "base/types.h"
#include "jobs/window_state.h"

namespace kelvrane {

// year-month-day hour:minute:second, every part without leading zeros ("2024-3-5 7:8:9").
Text DateTimeText(const Moment& moment);

// Rewrites the text of 编辑框5 without its anchor tags (RemoveHyperlinksFromText).
void RemoveHyperlinks(WindowState& state);

}  // namespace kelvrane
