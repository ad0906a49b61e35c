// Whole-file reads and writes and folder operations on GBK paths with Windows separators.
#include "base/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "files_test_support.h"
#include "support/file_faults.h"

namespace kelvrane {
namespace {

using namespace std::string_literals;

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
#ifdef _WIN32
      {"dir/*.JPG", true},  // file names on Windows ignore case
#else
      {"dir/*.JPG", false},
#endif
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
}

// The file-sharing rules: while another reader holds a file, it may be read but not written;
// while another writer holds it, neither. The refused write leaves the file as it was, and once
// the file is let go both work again.
TEST_F(FilesTest, FilesHeldByAnotherReaderOrWriter) {
  struct Case {
    const char* name;
    test::Holder holder;
    bool readable;
  };
  const std::vector<Case> cases = {
      {"another reader", test::Holder::Reader, true},
      {"another writer", test::Holder::Writer, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Put("held.txt", "old");
    {
      const test::HeldFile held(Native("held.txt"), c.holder);
      ASSERT_TRUE(held.valid());
      EXPECT_FALSE(WriteWholeFile(Win("held.txt"), Bytes("new"s)));
      EXPECT_EQ(ReadWholeFile(Win("held.txt")).str(), c.readable ? "old" : "");
    }
    EXPECT_EQ(Get("held.txt"), "old");
    EXPECT_EQ(ReadWholeFile(Win("held.txt")).str(), "old");
    EXPECT_TRUE(WriteWholeFile(Win("held.txt"), Bytes("new"s)));
    EXPECT_EQ(Get("held.txt"), "new");
  }
}

TEST_F(FilesTest, WriteThenReadRoundTrip) {
  const std::string bytes = "\0\x01\x80\xFF\r\n"s;
  ASSERT_TRUE(WriteWholeFile(Win("rt.bin"), Bytes(bytes)));
  EXPECT_EQ(ReadWholeFile(Win("rt.bin")).str(), bytes);
}

}  // namespace
}  // namespace kelvrane
