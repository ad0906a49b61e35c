/*
 * Converts between GBK and QString by way of UTF-8.
 */
#include "shell/qt_text.h"

#include "base/codepage.h"

namespace kelvrane::shell {

QString QStringFromGbk(std::string_view gbk) {
  return QStringFromUtf8(GbkToUtf8(gbk));
}

Text GbkFromQString(const QString& text) {
  return Utf8ToGbk(text.toStdString());
}

QString QStringFromUtf8(std::string_view utf8) {
  // The size is passed because a string_view need not end in a null.
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace kelvrane::shell
