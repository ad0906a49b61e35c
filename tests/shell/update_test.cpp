// The update check at start against a version file on a loopback server.
#include "shell/shell_settings.h"
#include "shell/update_check.h"
#include "shell_test_support.h"
#include "silent_server.h"
#include "support/loopback_server.h"

using namespace kelvrane;
using namespace kelvrane::shell;

// Most slots start from DefaultShellSettings(), point versionFileAddress at a loopback address and
// run CheckForUpdate(). They judge it by its return value and by the message boxes and opened
// pages that RecordWindowCalls() collects, so the recorder is set up before the check runs. The
// servers differ by case: one that answers, a port where nothing listens, and one that stays
// silent. The last slot makes no request and only looks at the default addresses.
class UpdateTest : public QObject {
  Q_OBJECT

 private slots:
  void versionFileDecides_data() {
    QTest::addColumn<QByteArray>("versionFile");
    QTest::addColumn<bool>("announced");
    QTest::newRow("newer") << QByteArray("6.1") << true;
    QTest::newRow("newer with line end") << QByteArray("6.1\r\n") << true;
    // Versions compare as numbers: as text, "10" would sort before "6.0" and this row would fail.
    QTest::newRow("much newer") << QByteArray("10") << true;
    QTest::newRow("same") << QByteArray("6.0") << false;
    QTest::newRow("older") << QByteArray("5.9") << false;
    QTest::newRow("not a number") << QByteArray("abc") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // The text is 1e-8 above 6.0, so a bare greater-than on doubles would announce it; the check
    // has to treat so small a difference as equal.
    QTest::newRow("above by less than 1e-7") << QByteArray("6.00000001") << false;
  }

  void versionFileDecides() {
    QFETCH(QByteArray, versionFile);
    QFETCH(bool, announced);
    auto calls = test::RecordWindowCalls();
    test::LoopbackServer server;
    std::string requested;
    server.server().Get("/qvbo/var.txt", [&](const httplib::Request& req, httplib::Response& res) {
      requested = req.target;
      res.set_content(versionFile.toStdString(), "text/plain");
    });
    // Start() comes before Url() below, because the address contains the port that Start() binds.
    server.Start();

    ShellSettings settings = DefaultShellSettings();
    settings.versionFileAddress = server.Url("/qvbo/var.txt");
    settings.downloadPage = "http://download.example/kelvrane";
    QCOMPARE(CheckForUpdate(settings), announced);
    // Checked in the silent rows too: it proves that the file was asked for, so a false result
    // there comes from its content and not from a failed request.
    QCOMPARE(requested, std::string("/qvbo/var.txt"));
    if (announced) {
      QCOMPARE(calls->Messages(), std::vector<std::string>{"信息：|请下载最新版本"});
      QCOMPARE(calls->Opened(), std::vector<std::string>{"http://download.example/kelvrane"});
    } else {
      QVERIFY(calls->Messages().empty());
      QVERIFY(calls->Opened().empty());
    }
  }

  void unreachableServerSaysNothing() {
    auto calls = test::RecordWindowCalls();
    ShellSettings settings = DefaultShellSettings();
    settings.versionFileAddress =
        "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/qvbo/var.txt";
    QVERIFY(!CheckForUpdate(settings));
    QVERIFY(calls->Messages().empty());
    QVERIFY(calls->Opened().empty());
  }

  // A server that accepts and never answers holds up the start for the short limit only, under
  // a wait cursor.
  void silentServerIsGivenUpAfterTheLimit() {
    auto calls = test::RecordWindowCalls();
    test::SilentServer server;
    ShellSettings settings = DefaultShellSettings();
    // The time bound below is built on these 3 second defaults, so a changed default fails here
    // first.
    QCOMPARE(settings.makerServerLimits.connectSeconds, 3L);
    QCOMPARE(settings.makerServerLimits.stallSeconds, 3L);
    settings.versionFileAddress = server.Url("/qvbo/var.txt");
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!CheckForUpdate(settings));
    // The 3000 ms limit plus 2000 ms of slack for a slow machine; a check that takes 5000 ms or
    // longer fails.
    QVERIFY2(waited.elapsed() < 3000 + 2000, QByteArray::number(waited.elapsed()));
    QCOMPARE(server.CursorWhenAsked(), std::optional(Qt::WaitCursor));
    // The wait cursor must be gone again even though the check gave up.
    QVERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(calls->Messages().empty());
  }

  void defaultAddressIsTheMakersVersionFile() {
    const ShellSettings settings = DefaultShellSettings();
    QVERIFY(settings.versionFileAddress.starts_with("http://"));
    QVERIFY(settings.versionFileAddress.ends_with("/qvbo/var.txt"));
    QVERIFY(settings.feedbackEndpoint.ends_with("/qvbo/qq.asp?j_z7wn="));
  }
};

KELVRANE_QTEST_MAIN(UpdateTest)
#include "update_test.moc"
