// The update check at start against a version file on a loopback server.
#include "settings.h"
#include "shell/shell_settings.h"
#include "shell/update_check.h"
#include "shell_test_support.h"
#include "silent_server.h"
#include "support/loopback_server.h"
#include "web/raw_listener.h"

#include <cstdint>
#include <limits>
#include <optional>

using namespace kelvrane;
using namespace kelvrane::shell;

class UpdateTest : public QObject {
  Q_OBJECT

 private slots:
  void versionFileDecides_data() {
    QTest::addColumn<QByteArray>("versionFile");
    QTest::addColumn<bool>("announced");
    QTest::newRow("newer") << QByteArray("6.1") << true;
    QTest::newRow("newer with line end") << QByteArray("6.1\r\n") << true;
    QTest::newRow("much newer") << QByteArray("10") << true;
    QTest::newRow("same") << QByteArray("6.0") << false;
    QTest::newRow("older") << QByteArray("5.9") << false;
    QTest::newRow("not a number") << QByteArray("abc") << false;
    QTest::newRow("empty") << QByteArray() << false;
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
    server.Start();

    ShellSettings settings = DefaultShellSettings();
    settings.versionFileAddress = server.Url("/qvbo/var.txt");
    settings.downloadPage = "http://download.example/kelvrane";
    QCOMPARE(CheckForUpdate(settings), announced);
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

  // The check runs beside the window: the call returns at once, the window appears while the
  // server keeps silent or sends for ever, and the check ends within its limits (64 bytes, 5
  // seconds in all), announcing only a version file that fits them.
  void checkRunsBesideTheWindowWithinItsLimits_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("endless");
    QTest::addColumn<bool>("announced");
    QTest::newRow("silent server") << QByteArray() << false << false;
    QTest::newRow("endless answer") << QByteArray("HTTP/1.1 200 OK\r\n\r\n") << true << false;
    QTest::newRow("newer version, then endless bytes")
        << QByteArray("HTTP/1.1 200 OK\r\n\r\n6.1") << true << false;
    QTest::newRow("newer version")
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\n6.1") << false << true;
  }

  void checkRunsBesideTheWindowWithinItsLimits() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, endless);
    QFETCH(bool, announced);
    auto calls = test::RecordWindowCalls();
    const std::size_t kEndless = std::numeric_limits<std::size_t>::max();
    test::RawListener server(
        answer.toStdString(),
        endless ? test::RawListener::Trickle{4096, 0, kEndless} : test::RawListener::Trickle{});
    test::SilentServer silent;
    ShellSettings settings = DefaultShellSettings();
    settings.versionFileAddress =
        answer.isEmpty() ? silent.Url("/qvbo/var.txt") : server.Url("/qvbo/var.txt");
    settings.downloadPage = "http://download.example/kelvrane";

    std::optional<bool> finished;
    QElapsedTimer waited;
    waited.start();
    QVERIFY(StartUpdateCheck(settings, [&finished](bool a) { finished = a; }));
    QVERIFY2(waited.elapsed() < 1000, QByteArray::number(waited.elapsed()));
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(finished.has_value(), 8000);
    QVERIFY2(waited.elapsed() < 5000 + 1500, QByteArray::number(waited.elapsed()));
    QCOMPARE(*finished, announced);
    QCOMPARE(calls->Messages().empty(), !announced);
    QVERIFY(!QGuiApplication::overrideCursor());
  }

  // What reaches memory of an endless answer is at most the 64 bytes of the limit.
  void endlessAnswerIsCutAtItsLimit() {
    test::RawListener server(
        "HTTP/1.1 200 OK\r\n\r\n",
        test::RawListener::Trickle{4096, 0, std::numeric_limits<std::size_t>::max()});
    ShellSettings settings = DefaultShellSettings();
    QCOMPARE(settings.makerServerLimits.connectSeconds, 3L);
    QCOMPARE(settings.makerServerLimits.stallSeconds, 3L);
    QCOMPARE(settings.makerServerLimits.text.maxBytes, std::int64_t{64});
    QCOMPARE(settings.makerServerLimits.text.totalSeconds, 5L);
    settings.versionFileAddress = server.Url("/qvbo/var.txt");
    const FetchResult answer =
        FetchChecked(settings.versionFileAddress, settings.makerServerLimits);
    QVERIFY(answer.tooLarge);
    QVERIFY(answer.body.size() <= 64);
    QVERIFY(FetchNewestVersion(settings).empty());
  }

  void defaultAddressIsTheMakersVersionFile() {
    const ShellSettings settings = DefaultShellSettings();
    // Over https unless the build says the maker's server has none.
    const std::string server = std::string(settings::kMakerScheme) + "://";
    QVERIFY(server == "https://" || server == "http://");
    QVERIFY(settings.versionFileAddress.starts_with(server));
    QVERIFY(settings.feedbackEndpoint.starts_with(server));
    QVERIFY(settings.versionFileAddress.ends_with("/qvbo/var.txt"));
    QVERIFY(settings.feedbackEndpoint.ends_with("/qvbo/qq.asp?j_z7wn="));
  }
};

KELVRANE_QTEST_MAIN(UpdateTest)
#include "update_test.moc"
