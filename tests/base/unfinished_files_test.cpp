// Files below a save folder are whole or absent: the names they have while they are written,
// the leftovers of writes that never finished, and rewrites that are refused.
#include "base/unfinished_files.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/folder_lookup.h"
#include "files_test_support.h"
#include "support/file_faults.h"

namespace kelvrane {
namespace {

TEST(UnfinishedFileNameTest, FormIsKnownAndNoPageNameHasIt) {
  EXPECT_EQ(UnfinishedFileName(0x0123456789abcdefu), ".kelvrane-0123456789abcdef.part");
  EXPECT_EQ(UnfinishedFileName(0), ".kelvrane-0000000000000000.part");
  struct Case {
    std::string name;
    bool unfinished;
  };
  const std::vector<Case> cases = {
      {UnfinishedFileName(~0ull), true},
      {NewUnfinishedFileName(), true},
      {"1.jpg", false},
      {"主图视频.mp4", false},
      {"kelvrane-0123456789abcdef.part", false},    // no leading dot
      {".kelvrane-0123456789ABCDEF.part", false},   // capital digits
      {".kelvrane-0123456789abcde.part", false},    // one digit short
      {".kelvrane-0123456789abcdef0.part", false},  // one digit over
      {".kelvrane-0123456789abcdeg.part", false},   // not a hexadecimal digit
      {".kelvrane-0123456789abcdef.jpg", false},
      {".kelvrane-0123456789abcdef.part.jpg", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsUnfinishedFileName(c.name), c.unfinished);
  }
  std::set<std::string> fresh;
  for (int i = 0; i < 100; ++i) {
    fresh.insert(NewUnfinishedFileName());
  }
  EXPECT_EQ(fresh.size(), 100u);
}

class UnfinishedFilesTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    fs::create_directory(Native("save"));
    fs::create_directory(Native("save/job"));
  }
  Text Save() const { return Win("save"); }
  Text Below(const std::string& relative) const { return Win("save/" + relative); }
  // The names in the job folder.
  std::set<std::string> JobNames() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(Native("save/job"))) {
      const std::u8string name = entry.path().filename().u8string();
      names.emplace(name.begin(), name.end());
    }
    return names;
  }
};

TEST_F(UnfinishedFilesTest, WriteLeavesOnlyTheWholeFile) {
  ASSERT_EQ(WriteWholeFileBelow(Save(), Below("job/1.jpg"), {"new", " picture"}), 0);
  EXPECT_EQ(Get("save/job/1.jpg"), "new picture");
  ASSERT_EQ(WriteWholeFileBelow(Save(), Below("job/1.jpg"), {"again"}), 0);
  EXPECT_EQ(Get("save/job/1.jpg"), "again");
  // A name that takes all of a name's 255 bytes still has room for the unfinished one.
  const std::string longest = std::string(251, 'n') + ".jpg";
  ASSERT_EQ(WriteWholeFileBelow(Save(), Below("job/" + longest), {"long"}), 0);
  EXPECT_EQ(JobNames(), (std::set<std::string>{"1.jpg", longest}));
}

// A file written in pieces is at its name only once it is finished; until then, and for good
// when the writer goes unfinished, the old file stays as it was.
TEST_F(UnfinishedFilesTest, PiecesAreAtTheNameOnlyOnceFinished) {
  Put("save/job/主图视频.mp4", "old video");
  {
    FileBelowWriter writer(Save(), Below("job/主图视频.mp4"));
    ASSERT_EQ(writer.error(), 0);
    EXPECT_EQ(writer.Append("new "), 0);
    EXPECT_EQ(writer.Append(""), 0);
    EXPECT_EQ(writer.Append("video"), 0);
    EXPECT_EQ(Get("save/job/主图视频.mp4"), "old video");
    EXPECT_EQ(JobNames().size(), 2u);  // the old file and the unfinished one
    EXPECT_EQ(writer.Finish(), 0);
    EXPECT_NE(writer.Append("more"), 0);
    EXPECT_NE(writer.Finish(), 0);
  }
  EXPECT_EQ(Get("save/job/主图视频.mp4"), "new video");
  EXPECT_EQ(JobNames(), (std::set<std::string>{"主图视频.mp4"}));
  // Writers that go unfinished, over the old file and where there was none.
  for (const char* name : {"job/主图视频.mp4", "job/主图视频2.mp4"}) {
    SCOPED_TRACE(name);
    FileBelowWriter writer(Save(), Below(name));
    EXPECT_EQ(writer.Append("half of a vid"), 0);
  }
  EXPECT_EQ(JobNames(), (std::set<std::string>{"主图视频.mp4"}));
  EXPECT_EQ(Get("save/job/主图视频.mp4"), "new video");
  FileBelowWriter refused(Save(), Below("missing/主图视频.mp4"));
  EXPECT_EQ(refused.error(), ENOENT);
  EXPECT_EQ(refused.Append("x"), ENOENT);
  EXPECT_EQ(refused.Finish(), ENOENT);
}

