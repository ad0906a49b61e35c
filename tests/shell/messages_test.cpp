// Qt's own texts in Chinese, and message boxes wide enough for their caption.
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include "shell/app.h"
#include "shell/platform_hooks.h"
#include "shell_test_support.h"

using namespace kelvrane;
using namespace kelvrane::shell;

class MessagesTest : public QObject {
  Q_OBJECT

 private slots:
  // A failure here makes Qt Test skip the test functions.
  void initTestCase() { QVERIFY(InstallQtTranslations(*QCoreApplication::instance())); }

  void messageBoxButtonsAreChinese() {
    const struct {
      int style;
      QMessageBox::StandardButton button;
      const char* text;
    } cases[] = {{0, QMessageBox::Ok, "确定"},
                 {1, QMessageBox::Cancel, "取消"},
                 {4, QMessageBox::Yes, "是"},
                 {4, QMessageBox::No, "否"}};
    for (const auto& c : cases) {
      const auto box = MakeMessageBox(Gbk("宝贝链接还未输入！"), c.style, {});
      // A null button ends the test here, before the next check dereferences it.
      QVERIFY2(box->button(c.button), c.text);
      // Qt may add a shortcut to the caption: "是(&Y)" becomes "是(Y)" and is then cut to the one
      // character expected. The length is taken after decoding, because the UTF-8 text has three
      // bytes for that character.
      QCOMPARE(box->button(c.button)
                   ->text()
                   .remove(QLatin1Char('&'))
                   .left(QString::fromUtf8(c.text).size()),
               QString::fromUtf8(c.text));
    }
  }

  void editMenuIsChinese() {
    QLineEdit edit(QStringLiteral("http://a.b/"));
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList captions;
    for (QAction* action : menu->actions()) {
      if (!action->isSeparator()) {
        captions << action->text()
                        .section(QLatin1Char('\t'), 0, 0)
                        .section(QLatin1Char('('), 0, 0)
                        .remove(QLatin1Char('&'));
      }
    }
    for (const char* expected : {"剪切", "复制", "粘贴", "全选"}) {
      QVERIFY2(captions.contains(QString::fromUtf8(expected)), qPrintable(captions.join('|')));
    }
    // Qt's own Chinese writes "undo" with the older of its two spellings.
    QVERIFY2(captions.contains(QStringLiteral("撤销")) || captions.contains(QStringLiteral("撤消")),
             qPrintable(captions.join('|')));
  }

  // The QQ number that a box shows when no QQ client opens the chat can be copied from it.
  void messageTextCanBeSelected() {
    const auto box = MakeMessageBox(Gbk("请在QQ中添加客服：12345678"), 0, {});
    QVERIFY(box->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    QVERIFY(box->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
  }

  // The file dialogs' type column names a folder 文件夹, which Qt's translation lacks.
  void fileDialogKindsAreChinese() {
    const QFileIconProvider provider;
    QCOMPARE(provider.type(QFileInfo(QDir::tempPath())), QStringLiteral("文件夹"));
    // Each platform's source text of those kinds, whichever this one uses.
    const struct {
      const char* source;
      const char* chinese;
    } kinds[] = {{"Folder", "文件夹"}, {"File Folder", "文件夹"}, {"Drive", "驱动器"}};
    for (const auto& kind : kinds) {
      QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", kind.source),
               QString::fromUtf8(kind.chinese));
    }
  }

  // A short message must not give a box so narrow that the title bar cuts the caption.
  void boxesAreWideEnoughForTheirCaption_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("message");
    QTest::newRow("default caption") << ""
                                     << "好";
    QTest::newRow("reminder") << "Morvel提醒您："
                              << "请不要重复打开《Kelvrane》！";
    // Forty characters over a one-character message, so the width has to come from the title.
    QTest::newRow("long caption") << QString(40, QChar(0x4FE1)) << "好";
  }

  void boxesAreWideEnoughForTheirCaption() {
    QFETCH(QString, caption);
    QFETCH(QString, message);
    const auto box =
        MakeMessageBox(Utf8ToGbk(message.toStdString()), 0, Utf8ToGbk(caption.toStdString()));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const QString shown = box->windowTitle();
    QCOMPARE(shown, caption.isEmpty() ? QStringLiteral("信息：") : caption);
    QVERIFY(box->width() >= box->fontMetrics().horizontalAdvance(shown) + 100);
    QVERIFY(box->width() >= MessageBoxMinimumWidth(shown, box->fontMetrics()));
  }
};

KELVRANE_QTEST_MAIN(MessagesTest)
#include "messages_test.moc"
