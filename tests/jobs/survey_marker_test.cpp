// The survey marker: only a marker that holds "OK" and nothing else counts as a submitted
// survey, and marking writes exactly that into the data folder.
#include "jobs/survey_marker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "base/codepage.h"
#include "base/data_folders.h"
#include "base/files.h"
#include "job_test_support.h"

namespace kelvrane::test {
namespace {

class SurveyMarkerTest : public ::testing::Test {
 protected:
  void SetUp() override { Remove(); }
  void TearDown() override { Remove(); }
  static void Remove() {
    std::error_code ignored;
    std::filesystem::remove(NativePath(SurveyMarkerPath()), ignored);
  }
};

TEST_F(SurveyMarkerTest, OnlyOkAloneCountsAsSubmitted) {
  const std::pair<std::optional<std::string>, bool> markers[] = {
      {std::nullopt, false}, {"", false},   {"OK\n", false}, {"ok", false},
      {"OK ", false},        {"NO", false}, {"OK", true},
  };
  for (const auto& [marker, submitted] : markers) {
    Remove();
    if (marker) {
      ASSERT_TRUE(WriteWholeFile(SurveyMarkerPath(), Bytes(*marker)));
    }
    EXPECT_EQ(SurveySubmitted(), submitted) << marker.value_or("(missing)");
  }
}

TEST_F(SurveyMarkerTest, MarkingWritesOkIntoTheDataFolder) {
  EXPECT_EQ(SurveyMarkerPath(), TextJoin({WindowsFolder(), "\\st.dat"}));
  ASSERT_FALSE(SurveySubmitted());
  ASSERT_TRUE(WriteWholeFile(SurveyMarkerPath(), Bytes(std::string("something else"))));
  EXPECT_TRUE(MarkSurveySubmitted());
  EXPECT_EQ(ReadWholeFile(SurveyMarkerPath()).str(), "OK");
  EXPECT_TRUE(SurveySubmitted());
}

}  // namespace
}  // namespace kelvrane::test
