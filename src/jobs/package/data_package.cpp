#include "jobs/package/data_package.h"

namespace kelvrane {

// Placeholder so the harvest job links while the package step is being written.
void RunDataPackage(HarvestContext&) {}

}  // namespace kelvrane
