// Which start folders make no save folder on Windows: the program's own, a temporary or an
// archiver's folder, a drive root; paths compared as Windows compares them.
#include <QtTest>
#include <string>

#include "base/codepage.h"
#include "shell/start_folder.h"
#include "shell_test_support.h"

using namespace kelvrane;
using namespace kelvrane::shell;

class StartFolderTest : public QObject {
  Q_OBJECT

 private slots:
  void unfitStartFolders() {
    const StartPlaces places{Gbk("C:\\Users\\店主\\AppData\\Local\\Programs\\Kelvrane"),
                             "C:\\Users\\seller\\AppData\\Local\\Temp\\"};
    const struct {
      const char* name;
      std::string folder;
      bool unfit;
    } cases[] = {
        {"a folder of the seller's", Gbk("D:\\图片\\店铺宝贝"), false},
        {"the program's own folder", places.programFolder, true},
        {"its own folder in another spelling",
         Gbk("c:/users/店主/appdata/local/programs//kelvrane\\"), true},
        {"a folder inside it", places.programFolder + "\\translations", true},
        {"a folder beside it whose name starts alike", places.programFolder + "2", false},
        {"the temporary folder", "C:\\Users\\seller\\AppData\\Local\\Temp", true},
        {"an archiver's folder in it", "C:\\Users\\seller\\AppData\\Local\\Temp\\7zO0A1B2C3D",
         true},
        {"an archiver's folder elsewhere", "D:\\unpack\\Rar$EXa0.123", true},
        {"a drive root", "c:\\", true},
        {"a drive root without its separator", "D:", true},
        {"a folder on a drive", "D:\\tools", false},
        {"nothing", "", false},
    };
    for (const auto& c : cases) {
      QVERIFY2(UnfitStartFolder(c.folder, places) == c.unfit, c.name);
    }
  }

  // A program run from a drive root makes that root unfit, not every folder on the drive.
  void programOnADriveRoot() {
    const StartPlaces places{"E:\\", "C:\\Temp"};
    QVERIFY(UnfitStartFolder("E:\\", places));
    QVERIFY(!UnfitStartFolder("E:\\pics", places));
    QVERIFY(!UnfitStartFolder("C:\\Temporary", places));
  }
};

KELVRANE_QTEST_MAIN(StartFolderTest)
#include "start_folder_test.moc"
