// Text between GBK Texts and Qt's strings: Chinese both ways, and what cannot be carried over
// (an invalid GBK byte, a character that GBK lacks) replaced rather than dropped.
#include <QtTest>
#include <string>

#include "base/codepage.h"
#include "shell/qt_text.h"
#include "shell_test_support.h"

using namespace kelvrane;
using namespace kelvrane::shell;

class QtTextTest : public QObject {
  Q_OBJECT

 private slots:
  void gbkBothWays() {
    const struct {
      std::string gbk;
      QString shown;
      std::string back;  // what the shown text gives back
    } cases[] = {
        {"", QString(), ""},
        {"http://a.b/c.jpg", QStringLiteral("http://a.b/c.jpg"), "http://a.b/c.jpg"},
        {Gbk("宝贝描述\r\n图片"), QStringLiteral("宝贝描述\r\n图片"), Gbk("宝贝描述\r\n图片")},
        // 0x81 alone at the end is half a character.
        {Gbk("淘宝") + "\x81", QStringLiteral("淘宝\uFFFD"), Gbk("淘宝") + "?"},
    };
    for (const auto& c : cases) {
      QCOMPARE(QStringFromGbk(c.gbk), c.shown);
      QCOMPARE(GbkFromQString(c.shown), c.back);
    }
  }

  void characterThatGbkLacksBecomesAQuestionMark() {
    QCOMPARE(GbkFromQString(QStringLiteral("价格\U0001F600元")), Gbk("价格?元"));
  }

  void utf8ForControls() {
    QCOMPARE(QStringFromUtf8("客服QQ：12345"), QStringLiteral("客服QQ：12345"));
    QCOMPARE(QStringFromUtf8(std::string("a\0b", 3)), QString::fromUtf8("a\0b", 3));
  }
};

KELVRANE_QTEST_MAIN(QtTextTest)
#include "qt_text_test.moc"
