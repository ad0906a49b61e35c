// The description panel's tools (select all, copy, preview) and the help page.
#include <QClipboard>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include "base/data_folders.h"
#include "base/files.h"
#include "base/text.h"
#include "shell/help.h"
#include "shell/main_window.h"
#include "shell/panel_tools.h"
#include "shell_test_support.h"

using namespace kelvrane;
using namespace kelvrane::shell;

namespace {
// The preview's first bytes: page HTML opened from a local file runs no script.
constexpr const char* kScriptsBlocked =
    "<meta http-equiv=\"Content-Security-Policy\" content=\"script-src 'none'; object-src "
    "'none'; form-action 'none'; base-uri 'none'\">";

// The path is a GBK Text and the content comes back as raw bytes, so the comparisons below see
// every byte of a file with no decoding between.
std::string ReadNative(const Text& path) {
  return ReadWholeFile(path).str();
}
}  // namespace

// QObject has to stay the first base, as moc requires. The second base holds the window, its state
// and the recorded calls that the tests read.
class PanelTest : public QObject, public test::WindowUnderTest {
  Q_OBJECT

 private:
  // Looks the control up in the current window, so it works only between init() and cleanup(), and
  // gives null for an unknown name.
  QPushButton* Button(const char* name) { return Control<QPushButton>(name); }
  QPlainTextEdit* Panel() { return Control<QPlainTextEdit>("编辑框5"); }

 private slots:
  // Qt Test runs this before each test function and each data row, so every one starts with a new
  // window, state and call record. Files already written stay on disk from one test to the next.
  void init() {
    MainWindow::Options options;
    // The job is dropped unrun while the caller is told that it started, so no worker thread runs
    // in these tests.
    options.startWorker = [](std::function<void()>) { return true; };
    options.endProgram = [] {};
    QVERIFY(OpenWindow(options));
  }

  // Runs after a failed test too. The window goes before the state that it refers to.
  void cleanup() { CloseWindow(); }

  void previewWritesTheWrapperByteForByte_data() {
    QTest::addColumn<QByteArray>("panel");
    QTest::newRow("empty panel") << QByteArray();
    QTest::newRow("scripts of the page")
        << QByteArray("<script>alert(1)</script><img src=x onerror=\"alert(2)\">");
    QTest::newRow("gbk description")
        << QByteArray::fromStdString(Gbk("<p>宝贝描述</p>\r\n<img src=\"a.jpg\">"));
    // 0xFF cannot follow 0x81 in GBK, so a round trip through Unicode would change this row. It
    // passes only if the bytes reach the file untouched.
    QTest::newRow("bytes that are not gbk") << QByteArray("<i>\x81\xff\x80</i>");
  }

  void previewWritesTheWrapperByteForByte() {
    QFETCH(QByteArray, panel);
    state_->SetText(TextControl::编辑框5, panel.toStdString());
    Button("按钮7")->click();
    // The policy has to come before the panel's text, because a browser applies such a tag only to
    // what follows it. An empty panel still gives the policy and an empty div.
    const std::string expected = std::string(kScriptsBlocked) +
                                 "<div style=\"width:790px;margin:0 auto;\">" +
                                 panel.toStdString() + "</div>";
    QCOMPARE(ReadNative(PreviewPath()), expected);
    QCOMPARE(calls_->Opened(), std::vector<std::string>{GbkToUtf8(PreviewPath())});
    QVERIFY(GbkToUtf8(PreviewPath()).ends_with("temp_qvbo.html"));
  }

  // The first text is the longer one, so a write that did not truncate the file would leave its
  // tail after the closing div.
  void secondPreviewOverwritesTheFirst() {
    state_->SetText(TextControl::编辑框5, "a much longer first description");
    Button("按钮7")->click();
    state_->SetText(TextControl::编辑框5, "b");
    Button("按钮7")->click();
    QCOMPARE(ReadNative(PreviewPath()),
             std::string(kScriptsBlocked) + "<div style=\"width:790px;margin:0 auto;\">b</div>");
    QCOMPARE(calls_->Opened().size(), std::size_t{2});
  }

