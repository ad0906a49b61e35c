/*
 * Keeps one fact between runs as a file whose whole content is compared with a fixed word; reader
 * and writer share the path and the word, so they agree.
 */
#include "jobs/survey_marker.h"

#include <string_view>

#include "base/convert.h"
#include "base/data_folders.h"
#include "base/files.h"
#include "base/text.h"

namespace kelvrane {

namespace {

constexpr std::string_view kSurveySubmitted = "OK";

}  // namespace

Text SurveyMarkerPath() {
  return TextJoin({WindowsFolder(), "\\st.dat"});
}

bool SurveySubmitted() {
  const Text marker = AsText(ReadWholeFile(SurveyMarkerPath()));
  return TextCompare(marker, kSurveySubmitted) == 0;
}

bool MarkSurveySubmitted() {
  return WriteWholeFile(SurveyMarkerPath(), AsBytes(kSurveySubmitted));
}

}  // namespace kelvrane
