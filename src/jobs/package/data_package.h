// The data package step of a harvest job: the item facts, the package pictures and the CSV
// file for the seller tool.
#pragma once

#include "jobs/harvest_context.h"

namespace kelvrane {

// Runs the step under its own conditions (选择框3 and the page gate); does nothing otherwise.
void RunDataPackage(HarvestContext& context);

}  // namespace kelvrane
