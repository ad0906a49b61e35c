// Whole-file reads and writes and folder operations on GBK paths with Windows separators.
#include "base/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "support/file_faults.h"
#include "support/test_environment.h"

namespace kelvrane {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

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
  std::string Native(const std::string& relative) const { return root_ + "/" + relative; }

  void Put(const std::string& relative, const std::string& content) const {
    std::ofstream(Native(relative), std::ios::binary) << content;
  }
  std::string Get(const std::string& relative) const {
    std::ifstream in(Native(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string root_;
};

TEST(NativePathTest, SeparatorsAndCodePage) {
  struct Case {
    std::string path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"a\\b", "a/b"},
      {"a\\\\b", "a/b"},
      {"/tmp//x\\\\\\y", "/tmp/x/y"},
      {"a\\", "a/"},
      {"\\\\", "/"},
      {Gbk("中\\文"), "中/文"},
      {"\x95\\\\x", "昞/x"},  // the first 0x5C is the second byte of a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.path));
    EXPECT_EQ(NativePath(c.path), c.expected);
  }
}

TEST_F(FilesTest, PathExistsForFilesAndFoldersNamedWithoutTrailingSeparator) {
  fs::create_directory(Native("dir"));
  Put("dir/a.jpg", "x");
  Put("dir/[a].png", "x");
  Put("dir/中.gif", "x");
  fs::create_directory(Native("empty"));
  struct Case {
    std::string relative;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"dir", true},
      {"dir/", false},
      {"dir/a.jpg", true},
      {"dir//a.jpg", true},  // a doubled separator reads as one
      {"dir/a.jpg/", false},
      {"dir/b.jpg", false},
      {"missing/a.jpg", false},
      {"dir/中.gif", true},
      // Wildcards in the last component, matched like a directory listing.
      {"dir/*.jpg", true},
      {"dir/*.JPG", false},
      {"dir/*.bmp", false},
      {"dir/?.jpg", true},
      {"dir/??.jpg", false},
      {"dir/a*", true},
      {"dir/*a*", true},
      {"dir/?.gif", true},  // '?' is one character, also a Chinese one
      {"dir/[a]*", true},   // brackets are plain characters
      {"dir/[b]*", false},
      {"dir/*", true},
      {"empty/*.jpg", false},
      {"missing/*", false},
      {"dir/**.j?g", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    EXPECT_EQ(PathExists(Win(c.relative)), c.expected);
  }
  EXPECT_TRUE(PathExists(Win()));
  EXPECT_FALSE(PathExists(Win() + "\\"));
  EXPECT_FALSE(PathExists(""));
  EXPECT_FALSE(PathExists("\\"));
  EXPECT_FALSE(PathExists("/"));
  // A folder path joined with a name by a doubled backslash, as callers do.
  EXPECT_TRUE(PathExists(Win("dir") + "\\\\a.jpg"));
}

TEST_F(FilesTest, MakeFolderCreatesOneLevel) {
  EXPECT_TRUE(MakeFolder(Win("new")));
  EXPECT_TRUE(fs::is_directory(Native("new")));
  EXPECT_FALSE(MakeFolder(Win("new")));  // exists already
  EXPECT_FALSE(MakeFolder(Win("a/b")));  // parent missing
  EXPECT_FALSE(fs::exists(Native("a")));
  EXPECT_FALSE(MakeFolder(""));
  EXPECT_TRUE(MakeFolder(Win("new/宝贝描述")));
  EXPECT_TRUE(fs::is_directory(Native("new/宝贝描述")));
  Put("file", "x");
  EXPECT_FALSE(MakeFolder(Win("file")));
}

TEST_F(FilesTest, WriteWholeFileWritesThePartsInOrder) {
  EXPECT_TRUE(WriteWholeFile(Win("out.bin"), {"ab", "", "c\0d"s, "e"}));
  EXPECT_EQ(Get("out.bin"), "abc\0de"s);
  // An existing file is truncated.
  EXPECT_TRUE(WriteWholeFile(Win("out.bin"), Bytes("x"s)));
  EXPECT_EQ(Get("out.bin"), "x");
  // Empty Bytes give a file of 0 bytes.
  EXPECT_TRUE(WriteWholeFile(Win("empty.txt"), Bytes()));
  EXPECT_TRUE(fs::exists(Native("empty.txt")));
  EXPECT_EQ(fs::file_size(Native("empty.txt")), 0u);
  EXPECT_TRUE(WriteWholeFile(Win("none.txt"), {}));
  EXPECT_EQ(fs::file_size(Native("none.txt")), 0u);
  // GBK names become UTF-8 names.
  EXPECT_TRUE(WriteWholeFile(Win("详情.html"), Bytes("<p>"s)));
  EXPECT_EQ(Get("详情.html"), "<p>");
}

TEST_F(FilesTest, WriteWholeFileRefusesAndLeavesNoFile) {
  EXPECT_FALSE(WriteWholeFile("", Bytes("x"s)));
  EXPECT_FALSE(WriteWholeFile(Win("missing/a.txt"), Bytes("x"s)));
  EXPECT_FALSE(fs::exists(Native("missing")));
  fs::create_directory(Native("folder"));
  EXPECT_FALSE(WriteWholeFile(Win("folder"), Bytes("x"s)));
  EXPECT_TRUE(fs::is_directory(Native("folder")));
  EXPECT_FALSE(WriteWholeFile(Win("folder") + "\\", Bytes("x"s)));
  EXPECT_FALSE(WriteWholeFile(Win("trailing/"), Bytes("x"s)));
  EXPECT_FALSE(fs::exists(Native("trailing")));
  // A NUL would cut the path short and name another file.
  EXPECT_FALSE(WriteWholeFile(Win("cut") + "\0.txt"s, Bytes("x"s)));
  EXPECT_FALSE(fs::exists(Native("cut")));
}

TEST_F(FilesTest, WriteWholeFileRefusedWhileAnotherHoldsTheFile) {
  Put("held.txt", "old");
  const int fd = ::open(Native("held.txt").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_SH), 0);  // as a reader of this program holds it
  EXPECT_FALSE(WriteWholeFile(Win("held.txt"), Bytes("new"s)));
  EXPECT_EQ(Get("held.txt"), "old");
  // Other readers are allowed.
  EXPECT_EQ(ReadWholeFile(Win("held.txt")).str(), "old");
  ::close(fd);
  EXPECT_TRUE(WriteWholeFile(Win("held.txt"), Bytes("new"s)));
  EXPECT_EQ(Get("held.txt"), "new");

  const int writer = ::open(Native("held.txt").c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);  // as another writer of this program holds it
  EXPECT_FALSE(WriteWholeFile(Win("held.txt"), Bytes("third"s)));
  EXPECT_EQ(Get("held.txt"), "new");
  ::close(writer);
}

TEST_F(FilesTest, WriteThatBreaksOffIsNoSuccessAndLeavesNoFile) {
  // A file size limit makes the write fail part-way, as a full disk would.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string big(10000, 'x');
  const bool written = WriteWholeFile(Win("big.bin"), {big, big});
  Put("keep.txt", "");
  const bool rewritten = WriteWholeFile(Win("keep.txt"), {big});
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::sigaction(SIGXFSZ, &previous, nullptr);
  EXPECT_FALSE(written);
  EXPECT_FALSE(fs::exists(Native("big.bin")));
  EXPECT_FALSE(rewritten);
  EXPECT_FALSE(fs::exists(Native("keep.txt")));  // its old content was gone with the truncation
}

TEST_F(FilesTest, ReadWholeFileGivesAllBytesOrNothing) {
  Put("data.bin", "a\0\xFF\x1A"s);
  EXPECT_EQ(ReadWholeFile(Win("data.bin")).str(), "a\0\xFF\x1A"s);
  std::string large(300000, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) {
    large[i] = static_cast<char>(i * 7);
  }
  Put("large.bin", large);
  EXPECT_EQ(ReadWholeFile(Win("large.bin")).str(), large);
  Put("empty.bin", "");
  EXPECT_TRUE(ReadWholeFile(Win("empty.bin")).empty());
  EXPECT_TRUE(ReadWholeFile("").empty());
  EXPECT_TRUE(ReadWholeFile(Win("missing.bin")).empty());
  EXPECT_TRUE(ReadWholeFile(Win()).empty());  // a folder
  EXPECT_TRUE(ReadWholeFile(Win("data.bin") + "\\").empty());
  EXPECT_TRUE(ReadWholeFile(Win("data") + "\0.bin"s).empty());
  // A named pipe is no file: it reads as nothing rather than waiting for a writer.
  ASSERT_EQ(::mkfifo(Native("pipe").c_str(), 0600), 0);
  EXPECT_TRUE(ReadWholeFile(Win("pipe")).empty());
}

TEST_F(FilesTest, ReadWholeFileRefusedWhileSomeoneWrites) {
  Put("busy.txt", "half");
  const int fd = ::open(Native("busy.txt").c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);  // as a writer of this program holds it
  EXPECT_TRUE(ReadWholeFile(Win("busy.txt")).empty());
  ::close(fd);
  EXPECT_EQ(ReadWholeFile(Win("busy.txt")).str(), "half");
}

TEST_F(FilesTest, WriteThenReadRoundTrip) {
  const std::string bytes = "\0\x01\x80\xFF\r\n"s;
  ASSERT_TRUE(WriteWholeFile(Win("rt.bin"), Bytes(bytes)));
  EXPECT_EQ(ReadWholeFile(Win("rt.bin")).str(), bytes);
}

// Changes the working folder for the life of the object.
class WorkingFolderChange {
 public:
  explicit WorkingFolderChange(const std::string& folder) : old_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingFolderChange() { fs::current_path(old_); }

