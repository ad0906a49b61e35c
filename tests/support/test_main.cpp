// main() of every test program that does not bring its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_environment.h"

int main(int argc, char** argv) {
  const std::string root = kelvrane::test::IsolateTestEnvironment();
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return result;
}
