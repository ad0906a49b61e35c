// What files do on Linux: a write that breaks off, pipes, and links below a save folder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <ios>
#include <iterator>
#include <string>

#include "base/codepage.h"
#include "base/files.h"
#include "base/folder_lookup.h"
#include "base/unfinished_files.h"
#include "files_test_support.h"
#include "support/file_faults.h"
#include "support/system.h"

namespace kelvrane {
namespace {

using namespace std::string_literals;

// While it lives, writes past `bytes` in a file fail with EFBIG, as on a full disk, and SIGXFSZ
// is ignored, so that such a write returns instead of ending the test program. The limit and
// the signal's action are put back as they were.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    actionSet_ = ::sigaction(SIGXFSZ, &ignore, &previousAction_) == 0;
    if (actionSet_ && ::getrlimit(RLIMIT_FSIZE, &previousLimit_) == 0) {
      rlimit small = previousLimit_;
      small.rlim_cur = bytes;
      limitSet_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
  }
  ~FileSizeLimit() {
    if (limitSet_) {
      ::setrlimit(RLIMIT_FSIZE, &previousLimit_);
    }
    if (actionSet_) {
      ::sigaction(SIGXFSZ, &previousAction_, nullptr);
    }
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool set() const { return limitSet_; }

 private:
  struct sigaction previousAction_ {};
  rlimit previousLimit_{};
  bool actionSet_ = false;
  bool limitSet_ = false;
};

TEST_F(FilesTest, WriteThatBreaksOffIsNoSuccessAndKeepsWhatWasThere) {
  // A file size limit makes the write fail part-way, as a full disk would.
  const std::string big(10000, 'x');
  Put("keep.txt", "old list");
  bool written = true;
  bool rewritten = true;
  {
    const FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.set());
    written = WriteWholeFile(Win("big.bin"), {big, big});
    rewritten = WriteWholeFile(Win("keep.txt"), {big});
  }
  EXPECT_FALSE(written);
  EXPECT_FALSE(fs::exists(Native("big.bin")));
  EXPECT_FALSE(rewritten);
  EXPECT_EQ(Get("keep.txt"), "old list");
  EXPECT_EQ(std::distance(fs::directory_iterator(Native("")), fs::directory_iterator()), 1);
}

// A whole-file write anywhere (the lists and remembered names in the data folder, a list the
// user names) replaces a regular file only: a link there is refused and left as it is, so its
// target is never written, and so are a pipe and a folder. No fixed name beside the file is
// used, so a link planted beside it catches nothing either.
TEST_F(FilesTest, WholeFileWritesReplaceOnlyRegularFiles) {
  Put("victim.txt", "victim");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
    FileError error;
  };
  const std::vector<Case> cases = {
      {"nothing there", [](const fs::path&) {}, 0},
      {"a file", [this](const fs::path& at) { Put(at.filename().string(), "old"); }, 0},
      {"a link to a file",
       [this](const fs::path& at) { fs::create_symlink(Native("victim.txt"), at); }, ELOOP},
      {"a dangling link",
       [this](const fs::path& at) { fs::create_symlink(Native("planted.txt"), at); }, ELOOP},
      {"a pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }, ENXIO},
      {"a folder", [](const fs::path& at) { fs::create_directory(at); }, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path at = Native("failed.txt");
    fs::remove_all(at);
    c.plant(at);
    // The names a fixed-name writer would use beside the file, planted as links.
    fs::create_symlink(Native("victim.txt"), Native("failed.txt.unfinished"));
    const fs::file_type before = fs::symlink_status(at).type();
    EXPECT_EQ(ReplaceWholeFile(Win("failed.txt"), {"new list\n"}), c.error);
    EXPECT_EQ(Get("victim.txt"), "victim");
    if (c.error == 0) {
      EXPECT_EQ(Get("failed.txt"), "new list\n");
    } else {
      EXPECT_EQ(fs::symlink_status(at).type(), before);
    }
    fs::remove(Native("failed.txt.unfinished"));
    for (const fs::directory_entry& entry : fs::directory_iterator(Native(""))) {
      EXPECT_FALSE(IsUnfinishedFileName(entry.path().filename().string())) << entry.path();
    }
  }
}

// Below a save folder a write that breaks off part-way leaves what was there: nothing for a new
// file, the old content for a rewrite, and no unfinished file beside them.
TEST_F(FilesTest, WriteBelowThatBreaksOffKeepsWhatWasThere) {
  fs::create_directory(Native("save"));
  Put("save/详情.html", "hand-edited");
  Put("save/small.csv", "old row");
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> parts;
    std::string left;  // the content afterwards; empty: no file
  };
  const std::string big(10000, 'x');
  const std::vector<Case> cases = {
      {"new file", "big.bin", {big, big}, ""},
      {"rewrite", "详情.html", {big}, "hand-edited"},
      {"rewrite that breaks off in a later part", "small.csv", {"header\r\n", big}, "old row"},
  };
  std::vector<FileError> errors;
  {
    const FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.set());
    for (const Case& c : cases) {
      errors.push_back(WriteWholeFileBelow(Win("save"), Win("save/" + c.file),
                                           {c.parts.front(), c.parts.back()}));
    }
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(errors[i], EFBIG);
    EXPECT_EQ(fs::exists(Native("save/" + cases[i].file)), !cases[i].left.empty());
    if (!cases[i].left.empty()) {
      EXPECT_EQ(Get("save/" + cases[i].file), cases[i].left);
    }
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(Native("save")), fs::directory_iterator()), 2);
}