  void selectAllThenCopyTakesTheWholeText() {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    state_->SetText(TextControl::编辑框5, Gbk("<p>第一行</p>\r\n<p>第二行</p>"));
    Button("按钮4")->click();  // nothing selected: the clipboard keeps its text
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    Button("按钮3")->click();
    QVERIFY(Panel()->textCursor().hasSelection());
    Button("按钮4")->click();
    // The text went in with \r\n, but the edit control keeps lines as separate blocks, and the
    // copy joins them with \n alone.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("<p>第一行</p>\n<p>第二行</p>"));
  }

  void copyTakesOnlyTheUsersSelection() {
    state_->SetText(TextControl::编辑框5, "0123456789");
    QTextCursor cursor = Panel()->textCursor();
    // Positions lie between characters: from 2 to 5 covers the digits at indexes 2, 3 and 4, hence
    // "234".
    cursor.setPosition(2);
    cursor.setPosition(5, QTextCursor::KeepAnchor);
    // textCursor() returns a copy, so the selection takes effect only once it is set back.
    Panel()->setTextCursor(cursor);
    Button("按钮4")->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("234"));
  }

  void helpIsWrittenOnceAndOpened() {
    const Text path = HelpPath();
    // Holds only while no earlier test in this process opens the help, since init() removes no
    // files.
    QVERIFY(!PathExists(path));
    const Bytes content = HelpContent();
    QVERIFY(content.size() > 2000);
    for (const char* part : {"软件介绍", "快速上手", "支持的网站", "选项说明", "数据包", "卖家工具",
                             "水印", "注意事项", "id="}) {
      QVERIFY2(content.str().find(part) != std::string::npos, part);
    }

    // It covers the cookie import, failures with running again, and what closing does to a
    // download.
    for (const char* told :
         {"导入Cookie文件…", "cookies.txt", "未能完成的下载",
          "再次点击\"立即下载\"可补全缺少的文件", "打开的是登录或验证页面", "下载进行中关闭窗口"}) {
      QVERIFY2(content.str().find(told) != std::string::npos, told);
    }
    // The save folder starts where the program was started, not where it lives.
    QVERIFY(content.str().find("启动软件时所在的文件夹") != std::string::npos);
    QVERIFY(content.str().find("程序所在") == std::string::npos);
    // Built by appending: GCC 12 at -O3 takes "V" + std::string(...) for an overflowing copy.
    const std::string versionMark = std::string("V").append(kProgramVersion).append(" ");
    // The space at the end makes the match exact: a mark "V6.1 " would not be found in "V6.10 ".
    QVERIFY(content.str().find(versionMark) != std::string::npos);

    OpenHelp();
    QCOMPARE(ReadNative(path), content.str());
    // The walk-through's pictures are written beside the page, which shows them.
    const auto pictures = HelpPictures();
    QCOMPARE(pictures.size(), std::size_t{3});
    for (const HelpPicture& picture : pictures) {
      QVERIFY(picture.content.str().starts_with("\x89PNG"));
      // The page names each picture without a folder, so a browser finds it only beside the page.
      QVERIFY(content.str().find("src=\"" + picture.name + "\"") != std::string::npos);
      QCOMPARE(ReadNative(TextJoin({WindowsFolder(), picture.name})), picture.content.str());
    }
    // A help file that the user changed is opened as it is, never replaced; nor are its
    // pictures written again.
    std::filesystem::remove(NativePath(TextJoin({WindowsFolder(), pictures[0].name})));
    QVERIFY(WriteWholeFile(path, AsBytesOf("changed")));
    QAction* helpItem = MenuItem("使用帮助");
    QVERIFY(helpItem);
    helpItem->trigger();
    QTest::mousePress(window_->findChild<QWidget*>(QStringLiteral("透明标签8")), Qt::LeftButton);
    QCOMPARE(ReadNative(path), std::string("changed"));
    QVERIFY(!PathExists(TextJoin({WindowsFolder(), pictures[0].name})));
    // One opening each from OpenHelp(), the menu item and the press on the label, all with the
    // same path.
    QCOMPARE(calls_->Opened(), std::vector<std::string>(3, GbkToUtf8(path)));
  }

 private:
  static Bytes AsBytesOf(const char* text) { return Bytes(std::string(text)); }
};

KELVRANE_QTEST_MAIN(PanelTest)
#include "panel_test.moc"
