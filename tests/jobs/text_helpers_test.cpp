// The row's time stamps and the description box without its links.
#include "jobs/text_helpers.h"

#include <gtest/gtest.h>

#include "jobs/window_state.h"

namespace kelvrane {
namespace {

// The fields are year, month, day, hour, minute and second, each written without padding, so
// 7:08:09 appears as 7:8:9.
TEST(DateTimeTextTest, NoLeadingZeros) {
  EXPECT_EQ(DateTimeText({2024, 3, 5, 7, 8, 9}), "2024-3-5 7:8:9");
  EXPECT_EQ(DateTimeText({2024, 12, 31, 23, 59, 0}), "2024-12-31 23:59:0");
  EXPECT_EQ(DateTimeText({2025, 1, 1, 10, 5, 9}), "2025-1-1 10:5:9");
  EXPECT_EQ(DateTimeText({2025, 10, 10, 0, 0, 0}), "2025-10-10 0:0:0");
}

// The function reads and writes the description box in the state, and an empty box is left empty.
TEST(RemoveHyperlinksTest, RewritesTheDescriptionBox) {
  WindowState state;
  state.SetText(TextControl::编辑框5, "x<a href=y>link</a>z");
  RemoveHyperlinks(state);
  EXPECT_EQ(state.GetText(TextControl::编辑框5), "xlinkz");
  state.SetText(TextControl::编辑框5, "");
  RemoveHyperlinks(state);
  EXPECT_EQ(state.GetText(TextControl::编辑框5), "");
}

}  // namespace
}  // namespace kelvrane
