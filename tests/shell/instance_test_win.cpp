// Start-up as separate processes on Windows: one copy per user through the named event and the
// registry value "temp", the message of a second copy and the restore of the first copy's
// window. Also the default save folder.
#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "base/codepage.h"
#include "base/data_folders.h"
#include "instance_test_support.h"
#include "shell/app.h"
#include "shell/main_window.h"
#include "shell/single_instance.h"
#include "shell_test_support.h"
#include "support/system.h"

using namespace kelvrane;
using namespace kelvrane::shell;

namespace {

DWORD HandleValue() {
  DWORD value = 0;
  DWORD size = sizeof value;
  if (::RegGetValueW(HKEY_CURRENT_USER, nullptr, L"temp", RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS) {
    return 0;
  }
  return value;
}

void SetHandleValue(DWORD value) {
  ::RegSetValueExW(HKEY_CURRENT_USER, L"temp", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
}

struct CloseHandleDeleter {
  void operator()(void* handle) const { ::CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, CloseHandleDeleter>;

struct DestroyWindowDeleter {
  void operator()(HWND window) const { ::DestroyWindow(window); }
};
using UniqueWindow = std::unique_ptr<std::remove_pointer_t<HWND>, DestroyWindowDeleter>;

}  // namespace

class InstanceTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::ProgramCopies> copies_;

 private slots:
  void init() {
    copies_ = std::make_unique<test::ProgramCopies>();
    copies_->GiveFolder("LOCALAPPDATA", "local");
  }

  void secondCopyEndsAndTheFirstKeepsRunning() {
    SetHandleValue(0);
    QObject owner;
    QProcess* first = copies_->Start(&owner);
    QVERIFY(first->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(copies_->Count("ready"), 1, 60000);
    // The first copy keeps its window's handle in the registry.
    QVERIFY(HandleValue() != 0);

    QProcess* second = copies_->Start(&owner);
    QVERIFY(second->waitForFinished(60000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(copies_->Count(test::kSecondCopyMessage), 1);
    // The second copy never showed its window.
    QCOMPARE(copies_->Count("ready"), 1);
    QCOMPARE(first->state(), QProcess::Running);

    // Once the first copy is gone (even without cleaning up), the next start is a first copy.
    first->kill();
    QVERIFY(first->waitForFinished(10000));
    QProcess* third = copies_->Start(&owner);
    QTRY_COMPARE_WITH_TIMEOUT(copies_->Count("ready"), 2, 60000);
    QCOMPARE(third->state(), QProcess::Running);
    third->kill();
    QVERIFY(third->waitForFinished(10000));
  }

  // This test process plays the first copy with a minimised window of its own; the program
  // started next must restore it. Needs a display for the window (Xvfb under wine).
  void secondCopyRestoresTheWindowNamedInTheRegistry() {
    const UniqueWindow window(::CreateWindowExW(0, L"STATIC", L"first copy", WS_OVERLAPPEDWINDOW, 0,
                                                0, 300, 200, nullptr, nullptr, nullptr, nullptr));
    if (!window) {
      QSKIP("no display for a window of this process");
    }
    ::ShowWindow(window.get(), SW_MINIMIZE);
    QVERIFY(::IsIconic(window.get()));
    const std::wstring name = SingleInstanceName(MainWindowTitle()).toStdWString();
    const UniqueHandle event(::CreateEventW(nullptr, FALSE, FALSE, name.c_str()));
    QVERIFY(event != nullptr);
    SetHandleValue(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(window.get())));

    QObject owner;
    QProcess* second = copies_->Start(&owner);
    // The restore sends messages to this thread's window: they are handled while waiting.
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 60000);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(copies_->Count(test::kSecondCopyMessage), 1);
    QCOMPARE(copies_->Count("ready"), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!::IsIconic(window.get()), 10000);
    QVERIFY(::IsWindowVisible(window.get()));
  }

  void guardNameFollowsTheTitle() {
    const QString a = SingleInstanceName(MainWindowTitle());
    QCOMPARE(a, QStringLiteral("Local\\") + MainWindowTitle());
    QVERIFY(a != SingleInstanceName(QString(MainWindowTitle()).replace("V6.0", "V6.1")));
  }

  void defaultSaveFolder() {
    const test::StartFolders folders = test::MakeStartFolders(copies_->folder());
    const std::filesystem::path programFolder =
        test::PathFromUtf8(QCoreApplication::applicationDirPath().toStdString());
    {
      // A folder of the seller's lies outside the temporary folder, where the test's own
      // folders are and which the rule sets aside: here one in the build folder, beside the
      // folder of the test programs.
      const std::filesystem::path plain =
          programFolder.parent_path().parent_path() / "start-folder-test" / "tools";
      std::filesystem::create_directories(plain);
      const test::WorkingFolderChange change(plain);
      QCOMPARE(DefaultSaveFolder(), WorkingFolder());
      QVERIFY(DefaultSaveFolder().ends_with("\\tools"));
    }
    // Started where downloads would be lost or refused, the program saves into the seller's
    // Pictures folder, made when missing.
    const QString pictures = QDir::toNativeSeparators(
        QDir(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation))
            .filePath(QStringLiteral("Kelvrane")));
    for (const std::filesystem::path& start :
         {folders.plain, folders.unpacked, programFolder,
          test::PathFromUtf8(QDir::tempPath().toStdString()), std::filesystem::path("C:\\")}) {
      const test::WorkingFolderChange change(start);
      QCOMPARE(QString::fromStdString(GbkToUtf8(DefaultSaveFolder())), pictures);
      QVERIFY(QFileInfo(pictures).isDir());
    }
  }
};

KELVRANE_QTEST_MAIN(InstanceTest)
#include "instance_test_win.moc"
