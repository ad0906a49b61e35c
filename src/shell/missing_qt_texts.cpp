#include "shell/missing_qt_texts.h"

#include <cstring>

namespace kelvrane::shell {

namespace {

struct QtText {
  const char* context;
  const char* source;
  const char* chinese;  // UTF-8
};

constexpr QtText kTexts[] = {
    {"QAbstractFileIconProvider", "Folder", "文件夹"},
    // Windows' own name of the kind, which Qt uses there in place of "Folder".
    {"QAbstractFileIconProvider", "File Folder", "文件夹"},
    {"QAbstractFileIconProvider", "Drive", "驱动器"},
    {"QAbstractFileIconProvider", "Unknown", "未知"},
};

}  // namespace

QString MissingQtTexts::translate(const char* context, const char* sourceText,
                                  const char* /*disambiguation*/, int /*n*/) const {
  if (!context || !sourceText) {
    return {};
  }
  for (const QtText& text : kTexts) {
    if (std::strcmp(context, text.context) == 0 && std::strcmp(sourceText, text.source) == 0) {
      return QString::fromUtf8(text.chinese);
    }
  }
  return {};
}

}  // namespace kelvrane::shell
