// What files do on Windows: the levels below a save folder and links there.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <tuple>
#include <vector>

#include "base/codepage.h"
#include "base/files.h"
#include "base/folder_lookup.h"
#include "base/place_below_win.h"
#include "base/wide_text.h"
#include "files_test_support.h"
#include "support/system.h"

namespace kelvrane {
namespace {

using namespace std::string_literals;

// Below a save folder every level is checked on the way down. Links are planted in a test of
// their own: making one on Windows needs administrator rights or the developer mode.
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

// Every path reaches the system as a full path behind "\\?\", so that a save folder of any
// length works where Windows keeps its 260-character limit. Wine keeps none, so the paths
// given to the system are checked as well as what was written.
TEST_F(FilesTest, PathsReachTheSystemWithoutTheLengthLimit) {
  const struct {
    const wchar_t* given;
    const wchar_t* system;
  } cases[] = {
      {L"C:\\pics\\a.jpg", L"\\\\?\\C:\\pics\\a.jpg"},
      {L"C:/pics//job/a.jpg", L"\\\\?\\C:\\pics\\job\\a.jpg"},
      {L"C:\\pics\\job\\..\\a.jpg", L"\\\\?\\C:\\pics\\a.jpg"},
      {L"C:\\", L"\\\\?\\C:\\"},
      {L"\\\\server\\share\\pics\\a.jpg", L"\\\\?\\UNC\\server\\share\\pics\\a.jpg"},
      {L"\\\\?\\C:\\pics\\a.jpg", L"\\\\?\\C:\\pics\\a.jpg"},
      {L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SystemPath(c.given), c.system) << Utf8FromWide(c.given);
  }

  // A save folder of over 300 characters, and a data package picture below it.
  std::string deep = "save";
  while (Win(deep).size() < 300) {
    deep += "/" + std::string(60, 'd');
  }
  fs::create_directories(Native(deep));
  const Text save = Win(deep);
  const std::string name = std::string(32, 'a') + ".tbi";
  const Text picture = save + "\\123_Vantoq\\123_Vantoqcsv\\" + name;
  EXPECT_EQ(MakeFolderBelow(save, save + "\\123_Vantoq"), 0);
  EXPECT_EQ(MakeFolderBelow(save, save + "\\123_Vantoq\\123_Vantoqcsv"), 0);
  const PlaceBelow place = FindPlaceBelow(save, picture);
  ASSERT_EQ(place.error, 0);
  EXPECT_EQ(place.full(), L"\\\\?\\" + WideFromUtf8(GbkToUtf8(picture)));
  EXPECT_EQ(WriteWholeFileBelow(save, picture, {"tbi"}), 0);
  EXPECT_EQ(ReadWholeFileBelow(save, picture).str(), "tbi");
  EXPECT_TRUE(PathExistsBelow(save, picture));
  EXPECT_EQ(Get(deep + "/123_Vantoq/123_Vantoqcsv/" + name), "tbi");
  // The calls on whole paths go the same way.
  const Text csv = save + "\\123_Vantoq\\123_Vantoqcsv.csv";
  EXPECT_TRUE(WriteWholeFile(csv, {"csv"}));
  EXPECT_EQ(ReadWholeFile(csv).str(), "csv");
  EXPECT_TRUE(PathExists(csv));
  EXPECT_TRUE(MakeFolder(save + Gbk("\\宝贝描述")));
  EXPECT_TRUE(fs::is_directory(Native(deep + "/宝贝描述")));
}

// A symbolic link at `at` to `target`, when this system lets the tests make one: wine and a
// Windows without administrator rights or the developer mode do not (wine even reports
// success), so the link is looked for afterwards. Empty, or why no link was made.
std::string PlantLink(const fs::path& target, const fs::path& at, bool folder) {
  const DWORD flags =
      (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  const bool made = ::CreateSymbolicLinkW(at.c_str(), target.c_str(), flags) != 0;
  const DWORD error = ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(at.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return made ? "this system reports a symbolic link made but makes none"
                : "this system does not let the tests make a symbolic link (error " +
                      std::to_string(error) + ")";
  }
  return {};
}

// Nothing below a save folder is written through a link, read through one or entered by one:
// each is opened as the link itself and refused on its own handle.
TEST_F(FilesTest, LinksBelowASaveFolderAreNeverFollowed) {
  fs::create_directories(Native("save/job"));
  fs::create_directory(Native("outside"));
  Put("outside/victim.txt", "victim");
  const Text save = Win("save");
  for (const auto& [target, at, folder] : {
           std::tuple{"outside", "save/linked", true},
           std::tuple{"outside/victim.txt", "save/job/c.csv", false},
           std::tuple{"outside/planted.txt", "save/job/详情.html", false},
       }) {
    const std::string why = PlantLink(Native(target), Native(at), folder);
    if (!why.empty()) {
      GTEST_SKIP() << why;
    }
  }
  EXPECT_EQ(WriteWholeFileBelow(save, Win("save/linked/1.jpg"), {"new"}), ELOOP);
  EXPECT_EQ(WriteWholeFileBelow(save, Win("save/job/c.csv"), {"new"}), ELOOP);
  EXPECT_EQ(WriteWholeFileBelow(save, Win("save/job/详情.html"), {"new"}), ELOOP);
  EXPECT_EQ(MakeFolderBelow(save, Win("save/linked")), ELOOP);
  EXPECT_EQ(MakeFolderBelow(save, Win("save/linked/宝贝描述")), ELOOP);
  EXPECT_TRUE(ReadWholeFileBelow(save, Win("save/job/c.csv")).empty());
  EXPECT_TRUE(ReadWholeFileBelow(save, Win("save/linked/victim.txt")).empty());
  // A link counts as an existing file; what lies behind a linked folder is not looked at.
  EXPECT_TRUE(PathExistsBelow(save, Win("save/job/c.csv")));
  EXPECT_FALSE(PathExistsBelow(save, Win("save/linked/victim.txt")));
  EXPECT_EQ(Get("outside/victim.txt"), "victim");
  EXPECT_FALSE(fs::exists(Native("outside/planted.txt")));
  EXPECT_FALSE(fs::exists(Native("outside/1.jpg")));
  EXPECT_FALSE(fs::exists(Native("outside/宝贝描述")));
}

}  // namespace
}  // namespace kelvrane
