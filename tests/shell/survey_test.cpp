// The feedback survey: its window, the checks of its answers, the post as the maker's server
// receives it, the marker, and how often the download button offers it.
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <filesystem>

#include "base/files.h"
#include "jobs/address_box.h"
#include "jobs/survey_marker.h"
#include "shell/main_window.h"
#include "shell/survey.h"
#include "shell_test_support.h"
#include "silent_server.h"
#include "support/loopback_server.h"
#include "web/web_client.h"

using namespace kelvrane;
using namespace kelvrane::shell;

namespace {

// Written by the server's handler on its own thread and read by the test thread, so the fields are
// guarded by the mutex. It is shared through a shared_ptr, so the handler's copy stays valid
// whatever the test object does with its own.
struct ReceivedPost {
  std::mutex mutex;
  int count = 0;
  std::string target, body, contentType;
};

// The error_code overload keeps a failed removal from throwing out of init().
void RemoveMarker() {
  std::error_code ignored;
  std::filesystem::remove(NativePath(SurveyMarkerPath()), ignored);
}

// Tests read an empty string as "no marker", so a marker file that exists but is empty would look
// the same to them.
std::string Marker() {
  return ReadWholeFile(SurveyMarkerPath()).str();
}

}  // namespace

// Qt Test runs every test function and data row on one object of this class. init() therefore
// renews the marker, record, server and settings before each run, while client_ is carried over
// from one run to the next.
class SurveyTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<test::LoopbackServer> server_;
  std::shared_ptr<ReceivedPost> received_;
  ShellSettings settings_;
  WebClient client_;

  // Finds a control at any depth, so those inside the group box are reached from the dialog. A
  // missing or wrongly typed control ends the whole program through qFatal, which is why callers
  // use the result without a null check.
  template <class T>
  static T* Child(QWidget* parent, const char* name) {
    T* child = parent->findChild<T*>(QString::fromUtf8(name));
    if (!child) {
      qFatal("no control %s", name);
    }
    return child;
  }

 private slots:
  void init() {
    RemoveMarker();
    received_ = std::make_shared<ReceivedPost>();
    server_ = std::make_unique<test::LoopbackServer>();
    // The route is matched on the path alone; the query string is still part of req.target. The
    // handler captures the shared_ptr by value, so it doesn't go through the test object from the
    // server's thread.
    server_->server().Post("/qvbo/qq.asp", [received = received_](const httplib::Request& req,
                                                                  httplib::Response& res) {
      std::lock_guard lock(received->mutex);
      ++received->count;
      received->target = req.target;
      received->body = req.body;
      received->contentType = req.get_header_value("Content-Type");
      res.set_content("thanks", "text/plain");
    });
    server_->Start();
    settings_ = DefaultShellSettings();
    settings_.feedbackEndpoint = server_->Url("/qvbo/qq.asp?j_z7wn=");
    // A fixed identifier makes the whole request target predictable: the endpoint ends in
    // "j_z7wn=", so the post must arrive at "/qvbo/qq.asp?j_z7wn=0123abcd".
    settings_.computerIdentifier = "0123abcd";
  }

  // Qt Test calls this after a failed test too, so no server from one run is still answering when
  // the next begins.
  void cleanup() { server_.reset(); }

  void windowLayout() {
    SurveyDialog survey(settings_, client_);
    QCOMPARE(survey.windowTitle().trimmed(), QString());
    QCOMPARE(survey.pos(), QPoint(50, 50));
    QVERIFY(survey.isModal());
    auto* group = Child<QGroupBox>(&survey, "分组框1");
    QCOMPARE(group->title(),
             QStringLiteral("问卷调查(请用30秒时间完成调查，以后就不会再显示本窗口）"));
    QCOMPARE(group->geometry(), QRect(8, 8, 480, 240));
    const struct {
      const char* name;
      QRect geometry;
      QString text;
    } controls[] = {
        {"标签1", {24, 24, 384, 24}, "1、本软件好用吗？"},
        {"单选框1", {32, 56, 384, 24}, "很好用，比很多类似软件都好！"},
        {"单选框2", {32, 88, 384, 24}, "不好用，不是我想要的功能。"},
        {"标签2", {24, 128, 384, 24}, "2、联系方式（QQ号码或旺旺）："},
        {"编辑框1", {40, 160, 264, 32}, ""},
        {"按钮1", {307, 200, 80, 32}, "提交"},
        {"按钮2", {395, 200, 80, 32}, "取消"},
    };
    // The expected rectangles are in window coordinates, but the controls are children of the
    // group box, so their positions are mapped first. With the group at (8, 8), 标签1 expected at
    // (24, 24) sits at (16, 16) inside it.
    for (const auto& c : controls) {
      QWidget* w = Child<QWidget>(&survey, c.name);
      QCOMPARE(w->parentWidget(), group);
      QCOMPARE(QRect(w->mapTo(&survey, QPoint(0, 0)), w->size()), c.geometry);
      // Labels, radio buttons, the line edit and push buttons all have a "text" property, so one
      // lookup serves them without casts.
      QString text = w->property("text").toString();
      QCOMPARE(text, c.text);
    }
    QVERIFY(!Child<QRadioButton>(&survey, "单选框1")->isChecked());
    QVERIFY(!Child<QRadioButton>(&survey, "单选框2")->isChecked());
    // Neither option may be preselected, and choosing the second must clear the first, so the two
    // buttons have to stay in one exclusive group.
    Child<QRadioButton>(&survey, "单选框1")->click();
    Child<QRadioButton>(&survey, "单选框2")->click();
    QVERIFY(!Child<QRadioButton>(&survey, "单选框1")->isChecked());
  }

  // "shown" is what the contact field holds after the press, because the cleaned text is written
  // back to it. "message" is the one complaint expected when nothing is sent.
  void submitChecksCleansAndPosts_data() {
    QTest::addColumn<int>("option");  // 0 none, 1 good, 2 bad
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("answer");  // the answer text, empty when nothing is sent
    // The body as posted: the answer's GBK bytes percent-encoded.
    QTest::addColumn<QByteArray>("sent");
    // With both answers missing, only the question about the option is raised, so that check must
    // come before the one on the contact.
    QTest::newRow("no option, no contact") << 0 << ""
                                           << ""
                                           << "本软件好用吗？"
                                           << "" << QByteArray();
    // The contact is cleaned even though the missing option stops the submission.
    QTest::newRow("no option") << 0 << " 12 "
                               << "12"
                               << "本软件好用吗？"
                               << "" << QByteArray();
    QTest::newRow("contact of spaces") << 1 << "   "
                                       << ""
                                       << "请输入您的联系方式哦！"
                                       << "" << QByteArray();
    // Ordinary spaces are removed everywhere, not just at the ends. In the body, BA C3, D3 C3 and
    // A1 A3 are the GBK bytes of 好, 用 and 。, followed by the digits unencoded.
    QTest::newRow("spaces removed") << 1 << "  12 34"
                                    << "1234"
                                    << ""
                                    << "好用。1234" << QByteArray("nl=%BA%C3%D3%C3%A1%A31234");
    QTest::newRow("not good") << 2 << "abc"
                              << "abc"
                              << ""
                              << "不好用。abc" << QByteArray("nl=%B2%BB%BA%C3%D3%C3%A1%A3abc");
    // Full-width spaces, unlike ordinary ones, go only from the ends; the one between the letters
    // stays and is posted as A1 A1.
    QTest::newRow("full-width spaces trimmed at the ends")
        << 1 << "\u3000a\u3000b\u3000"
        << "a\u3000b"
        << ""
        << "好用。a\u3000b" << QByteArray("nl=%BA%C3%D3%C3%A1%A3a%A1%A1b");
    // Sent raw, "&" would end the nl field, "+" would be read back as a space and "%" would start
    // an escape, so each must be percent-encoded.
    QTest::newRow("form characters in the contact")
        << 1 << "a&b=c%d+e"
        << "a&b=c%d+e"
        << ""
        << "好用。a&b=c%d+e" << QByteArray("nl=%BA%C3%D3%C3%A1%A3a%26b%3Dc%25d%2Be");
  }

  void submitChecksCleansAndPosts() {
    QFETCH(int, option);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    QFETCH(QString, answer);
    QFETCH(QByteArray, sent);
    auto calls = test::RecordWindowCalls();
    SurveyDialog survey(settings_, client_);
    if (option == 1) {
      Child<QRadioButton>(&survey, "单选框1")->click();
    }
    if (option == 2) {
      Child<QRadioButton>(&survey, "单选框2")->click();
    }
    Child<QLineEdit>(&survey, "编辑框1")->setText(typed);
    // The click runs the whole submission on this thread, including the wait for the server's
    // answer, so the record can be checked right after it.
    Child<QPushButton>(&survey, "按钮1")->click();

    QCOMPARE(Child<QLineEdit>(&survey, "编辑框1")->text(), shown);
    std::lock_guard lock(received_->mutex);
    if (answer.isEmpty()) {
      QCOMPARE(calls->Messages(), std::vector<std::string>{"信息：|" + message.toStdString()});
      QCOMPARE(received_->count, 0);
      QCOMPARE(Marker(), std::string());
      // The dialog is never executed, and 0 is both its initial result and QDialog::Rejected; the
      // check shows that a refused submission did not accept it.
      QCOMPARE(survey.result(), 0);
    } else {
      QVERIFY(calls->Messages().empty());
      QCOMPARE(received_->count, 1);
      QCOMPARE(received_->target, std::string("/qvbo/qq.asp?j_z7wn=0123abcd"));
      QCOMPARE(received_->body, sent.toStdString());
      QCOMPARE(received_->contentType, std::string("application/x-www-form-urlencoded"));
      QCOMPARE(Marker(), std::string("OK"));
      QCOMPARE(survey.result(), int(QDialog::Accepted));
    }
  }

  void failedPostStillWritesTheMarker() {
    auto calls = test::RecordWindowCalls();
    // Replaces the endpoint from init() with a port where nothing listens, so the post fails. The
    // marker is still expected, and no message may tell the user of the failure.
    settings_.feedbackEndpoint =
        "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/qvbo/qq.asp?j_z7wn=";
    SurveyDialog survey(settings_, client_);
    Child<QRadioButton>(&survey, "单选框1")->click();
    Child<QLineEdit>(&survey, "编辑框1")->setText("10001");
    survey.Submit();
    QVERIFY(calls->Messages().empty());
    QCOMPARE(Marker(), std::string("OK"));
  }

  // The window's own survey posts with the maker's server limits: a server that accepts and
  // never answers holds the window for that limit only, under a wait cursor.
  void silentServerHoldsThePostForTheLimitOnly() {
    auto calls = test::RecordWindowCalls();
    test::SilentServer server;
    settings_.feedbackEndpoint = server.Url("/qvbo/qq.asp?j_z7wn=");
    WindowState state;
    MainWindow::Options options;
    options.settings = settings_;
    options.startWorker = [](std::function<void()>) { return true; };
    options.endProgram = [] {};
    MainWindow window(state, options);
    // A press starts only into a save folder that takes files.
    state.SetText(TextControl::编辑框2, test::MakeTempFolder("survey"));
    state.SetText(TextControl::编辑框4, "http://a.b/item.htm?id=1");

    QElapsedTimer posting;
    qint64 held = -1;
    QTimer answerer;
    // The third press opens the survey in a nested event loop, and click() does not return until
    // it closes. Only a timer firing inside that loop can fill in the form; while no survey is
    // open, it does nothing.
    QObject::connect(&answerer, &QTimer::timeout, [&] {
      if (auto* survey = qobject_cast<SurveyDialog*>(QApplication::activeModalWidget())) {
        Child<QRadioButton>(survey, "单选框1")->click();
        Child<QLineEdit>(survey, "编辑框1")->setText("10001");
        posting.start();
        Child<QPushButton>(survey, "按钮1")->click();
        // The submit click blocks while the post waits, so this is the time the window was held. A
        // value left at -1 means that the survey never appeared.
        held = posting.elapsed();
      }
    });
    answerer.start(10);
    for (int i = 0; i < 3; ++i) {
      window.findChild<QPushButton*>(QStringLiteral("按钮2"))->click();
    }
    answerer.stop();
    QVERIFY(held >= 0);
    // Three seconds of limit plus two of slack, far below the 30 seconds for which the silent
    // server would hold its answer.
    QVERIFY2(held < 3000 + 2000, QByteArray::number(held));
    QCOMPARE(server.CursorWhenAsked(), std::optional(Qt::WaitCursor));
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(Marker(), std::string("OK"));
  }

  void cancelSendsAndWritesNothing() {
    SurveyDialog survey(settings_, client_);
    Child<QRadioButton>(&survey, "单选框1")->click();
    Child<QLineEdit>(&survey, "编辑框1")->setText("10001");
    Child<QPushButton>(&survey, "按钮2")->click();
    QCOMPARE(survey.result(), int(QDialog::Rejected));
    QCOMPARE(received_->count, 0);
    QCOMPARE(Marker(), std::string());
  }

  void computerIdentifierIsStableAndHashed() {
    const std::string id = ComputerIdentifier();
    QCOMPARE(ComputerIdentifier(), id);
    QCOMPARE(id.size(), std::size_t{32});
    QVERIFY(id.find_first_not_of("0123456789abcdef") == std::string::npos);
    const std::string machineId = ReadWholeFile("/etc/machine-id").str();
    // Where the file is missing or short, this comparison is skipped. Elsewhere the first 32
    // characters are compared, leaving out the line end, to show that the raw machine id is not
    // what gets sent.
    if (machineId.size() >= 32) {
      QVERIFY(machineId.substr(0, 32) != id);
    }
  }

  // Every third accepted press offers the survey until it was submitted.
  void cadenceThroughTheDownloadButton() {
    auto calls = test::RecordWindowCalls();
    WindowState state;
    int surveys = 0;
    std::vector<int> offeredAt;
    int presses = 0;
    int workers = 0;
    bool submitOnNextSurvey = false;
    MainWindow::Options options;
    options.settings = settings_;
    // Counts the start and reports success without running the job, so no download takes place.
    options.startWorker = [&](std::function<void()>) { return ++workers > 0; };
    // Stands in for the survey window: it notes the press at which it was called and, when told
    // to, writes the marker as a submission would.
    options.showSurvey = [&] {
      ++surveys;
      offeredAt.push_back(presses);
      if (submitOnNextSurvey) {
        WriteWholeFile(SurveyMarkerPath(), Bytes(std::string("OK")));
      }
    };
    options.endProgram = [] {};
    MainWindow window(state, options);
    // A press starts only into a save folder that takes files.
    state.SetText(TextControl::编辑框2, test::MakeTempFolder("survey"));
    auto* button = window.findChild<QPushButton*>(QStringLiteral("按钮2"));

    auto press = [&](const Text& address) {
      state.SetText(TextControl::编辑框4, address);
      button->click();
    };
    for (int i = 1; i <= 5; ++i) {
      presses = i;
      press("http://a.b/item.htm?id=1");
      if (i == 2) {
        // If this press counted, it would be the third, and the survey would be offered while
        // presses is still 2, giving {2, 5} instead of {3}.
        press(AddressPlaceholder());  // rejected: not counted
      }
    }
    QCOMPARE(offeredAt, std::vector<int>{3});
    QCOMPARE(workers, 5);
    QCOMPARE(calls->Messages(), std::vector<std::string>{"信息：|宝贝链接还未输入！"});

    submitOnNextSurvey = true;
    presses = 6;
    press("http://a.b/c.jpg");
    QCOMPARE(offeredAt, (std::vector<int>{3, 6}));
    // The loop variable is the counter that showSurvey records. Presses 9 and 12 would be due for
    // a survey, but the marker written at press 6 keeps the total at two.
    for (presses = 7; presses <= 12; ++presses) {
      press("http://a.b/item.htm?id=1");
    }
    QCOMPARE(surveys, 2);
    // Five, one and six accepted presses: a survey never takes the place of the download, and the
    // rejected press started nothing.
    QCOMPARE(workers, 12);
  }

  // The button shows the real survey window, modally, before the download starts.
  void thirdPressShowsTheSurveyWindow() {
    auto calls = test::RecordWindowCalls();
    WindowState state;
    std::vector<bool> surveyOpenWhenStarted;
    MainWindow::Options options;
    // showSurvey is left unset here, so the window opens its own dialog.
    options.settings = settings_;
    options.webClient = &client_;
    options.startWorker = [&](std::function<void()>) {
      surveyOpenWhenStarted.push_back(QApplication::activeModalWidget() != nullptr);
      return true;
    };
    options.endProgram = [] {};
    MainWindow window(state, options);
    // A press starts only into a save folder that takes files.
    state.SetText(TextControl::编辑框2, test::MakeTempFolder("survey"));
    state.SetText(TextControl::编辑框4, "http://a.b/item.htm?id=1");
    auto* button = window.findChild<QPushButton*>(QStringLiteral("按钮2"));

    QString seen;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
      if (auto* survey = qobject_cast<SurveyDialog*>(QApplication::activeModalWidget())) {
        seen = QString::fromLatin1(survey->metaObject()->className());
        Child<QPushButton>(survey, "按钮2")->click();
      }
    });
    closer.start(10);
    for (int i = 0; i < 3; ++i) {
      button->click();
    }
    closer.stop();
    QCOMPARE(seen, QStringLiteral("kelvrane::shell::SurveyDialog"));
    // Three entries show that cancelling the survey does not cancel the download, and the last
    // false shows that the worker started only after the survey had closed.
    QCOMPARE(surveyOpenWhenStarted, (std::vector<bool>{false, false, false}));
    QCOMPARE(Marker(), std::string());
    QCOMPARE(received_->count, 0);
  }
};

KELVRANE_QTEST_MAIN(SurveyTest)
#include "survey_test.moc"
