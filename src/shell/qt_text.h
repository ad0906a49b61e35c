// Text between the program's own strings and Qt's: GBK Texts (the window state, paths,
// messages) and the UTF-8 settings on one side, QString on the other.
#pragma once

#include <QString>
#include <string_view>

#include "base/types.h"

namespace kelvrane::shell {

// A GBK Text for a control; an invalid byte shows as U+FFFD.
QString QStringFromGbk(std::string_view gbk);
// What a control holds, as a GBK Text; '?' for a character that GBK lacks.
Text GbkFromQString(const QString& text);
// A UTF-8 string (the settings, the program's literals) for a control.
QString QStringFromUtf8(std::string_view utf8);

}  // namespace kelvrane::shell
