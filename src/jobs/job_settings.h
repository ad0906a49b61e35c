// The build settings that the jobs use, passed in so that tests can point them elsewhere.
#pragma once

#include "base/types.h"
#include "web/fetch.h"

namespace kelvrane {

struct JobSettings {
  Text itemHost1688;      // GBK
  Text domain1688;        // GBK
  Text tmallTitleSuffix;  // GBK
  FetchLimits fetchLimits;
};

// The values compiled into this build.
JobSettings DefaultJobSettings();

}  // namespace kelvrane
