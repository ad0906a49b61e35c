// The update check at start against a version file on a loopback server.
#include "settings.h"
#include "shell/shell_settings.h"
#include "shell/update_check.h"
#include "shell_test_support.h"
#include "silent_server.h"
#include "support/loopback_server.h"
#include "web/fetch.h"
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
    server.Start();

    ShellSettings settings = DefaultShellSettings();
    settings.versionFileAddress = server.Url("/qvbo/var.txt");
    settings.downloadPage = "https://download.example/kelvrane";
    QCOMPARE(CheckForUpdate(settings), announced);
    QCOMPARE(requested, std::string("/qvbo/var.txt"));
    if (announced) {
      QCOMPARE(calls->Messages(), std::vector<std::string>{"信息：|请下载最新版本"});
      QCOMPARE(calls->Opened(), std::vector<std::string>{"https://download.example/kelvrane"});
    } else {
      QVERIFY(calls->Messages().empty());
      QVERIFY(calls->Opened().empty());
    }
  }

  // The download page opens over https, whatever scheme the build gave it; one that cannot
  // be reached that way (a port of its own) is not opened, the message still says it.
  void downloadPageOpensOverHttps_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("https") << QStringLiteral("https://download.example/k")
                           << QStringList{QStringLiteral("https://download.example/k")};
    QTest::newRow("http") << QStringLiteral("http://download.example/k")
                          << QStringList{QStringLiteral("https://download.example/k")};
    QTest::newRow("http in capitals") << QStringLiteral("HTTP://download.example/k")
                                      << QStringList{QStringLiteral("https://download.example/k")};
    QTest::newRow("http with a port")
        << QStringLiteral("http://download.example:8080/k") << QStringList{};
    QTest::newRow("another scheme") << QStringLiteral("ftp://download.example/k") << QStringList{};
  }

  void downloadPageOpensOverHttps() {
    QFETCH(QString, page);
    QFETCH(QStringList, opened);
    auto calls = test::RecordWindowCalls();
    ShellSettings settings = DefaultShellSettings();
    settings.downloadPage = page.toStdString();
    QVERIFY(AnnounceNewerVersion(settings, "99"));
    QCOMPARE(calls->Messages(), std::vector<std::string>{"信息：|请下载最新版本"});
    std::vector<std::string> expected;
    for (const QString& address : opened) {
      expected.push_back(address.toStdString());
    }
    QCOMPARE(calls->Opened(), expected);
  }

  // The imported marketplace cookies stay with the marketplaces: the version file request
  // carries none, also when the cookie store holds one for the maker's host.
  void versionRequestCarriesNoCookie() {
    test::LoopbackServer server;
    std::string cookie = "(no request)";
    server.server().Get("/qvbo/var.txt", [&](const httplib::Request& req, httplib::Response& res) {
      cookie = req.get_header_value("Cookie");
      res.set_header("Set-Cookie", "from=maker; Path=/");
      res.set_content("1.0", "text/plain");
    });
    server.server().Get("/look", [&](const httplib::Request& req, httplib::Response& res) {
      cookie = req.get_header_value("Cookie");
      res.set_content("seen", "text/plain");
    });
    server.Start();
    ClearCookies();
    QCOMPARE(ImportCookies("127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tmarketplace\n"), 1);
    ShellSettings settings = DefaultShellSettings();
    settings.versionFileAddress = server.Url("/qvbo/var.txt");
    QCOMPARE(FetchNewestVersion(settings), Text("1.0"));
    QCOMPARE(cookie, std::string());
    // Nor does the maker's answer leave a cookie for the marketplace fetches.
    QCOMPARE(FetchBytes(server.Url("/look")).str(), std::string("seen"));
    QCOMPARE(cookie, std::string("sid=marketplace"));
    ClearCookies();
  }

  // Only where the https test server exists (not in the Windows build), so that the Windows
  // leg, which allows no skipped test, does not list it.
#ifdef KELVRANE_TLS_TEST_SERVER
  // A version file asked for over https is taken only over https: a redirect to http is not
  // followed and the http server sees nothing; one to another https address is.
  void versionRequestStaysOnHttps() {
    test::LoopbackServer plain;
    int plainRequests = 0;
    plain.server().Get("/qvbo/var.txt", [&](const httplib::Request&, httplib::Response& res) {
      ++plainRequests;
      res.set_content("6.1", "text/plain");
    });
    plain.Start();
    test::LoopbackServer secure(KELVRANE_WEB_FIXTURES "/loopback-cert.pem",
                                KELVRANE_WEB_FIXTURES "/loopback-key.pem");
    secure.server().Get("/to-http", [&](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(plain.Url("/qvbo/var.txt"));
    });
    secure.server().Get("/to-https", [&](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(secure.Url("/qvbo/var.txt"));
    });
    secure.server().Get("/qvbo/var.txt", [&](const httplib::Request&, httplib::Response& res) {
      res.set_content("6.2", "text/plain");
    });
    secure.Start();
    ShellSettings settings = DefaultShellSettings();
    settings.makerServerLimits.extraTrustedCertificates =
        KELVRANE_WEB_FIXTURES "/loopback-cert.pem";
    settings.versionFileAddress = secure.Url("/to-https");
    QCOMPARE(FetchNewestVersion(settings), Text("6.2"));
    settings.versionFileAddress = secure.Url("/to-http");
    QCOMPARE(FetchNewestVersion(settings), Text());
    QCOMPARE(plainRequests, 0);
  }
#endif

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