TEST_F(FilesTest, ReadWholeFileOfAPipeGivesNothing) {
  // A named pipe is no file: it reads as nothing rather than waiting for a writer.
  ASSERT_EQ(::mkfifo(Native("pipe").c_str(), 0600), 0);
  EXPECT_TRUE(ReadWholeFile(Win("pipe")).empty());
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
    const std::string at = Native("real/" + below).string();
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

  // A case of the table tests: what is planted, the path below the save folder, the error.
  struct Case {
    const char* name;
    std::vector<std::pair<Plant, std::string>> planted;
    std::string path;
    FileError error;
  };
  // Empties the save folder and plants what the case names.
  void PlantFor(const Case& c) {
    fs::remove_all(Native("real"));
    fs::create_directory(Native("real"));
    for (const auto& [plant, where] : c.planted) {
      PlantAt(plant, where);
    }
  }
  // What the folder outside holds: 1, the victim, unless something got through.
  std::ptrdiff_t OutsideEntries() const {
    return std::distance(fs::directory_iterator(Native("outside")), fs::directory_iterator());
  }

  Text Save() const { return Win("save"); }
  Text Below(const std::string& relative) const { return Win("save/" + relative); }
};

TEST_F(FilesBelowTest, WritesNeverGoThroughALinkBelowTheSaveFolder) {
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
    PlantFor(c);
    EXPECT_EQ(WriteWholeFileBelow(Save(), Below(c.path), {"new"}), c.error);
    EXPECT_EQ(Get("outside/victim.txt"), "victim");
    EXPECT_EQ(OutsideEntries(), 1);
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
  const std::vector<Case> cases = {
      {"new folder", {}, "job", 0},
      {"existing folder", {{Plant::Folder, "job"}}, "job", 0},
      {"link where the folder goes", {{Plant::LinkToOutsideFolder, "job"}}, "job", ELOOP},
      {"file where the folder goes", {{Plant::File, "job"}}, "job", ENOTDIR},
      {"below a linked folder", {{Plant::LinkToOutsideFolder, "job"}}, "job/宝贝描述", ELOOP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlantFor(c);
    EXPECT_EQ(MakeFolderBelow(Save(), Below(c.path)), c.error);
    EXPECT_EQ(OutsideEntries(), 1);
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

// A rewrite keeps the old file's permissions but never its setuid, setgid or sticky bit: the
// new content comes from a page, and a bit that runs it with the owner's rights is not carried
// over onto it.
TEST_F(FilesBelowTest, RewritesKeepOnlyThePermissionBits) {
  struct Case {
    const char* name;
    mode_t before;
    mode_t after;
  };
  const Case cases[] = {
      {"plain", 0640, 0640},
      {"setuid", 04755, 0755},
      {"setgid", 02750, 0750},
      {"sticky and both", 07711, 0711},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("real/run.sh", "old");
    ASSERT_EQ(::chmod(Native("real/run.sh").c_str(), c.before), 0);
    struct stat info {};
    ASSERT_EQ(::stat(Native("real/run.sh").c_str(), &info), 0);
    if ((info.st_mode & 07777) != c.before) {
      GTEST_SKIP() << "the file system does not keep mode " << std::oct << c.before;
    }
    EXPECT_EQ(WriteWholeFileBelow(Save(), Below("run.sh"), {"new"}), 0);
    ASSERT_EQ(::stat(Native("real/run.sh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.after) << std::oct << (info.st_mode & 07777);
    EXPECT_EQ(Get("real/run.sh"), "new");
  }
}

// A folder without write permission and a full disk fail with their own reasons, and a write
// that breaks off leaves no partial file.
TEST_F(FilesBelowTest, RefusedAndFullFileSystemsGiveTheirErrors) {
  {
    fs::create_directory(Native("real/locked"));
    test::ReadOnlyFolder locked(Native("real/locked").string());
    if (!locked.ready()) {
      GTEST_SKIP() << "read-only folder: " << locked.why();
    }
    const FileError error = WriteWholeFileBelow(Save(), Below("locked/1.jpg"), {"x"});
    EXPECT_TRUE(error == EACCES || error == EROFS) << error;
    EXPECT_NE(MakeFolderBelow(Save(), Below("locked/job")), 0);
  }
  fs::create_directory(Native("real/small"));
  test::SmallDisk disk(Native("real/small").string(), 64 * 1024);
  if (!disk.ready()) {
    GTEST_SKIP() << "full disk: " << disk.why();
  }
  const std::string picture(40 * 1024, 'p');
  EXPECT_EQ(WriteWholeFileBelow(Save(), Below("small/1.jpg"), {picture}), 0);
  EXPECT_EQ(WriteWholeFileBelow(Save(), Below("small/2.jpg"), {picture}), ENOSPC);
  EXPECT_TRUE(fs::exists(Native("real/small/1.jpg")));
  EXPECT_FALSE(fs::exists(Native("real/small/2.jpg")));
}

}  // namespace
}  // namespace kelvrane
