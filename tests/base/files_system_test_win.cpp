// What files do on Windows: the file-sharing rules through share modes, the working folder and
// the data folder under %LOCALAPPDATA%.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/files.h"
#include "files_test_support.h"
#include "support/system.h"

namespace kelvrane {
namespace {

using namespace std::string_literals;

// A file held open by another party, as another reader or writer of this program would.
class HeldFile {
 public:
  HeldFile(const fs::path& path, DWORD access, DWORD share)
      : handle_(::CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() {
    if (valid()) {
      ::CloseHandle(handle_);
    }
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

TEST_F(FilesTest, WriteWholeFileRefusedWhileAnotherHoldsTheFile) {
  Put("held.txt", "old");
  {
    const HeldFile reader(Native("held.txt"), GENERIC_READ, FILE_SHARE_READ);
    ASSERT_TRUE(reader.valid());
    EXPECT_FALSE(WriteWholeFile(Win("held.txt"), Bytes("new"s)));
    EXPECT_EQ(Get("held.txt"), "old");
    // Other readers are allowed.
    EXPECT_EQ(ReadWholeFile(Win("held.txt")).str(), "old");
  }
  EXPECT_TRUE(WriteWholeFile(Win("held.txt"), Bytes("new"s)));
  EXPECT_EQ(Get("held.txt"), "new");

  const HeldFile writer(Native("held.txt"), GENERIC_WRITE, 0);
  ASSERT_TRUE(writer.valid());
  EXPECT_FALSE(WriteWholeFile(Win("held.txt"), Bytes("third"s)));
  EXPECT_TRUE(ReadWholeFile(Win("held.txt")).empty());  // someone writes it
}

// Changes the working folder for the life of the object.
class WorkingFolderChange {
 public:
  explicit WorkingFolderChange(const fs::path& folder) : old_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingFolderChange() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST_F(FilesTest, WorkingFolderIsTheCurrentDirectoryAsGbk) {
  fs::create_directory(Native("工作"));
  const WorkingFolderChange change(Native("工作"));
  EXPECT_EQ(WorkingFolder(), Win("工作"));
  // Relative paths are taken from there.
  EXPECT_TRUE(WriteWholeFile("rel.txt", Bytes("r"s)));
  EXPECT_TRUE(PathExists("rel.txt"));
  EXPECT_TRUE(PathExists("*.txt"));
  EXPECT_EQ(Get("工作/rel.txt"), "r");
}

TEST_F(FilesTest, WindowsFolderIsUnderTheLocalApplicationData) {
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

// Below a save folder every level is checked on the way down. Links are left out here: making
// one on Windows needs administrator rights (the Linux tests plant them).
TEST_F(FilesTest, BelowASaveFolderEveryLevelIsChecked) {
  fs::create_directory(Native("save"));
  const Text save = Win("save");
  struct Case {
    const char* name;
    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::string path;  // below the save folder
    FileError error;
  };
  const std::vector<Case> cases = {
      {"plain file", {"job/pics"}, {}, "job/pics/1.jpg", 0},
      {"doubled separators", {"job"}, {}, "job//1.jpg", 0},
      {"job folder is a file", {}, {"job"}, "job/1.jpg", ENOTDIR},
      {"missing folder", {}, {}, "job/1.jpg", ENOENT},
      {"dot-dot level", {"job"}, {}, "job/../../outside/x.txt", EINVAL},
      {"dot level", {}, {}, "./x.txt", EINVAL},
      {"name over 255 characters", {}, {}, std::string(256, 'n') + ".jpg", ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Native("save"));
    fs::create_directory(Native("save"));
    for (const std::string& folder : c.folders) {
      fs::create_directories(Native("save/" + folder));
    }
    for (const std::string& file : c.files) {
      Put("save/" + file, "mine");
    }
    EXPECT_EQ(WriteWholeFileBelow(save, Win("save/" + c.path), {"new"}), c.error);
    if (c.error == 0) {
      EXPECT_EQ(Get("save/" + c.path), "new");
      EXPECT_EQ(ReadWholeFileBelow(save, Win("save/" + c.path)).str(), "new");
      EXPECT_TRUE(PathExistsBelow(save, Win("save/" + c.path)));
    }
  }
  // The path must lie below the save folder and start a level of its own.
  EXPECT_EQ(WriteWholeFileBelow(save, Win("other/x.txt"), {"x"}), EINVAL);
  EXPECT_EQ(WriteWholeFileBelow(save, save + "x.txt", {"x"}), EINVAL);
  EXPECT_EQ(WriteWholeFileBelow(save, save, {"x"}), EINVAL);
  EXPECT_EQ(WriteWholeFileBelow(save + "\\", save + "\\x.txt", {"x"}), 0);
  EXPECT_EQ(Get("save/x.txt"), "x");
  EXPECT_TRUE(PathExistsBelow(save, Win("save/x*")));
  EXPECT_FALSE(PathExistsBelow(save, Win("save/y*")));
  EXPECT_FALSE(PathExistsBelow(save, save + "\\"));

  // Folders: a new one, one already there, a file in the way.
  EXPECT_EQ(MakeFolderBelow(save, Win("save/宝贝描述")), 0);
  EXPECT_TRUE(fs::is_directory(Native("save/宝贝描述")));
  EXPECT_EQ(MakeFolderBelow(save, Win("save/宝贝描述")), 0);
  EXPECT_EQ(MakeFolderBelow(save, Win("save/x.txt")), ENOTDIR);
  EXPECT_EQ(MakeFolderBelow(save, Win("save/missing/job")), ENOENT);
}

}  // namespace
}  // namespace kelvrane
