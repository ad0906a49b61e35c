// The working folder and the per-user data folder on Windows, under %LOCALAPPDATA%.
#include "base/data_folders.h"

#include <windows.h>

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

using test::WorkingFolderChange;

TEST_F(DataFoldersTest, WorkingFolderIsTheCurrentDirectoryAsGbk) {
  fs::create_directory(Native("工作"));
  const WorkingFolderChange change(Native("工作"));
  EXPECT_EQ(WorkingFolder(), Win("工作"));
  // Relative paths are taken from there.
  EXPECT_TRUE(WriteWholeFile("rel.txt", Bytes("r"s)));
  EXPECT_TRUE(PathExists("rel.txt"));
  EXPECT_TRUE(PathExists("*.txt"));
  EXPECT_EQ(Get("工作/rel.txt"), "r");
}

TEST_F(DataFoldersTest, WindowsFolderIsUnderTheLocalApplicationData) {
  const test::EnvironmentChange local("LOCALAPPDATA", Native("appdata").string().c_str());
  const Text folder = WindowsFolder();
  EXPECT_EQ(folder, Win("appdata/Kelvrane") + "\\");
  EXPECT_TRUE(
      fs::is_directory(Native("appdata/Kelvrane")));  // created on first use, with its parent
  // Joined with "\\st.dat" the doubled backslash reads as one.
  EXPECT_TRUE(WriteWholeFile(folder + "\\st.dat", Bytes("1"s)));
  EXPECT_EQ(Get("appdata/Kelvrane/st.dat"), "1");
  EXPECT_EQ(WindowsFolder(), folder);
}

}  // namespace
}  // namespace kelvrane
