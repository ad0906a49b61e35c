// The working folder and the per-user data folder on Linux: GBK paths of any length, and the
// data folder under $XDG_DATA_HOME or the home folder, made on first use.
#include "base/data_folders.h"

#include <gtest/gtest.h>

#include <string>

#include "base/codepage.h"
#include "base/files.h"
#include "files_test_support.h"
#include "support/system.h"

namespace kelvrane {
namespace {

using namespace std::string_literals;
using DataFoldersTest = FilesTest;

using test::EnvironmentChange;
using test::WorkingFolderChange;

TEST_F(DataFoldersTest, WorkingFolderIsTheCurrentDirectoryAsGbk) {
  fs::create_directory(Native("工作"));
  {
    const WorkingFolderChange change(Native("工作"));
    EXPECT_EQ(WorkingFolder(), Utf8ToGbk(Native("工作").string()));
    // Relative paths are taken from there.
    EXPECT_TRUE(WriteWholeFile("rel.txt", Bytes("r"s)));
    EXPECT_TRUE(PathExists("rel.txt"));
    EXPECT_TRUE(PathExists("*.txt"));
  }
  EXPECT_EQ(Get("工作/rel.txt"), "r");

  // Longer than 260 bytes is normal on Linux and kept whole.
  std::string deep = root_;
  for (int i = 0; i < 8; ++i) {
    deep += "/" + std::string(50, static_cast<char>('a' + i));
  }
  fs::create_directories(deep);
  const WorkingFolderChange change(deep);
  EXPECT_EQ(WorkingFolder(), deep);
  EXPECT_GT(WorkingFolder().size(), 260u);
}

TEST_F(DataFoldersTest, WindowsFolderIsThePerUserDataFolder) {
  const std::string data = Native("data").string();
  const EnvironmentChange xdg("XDG_DATA_HOME", data.c_str());
  const Text folder = WindowsFolder();
  EXPECT_EQ(folder, Utf8ToGbk(data + "/kelvrane") + "\\");
  EXPECT_TRUE(fs::is_directory(data + "/kelvrane"));  // created on first use, with its parent
  // Joined with "\\st.dat" the doubled backslash reads as one.
  EXPECT_TRUE(WriteWholeFile(folder + "\\st.dat", Bytes("1"s)));
  EXPECT_EQ(Get("data/kelvrane/st.dat"), "1");
  EXPECT_EQ(WindowsFolder(), folder);
}

TEST_F(DataFoldersTest, WindowsFolderFallsBackToHome) {
  const std::string home = Native("home").string();
  fs::create_directory(home);
  const EnvironmentChange homeChange("HOME", home.c_str());
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/data"}) {
    SCOPED_TRACE(xdg == nullptr ? "unset" : xdg);
    const EnvironmentChange xdgChange("XDG_DATA_HOME", xdg);
    EXPECT_EQ(WindowsFolder(), Utf8ToGbk(home) + "/.local/share/kelvrane\\");
    EXPECT_TRUE(fs::is_directory(home + "/.local/share/kelvrane"));
  }
}

}  // namespace
}  // namespace kelvrane
