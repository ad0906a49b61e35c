// The names that a job gives pictures saved under their addresses: the same on every system,
// and none that a system takes for a hidden file, a device, a stream or another file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "base/files.h"
#include "base/text.h"
#include "job_test_support.h"
#include "jobs/file_names.h"
#include "jobs/harvest_context.h"
#include "jobs/single_picture.h"
#include "support/mock_marketplace.h"
#include "support/test_environment.h"

namespace kelvrane::test {
namespace {

namespace fs = std::filesystem;

struct NameCase {
  std::string address;
  std::string name;  // GBK
};

// One table for Linux and Windows. Its names differ in more than letter case, which Windows
// does not tell apart.
const std::vector<NameCase>& NameTable() {
  static const std::vector<NameCase> cases = {
      // Names that need no change.
      {"http://a.b/c/d.jpg", "d.jpg"},
      {"http://a.b/c/d.jpg?v=2", "d.jpg?v=2"},
      {"d.jpg", "d.jpg"},
      {"http://a.b/x.png?x.jpg", "x.png?x.jpg"},
      {"http://a.b/p/x.gif", "x.gif"},
      {"http://a.b/\xD6\xF7\xCD\xBC.png", "\xD6\xF7\xCD\xBC.png"},  // 主图.png
      {"http://a.b/a..b.jpg", "a..b.jpg"},
      {"http://a.b/con_x.jpg", "con_x.jpg"},
      {"http://a.b/COM10.jpg", "COM10.jpg"},
      {"http://a.b/lpt.jpg", "lpt.jpg"},
      // Separators.
      {"http://a.b/a\\..\\..\\x.jpg", "a_.._.._x.jpg"},
      // A separator after a byte that leads no double-byte character: 0x80 is the euro sign,
      // 0xFF stands alone and 0x81 takes no "/" as its second byte.
      {"http://a.b/x\x80\\y.jpg", "x\x80_y.jpg"},
      {"http://a.b/x\xFF\\y.jpg", "x\xFF_y.jpg"},
      {"http://a.b/x\x80/y.jpg", "x\x80_y.jpg"},
      {"http://a.b/x\x81/y.jpg", "x\x81_y.jpg"},
      // ... while the second byte of a double-byte character is no separator, nor a "|".
      {"http://a.b/\x95\\.jpg", "\x95\\.jpg"},
      {"http://a.b/\x95|.jpg", "\x95|.jpg"},
      // Dot folders name no file.
      {"http://a.b/a.jpg/..", ""},
      {"http://a.b/a.jpg/.", ""},
      {"", ""},
      // No hidden file, no file the login runs.
      {"http://a.b/x.jpg/.bash_profile", "_bash_profile.jpg"},
      {"http://a.b/x.jpg/.xsessionrc", "_xsessionrc.jpg"},
      {"http://a.b/.jpg", "_jpg.jpg"},
      {"http://a.b/..%5C..%5Cy.jpg", "_.%5C..%5Cy.jpg"},
      {"http://a.b/ x.jpg", "_x.jpg"},
      {"http://a.b/a.jpg/...", "_.jpg"},
      // No name of another kind.
      {"http://a.b/x.jpg/desktop.ini", "desktop.ini.jpg"},
      {"http://a.b/x.gif/autorun.inf", "autorun.inf.gif"},
      {"http://a.b/x.png/run.sh", "run.sh.png"},
      {"http://a.b/c/", "c.jpg"},  // the «…_.webp» form of one picture can leave no kind
      {"http://a.b/x.jpg/p.php?y=1", "p.php?y=1.jpg"},
      // Characters that Windows takes in no name; no stream beside an empty file.
      {"http://a.b/a.jpg:x", "a.jpg_x.jpg"},
      {"http://a.b/a.jpg::$DATA", "a.jpg__$DATA.jpg"},
      {"http://a.b/<a>|b*.jpg", "_a__b_.jpg"},
      {"http://a.b/a\"b.gif", "a_b.gif"},
      {"http://a.b/a\x01\x1B[2K\x7F.jpg", "a__[2K_.jpg"},
      // No trailing dot or space, which Windows drops, so that x.jpg. would be x.jpg.
      {"http://a.b/x.jpg.", "x.jpg"},
      {"http://a.b/x.jpg ", "x.jpg"},
      {"http://a.b/x.jpg. . ", "x.jpg"},
      {"http://a.b/x.jpg?v=1.", "x.jpg?v=1"},
      // No device.
      {"http://a.b/x.jpg/CON", "_CON.jpg"},
      {"http://a.b/nul.jpg", "_nul.jpg"},
      {"http://a.b/Aux.tar.gif", "_Aux.tar.gif"},
      {"http://a.b/prn .png", "_prn .png"},
      {"http://a.b/com1.jpg", "_com1.jpg"},
      {"http://a.b/LPT9.jpg", "_LPT9.jpg"},
      {"http://a.b/x.jpg/conout$", "_conout$.jpg"},
      {"http://a.b/.prn.gif", "_prn.gif"},
  };
  return cases;
}

TEST(AddressFileNameTest, NameTable) {
  for (const NameCase& c : NameTable()) {
    EXPECT_EQ(AddressFileName(c.address), c.name) << c.address;
  }
}

// Names too long for the file system are cut before their picture kind, which stays.
TEST(AddressFileNameTest, LongNamesKeepTheirKind) {
  const std::string stem(300, 'a');
  const std::string query(300, 'q');
  struct LongCase {
    std::string address;
    std::string name;
  };
  const LongCase cases[] = {
      {"http://a.b/" + stem + ".jpg", std::string(251, 'a') + ".jpg"},
      {"http://a.b/x.jpg/" + stem + ".ini", std::string(251, 'a') + ".jpg"},
      {"http://a.b/x.jpg?" + query, "x.jpg?" + query.substr(0, 249)},
      {"http://a.b/" + stem + ".jpg?v=12345678901234", std::string(251, 'a') + ".jpg"},
      {"http://a.b/x.jpg?" + std::string(300, '.'), "x.jpg?"},
  };
  for (const LongCase& c : cases) {
    const Text name = AddressFileName(c.address);
    EXPECT_EQ(name, c.name) << c.address;
    EXPECT_LE(GbkToUtf8(name).size(), kMaxFileNameBytes) << c.address;
  }
}

// Every name of the table is written below a save folder as the job writes it: each becomes
// a file of its own under exactly that name, holding its own bytes. Windows refuses "?" in a
// name, so a picture whose name keeps its query fails there as a name the system refuses.
TEST(AddressFileNameTest, EveryNameIsAFileOfItsOwn) {
  const fs::path save = fs::path(MakeTempFolder("names")) / "save";
  fs::create_directories(save);
  const Text saveFolder = Utf8ToGbk(Utf8Of(save));
  std::map<std::string, std::string> expected;  // UTF-8 name -> bytes
  for (const NameCase& c : NameTable()) {
    if (c.name.empty()) {
      continue;
    }
    const FileError error =
        WriteWholeFileBelow(saveFolder, TextJoin({saveFolder, "\\", c.name}), {c.address});
#ifdef _WIN32
    if (c.name.find('?') != std::string::npos) {
      EXPECT_EQ(error, EINVAL) << c.address;
      continue;
    }
#endif
    EXPECT_EQ(error, 0) << c.address;
    expected[GbkToUtf8(c.name)] = c.address;  // the last address of a name is kept
  }
  EXPECT_EQ(FileTree(save), expected);
}

// A hostile page, without smart classification, chooses no dotfile, no other kind of file, no
// device and no stream; a second run finds every picture under the same name and fetches none.
TEST(AddressFileNameTest, HostilePageNamesAreSafeAndStableAcrossRuns) {
  MockMarketplace shop;
  const std::vector<std::pair<std::string, std::string>> pictures = {
      {"/h/x.jpg/.bash_profile", "_bash_profile.jpg"},
      {"/h/x.jpg/.xsessionrc", "_xsessionrc.jpg"},
      {"/h/x.jpg/desktop.ini", "desktop.ini.jpg"},
      {"/h/CON.jpg", "_CON.jpg"},
      {"/h/a.jpg:x", "a.jpg_x.jpg"},
      {"/h/y.jpg.", "y.jpg"},
  };
  std::string page = "<html>";
  for (const auto& [target, name] : pictures) {
    shop.ServePicture(target);
    page += "<img src=\"" + shop.Url(target) + "\">";
  }
  shop.Serve("/item.htm?id=3", page + "</html>");
  shop.ServePicture("/h/p.jpg/.bashrc");
  const fs::path save = fs::path(MakeTempFolder("names-job")) / "save";
  fs::create_directories(save);
  WindowState state;
  state.SetText(TextControl::编辑框2, Utf8ToGbk(Utf8Of(save)));
  state.SetTicked(TickControl::选择框2, false);
  state.SetTicked(TickControl::选择框3, false);
  const auto runBoth = [&] {
    state.SetText(TextControl::编辑框4, shop.Url("/item.htm?id=3"));
    RunHarvestJob(state, QuickSettings());
    const std::string harvested = GbkToUtf8(state.GetText(TextControl::透明标签4));
    // The marketplace's «….jpg_.webp» form of one picture.
    state.SetText(TextControl::编辑框4, shop.Url("/h/p.jpg/.bashrc_.webp"));
    RunSinglePictureDownload(state, QuickSettings());
    return harvested;
  };

  EXPECT_EQ(runBoth(), "新下载：" + std::to_string(pictures.size()) + "个文件");
  std::map<std::string, std::string> expected;
  for (const auto& [target, name] : pictures) {
    expected[name] = MockMarketplace::PictureBytes(target);
  }
  expected["_bashrc.jpg"] = MockMarketplace::PictureBytes("/h/p.jpg/.bashrc");
  EXPECT_EQ(FileTree(save), expected);

  shop.ClearRequests();
  EXPECT_EQ(runBoth(), "");  // nothing counted, nothing shown
  EXPECT_EQ(shop.Requests(), std::vector<std::string>{"/item.htm?id=3"});
  EXPECT_EQ(FileTree(save), expected);
}

}  // namespace
}  // namespace kelvrane::test