// A rewrite that another reader or writer of this program is in the way of is refused, and the
// old file stays as it was, with no unfinished file beside it.
TEST_F(UnfinishedFilesTest, RefusedRewriteKeepsTheOldFile) {
  for (const test::Holder holder : {test::Holder::Reader, test::Holder::Writer}) {
    SCOPED_TRACE(holder == test::Holder::Reader ? "another reader" : "another writer");
    Put("save/job/详情.html", "hand-edited");
    {
      const test::HeldFile held(Native("save/job/详情.html"), holder);
      ASSERT_TRUE(held.valid());
      EXPECT_NE(WriteWholeFileBelow(Save(), Below("job/详情.html"), {"new"}), 0);
    }
    EXPECT_EQ(Get("save/job/详情.html"), "hand-edited");
    EXPECT_EQ(JobNames(), (std::set<std::string>{"详情.html"}));
  }
}

// What writes that never finished left is no file to the look-ups, and it is removed unless a
// writer holds it now.
TEST_F(UnfinishedFilesTest, LeftoversAreNoFilesAndAreRemovedUnlessHeld) {
  const std::string left1 = UnfinishedFileName(1);
  const std::string left2 = UnfinishedFileName(2);
  const std::string held = UnfinishedFileName(3);
  for (const std::string& name : {left1, left2, held}) {
    Put("save/job/" + name, "part of a picture");
  }
  for (const char* pattern : {"*.part", ".kelvrane-*", "?kelvrane*", "*0*", "*t"}) {
    SCOPED_TRACE(pattern);
    EXPECT_FALSE(PathExistsBelow(Save(), Below(std::string("job/") + pattern)));
    FolderLookup lookup;
    EXPECT_FALSE(lookup.PathExistsBelow(Save(), Below(std::string("job/") + pattern)));
    EXPECT_FALSE(lookup.PathExistsBelow(Save(), Below(std::string("job/") + pattern)));
  }
  Put("save/job/1.jpg", "whole");
  Put("save/job/.kelvrane-notes.part", "the user's");
  {
    FolderLookup lookup;
    EXPECT_TRUE(lookup.PathExistsBelow(Save(), Below("job/*t")));  // the user's own file
    EXPECT_TRUE(PathExistsBelow(Save(), Below("job/*.jpg")));
  }
  {
    const test::HeldFile writer(Native("save/job/" + held), test::Holder::Writer);
    ASSERT_TRUE(writer.valid());
    RemoveUnfinishedFilesBeside(Save(), Below("job/1.jpg"));
    EXPECT_EQ(JobNames(), (std::set<std::string>{"1.jpg", ".kelvrane-notes.part", held}));
  }
  RemoveUnfinishedFilesBeside(Save(), Below("job/any name"));
  EXPECT_EQ(JobNames(), (std::set<std::string>{"1.jpg", ".kelvrane-notes.part"}));
  EXPECT_EQ(Get("save/job/1.jpg"), "whole");
  // Nothing else is touched: a missing folder, a path outside the save folder.
  RemoveUnfinishedFilesBeside(Save(), Below("missing/1.jpg"));
  RemoveUnfinishedFilesBeside(Save(), Win("job/1.jpg"));
}

}  // namespace
}  // namespace kelvrane
