// The files tests' temporary folder, and paths into it both as the program names them and as
// the checks do.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/codepage.h"
#include "base/types.h"
#include "support/test_environment.h"

namespace kelvrane {

namespace fs = std::filesystem;

inline fs::path Utf8Path(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// Native (UTF-8) paths for the checks, GBK paths with backslashes for the calls.
class FilesTest : public testing::Test {
 protected:
  void SetUp() override { root_ = test::MakeTempFolder("files"); }

  // The GBK Text with backslashes that names `relative` (UTF-8, '/' separated) under the root.
  Text Win(const std::string& relative = "") const {
    std::string path = root_ + (relative.empty() ? "" : "/" + relative);
    for (char& c : path) {
      if (c == '/') {
        c = '\\';
      }
    }
    return Utf8ToGbk(path);
  }
  // The path of `relative` for std::filesystem and the streams; UTF-8 on every system.
  fs::path Native(const std::string& relative) const { return Utf8Path(root_ + "/" + relative); }

  void Put(const std::string& relative, const std::string& content) const {
    std::ofstream(Native(relative), std::ios::binary) << content;
  }
  std::string Get(const std::string& relative) const {
    std::ifstream in(Native(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string root_;
};

}  // namespace kelvrane
