// The mark that the feedback survey was submitted on this computer: the data folder's "st.dat",
// which holds "OK" once it was. The survey window writes it; the download button reads it
// before it offers the survey.
#pragma once

#include "base/types.h"

namespace kelvrane {

Text SurveyMarkerPath();
// Whether the marker holds "OK" and nothing else.
bool SurveySubmitted();
// Writes "OK" into the marker; false when it could not be written.
bool MarkSurveySubmitted();

}  // namespace kelvrane