 private:
  fs::path old_;
};

TEST_F(FilesTest, WorkingFolderIsTheCurrentDirectoryAsGbk) {
  fs::create_directory(Native("工作"));
  {
    const WorkingFolderChange change(Native("工作"));
    EXPECT_EQ(WorkingFolder(), Utf8ToGbk(Native("工作")));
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

// Sets or clears an environment variable for the life of the object.
class EnvironmentChange {
 public:
  EnvironmentChange(const char* name, const char* value) : name_(name) {
    const char* old = std::getenv(name);
    had_ = old != nullptr;
    if (had_) {
      old_ = old;
    }
    if (value != nullptr) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvironmentChange() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  bool had_ = false;
  std::string old_;
};

TEST_F(FilesTest, WindowsFolderIsThePerUserDataFolder) {
  const std::string data = Native("data");
  const EnvironmentChange xdg("XDG_DATA_HOME", data.c_str());
  const Text folder = WindowsFolder();
  EXPECT_EQ(folder, Utf8ToGbk(data + "/kelvrane") + "\\");
  EXPECT_TRUE(fs::is_directory(data + "/kelvrane"));  // created on first use, with its parent
  // Joined with "\\st.dat" the doubled backslash reads as one.
  EXPECT_TRUE(WriteWholeFile(folder + "\\st.dat", Bytes("1"s)));
  EXPECT_EQ(Get("data/kelvrane/st.dat"), "1");
  EXPECT_EQ(WindowsFolder(), folder);
}

TEST_F(FilesTest, WindowsFolderFallsBackToHome) {
  const std::string home = Native("home");
  fs::create_directory(home);
  const EnvironmentChange homeChange("HOME", home.c_str());
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/data"}) {
    SCOPED_TRACE(xdg == nullptr ? "unset" : xdg);
    const EnvironmentChange xdgChange("XDG_DATA_HOME", xdg);
    EXPECT_EQ(WindowsFolder(), Utf8ToGbk(home) + "/.local/share/kelvrane\\");
    EXPECT_TRUE(fs::is_directory(home + "/.local/share/kelvrane"));
  }
}

// Writes, reads and folders below a save folder: the save folder may be a link, but nothing
// below it is written through a link, read through one or entered by one, so a link planted
// below it never reaches the folder outside.
class FilesBelowTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fs::create_directory(Native("real"));
    fs::create_directory_symlink("real", Native("save"));  // the user chose a link
    fs::create_directory(Native("outside"));
    Put("outside/victim.txt", "victim");
  }

  // How the test prepares something below the save folder before the operation.
  enum class Plant { Folder, File, LinkToOutsideFolder, LinkToVictim, DanglingLink };
  void PlantAt(Plant plant, const std::string& below) {
    const std::string at = Native("real/" + below);
    switch (plant) {
      case Plant::Folder:
        fs::create_directories(at);
        break;
      case Plant::File:
        std::ofstream(at, std::ios::binary) << "mine";
        break;
      case Plant::LinkToOutsideFolder:
        fs::create_directory_symlink(Native("outside"), at);
        break;
      case Plant::LinkToVictim:
        fs::create_symlink(Native("outside/victim.txt"), at);
        break;
      case Plant::DanglingLink:
        fs::create_symlink(Native("outside/planted.txt"), at);
        break;
    }
  }

  Text Save() const { return Win("save"); }
  Text Below(const std::string& relative) const { return Win("save/" + relative); }
};

TEST_F(FilesBelowTest, WritesNeverGoThroughALinkBelowTheSaveFolder) {
  struct Case {
    const char* name;
    std::vector<std::pair<Plant, std::string>> planted;
    std::string path;  // below the save folder
    FileError error;
  };
  const std::vector<Case> cases = {
      {"plain file", {{Plant::Folder, "job/pics"}}, "job/pics/1.jpg", 0},
      {"doubled separators", {{Plant::Folder, "job"}}, "job//1.jpg", 0},
      {"dangling link at the file",
       {{Plant::Folder, "job"}, {Plant::DanglingLink, "job/详情.html"}},
       "job/详情.html",
       ELOOP},
      {"link to a file at the file", {{Plant::LinkToVictim, "c.csv"}}, "c.csv", ELOOP},
      {"job folder is a link", {{Plant::LinkToOutsideFolder, "job"}}, "job/1.jpg", ELOOP},
      {"phase folder is a link",
       {{Plant::Folder, "job"}, {Plant::LinkToOutsideFolder, "job/宝贝描述"}},
       "job/宝贝描述/A0.jpg",
       ELOOP},
      {"job folder is a file", {{Plant::File, "job"}}, "job/1.jpg", ENOTDIR},
      {"missing folder", {}, "job/1.jpg", ENOENT},
      {"dot-dot level", {{Plant::Folder, "job"}}, "job/../../outside/x.txt", EINVAL},
      {"dot level", {}, "./x.txt", EINVAL},
      {"name over 255 bytes", {}, std::string(256, 'n') + ".jpg", ENAMETOOLONG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Native("real"));
    fs::create_directory(Native("real"));
    for (const auto& [plant, where] : c.planted)
      PlantAt(plant, where);
    EXPECT_EQ(WriteWholeFileBelow(Save(), Below(c.path), {"new"}), c.error);
    EXPECT_EQ(Get("outside/victim.txt"), "victim");
    EXPECT_EQ(std::distance(fs::directory_iterator(Native("outside")), fs::directory_iterator()),
              1);
    if (c.error == 0) {
      EXPECT_EQ(Get("real/" + c.path), "new");
    }
  }
}

TEST_F(FilesBelowTest, PathMustLieBelowTheSaveFolder) {
  EXPECT_EQ(WriteWholeFileBelow(Save(), Win("real/x.txt"), {"x"}), EINVAL);
  // The rest must start a level of its own, not lengthen the save folder's name.
  EXPECT_EQ(WriteWholeFileBelow(Save(), Save() + "x.txt", {"x"}), EINVAL);
  EXPECT_EQ(WriteWholeFileBelow(Save(), Save(), {"x"}), EINVAL);
  EXPECT_EQ(WriteWholeFileBelow(Save() + "\\", Save() + "\\x.txt", {"x"}), 0);
  EXPECT_EQ(Get("real/x.txt"), "x");
}

TEST_F(FilesBelowTest, FoldersAreMadeButNeverEnteredThroughALink) {
  struct Case {
    const char* name;
    std::vector<std::pair<Plant, std::string>> planted;
    std::string path;
    FileError error;
  };
  const std::vector<Case> cases = {
      {"new folder", {}, "job", 0},
      {"existing folder", {{Plant::Folder, "job"}}, "job", 0},
      {"link where the folder goes", {{Plant::LinkToOutsideFolder, "job"}}, "job", ELOOP},
      {"file where the folder goes", {{Plant::File, "job"}}, "job", ENOTDIR},
      {"below a linked folder", {{Plant::LinkToOutsideFolder, "job"}}, "job/宝贝描述", ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Native("real"));
    fs::create_directory(Native("real"));
    for (const auto& [plant, where] : c.planted)
      PlantAt(plant, where);
    EXPECT_EQ(MakeFolderBelow(Save(), Below(c.path)), c.error);
    EXPECT_EQ(std::distance(fs::directory_iterator(Native("outside")), fs::directory_iterator()),
              1);
    if (c.error == 0) {
      EXPECT_TRUE(fs::is_directory(fs::symlink_status(Native("real/" + c.path))));
    }
  }
}

TEST_F(FilesBelowTest, ReadsAndExistenceTestsDoNotLookThroughALinkedFolder) {
  PlantAt(Plant::Folder, "job/宝贝描述");
  Put("real/job/宝贝描述/详情.html", "copy");
  PlantAt(Plant::LinkToVictim, "job/宝贝描述/linked.html");
  PlantAt(Plant::LinkToOutsideFolder, "linked");
  PlantAt(Plant::DanglingLink, "job/1.jpg");

  EXPECT_EQ(ReadWholeFileBelow(Save(), Below("job/宝贝描述/详情.html")).str(), "copy");
  EXPECT_TRUE(ReadWholeFileBelow(Save(), Below("job/宝贝描述/linked.html")).empty());
  EXPECT_TRUE(ReadWholeFileBelow(Save(), Below("linked/victim.txt")).empty());

  // A link counts as an existing file, as a picture already there does.
  EXPECT_TRUE(PathExistsBelow(Save(), Below("job/1.jpg")));
  EXPECT_TRUE(PathExistsBelow(Save(), Below("job/宝贝描述/详情.html")));
  EXPECT_TRUE(PathExistsBelow(Save(), Below("job/宝贝描述/详*")));
  EXPECT_FALSE(PathExistsBelow(Save(), Below("job/宝贝描述/A?.jpg")));
  EXPECT_FALSE(PathExistsBelow(Save(), Below("job/宝贝描述/")));
  // What lies behind a linked folder is not looked at.
  EXPECT_FALSE(PathExistsBelow(Save(), Below("linked/victim.txt")));
  EXPECT_FALSE(PathExistsBelow(Save(), Below("linked/vic*")));
}

// A folder without write permission and a full disk fail with their own reasons, and a write
// that breaks off leaves no partial file.
TEST_F(FilesBelowTest, RefusedAndFullFileSystemsGiveTheirErrors) {
  {
    fs::create_directory(Native("real/locked"));
    test::ReadOnlyFolder locked(Native("real/locked"));
    if (!locked.ready())
      GTEST_SKIP() << "read-only folder: " << locked.why();
    const FileError error = WriteWholeFileBelow(Save(), Below("locked/1.jpg"), {"x"});
    EXPECT_TRUE(error == EACCES || error == EROFS) << error;
    EXPECT_NE(MakeFolderBelow(Save(), Below("locked/job")), 0);
  }
  fs::create_directory(Native("real/small"));
  test::SmallDisk disk(Native("real/small"), 64 * 1024);
  if (!disk.ready())
    GTEST_SKIP() << "full disk: " << disk.why();
  const std::string picture(40 * 1024, 'p');
  EXPECT_EQ(WriteWholeFileBelow(Save(), Below("small/1.jpg"), {picture}), 0);
  EXPECT_EQ(WriteWholeFileBelow(Save(), Below("small/2.jpg"), {picture}), ENOSPC);
  EXPECT_TRUE(fs::exists(Native("real/small/1.jpg")));
  EXPECT_FALSE(fs::exists(Native("real/small/2.jpg")));
}

}  // namespace
}  // namespace kelvrane
