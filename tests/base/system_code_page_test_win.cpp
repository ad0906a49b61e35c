// The Windows test runs pick the system's code page through the locale they start in; this
// checks that the one a run asks for (KELVRANE_EXPECT_CODE_PAGE) is the one the programs get.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kelvrane {
namespace {

TEST(SystemCodePageTest, IsTheOneTheRunAsksFor) {
  const char* expected = std::getenv("KELVRANE_EXPECT_CODE_PAGE");
  if (expected == nullptr) {
    GTEST_SKIP() << "this run asks for no particular code page";
  }
  EXPECT_EQ(::GetACP(), static_cast<UINT>(std::atoi(expected)));
}

}  // namespace
}  // namespace kelvrane
