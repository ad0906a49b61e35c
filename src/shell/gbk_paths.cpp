/*
 * Converts a path picked in a dialog to GBK through GbkPath and, when that fails, shows the
 * refusal text that the caller of PickedPath chose.
 */
#include "shell/gbk_paths.h"

#include <string>
#include <utility>

#include "base/codepage.h"
#include "base/platform.h"
#include "base/text.h"
#include "shell/qt_text.h"

namespace kelvrane::shell {

std::optional<Text> GbkPath(const QString& path) {
  const std::string utf8 = path.toStdString();
  Text gbk = Utf8ToGbk(utf8);
  // The round trip finds the loss: a character replaced by "?" comes back as "?", so the two UTF-8
  // strings differ.
  if (GbkToUtf8(gbk) != utf8) {
    return std::nullopt;
  }
  return gbk;
}

namespace {

// The message names the path as GBK gives it, with "?" for the characters that GBK lacks.
Text Refusal(std::string_view what, const QString& path, std::string_view advice) {
  return TextJoin({Gbk(what), "\r\n", GbkFromQString(path), "\r\n", Gbk(advice)});
}

}  // namespace

Text FolderRefusal(const QString& path) {
  return Refusal("这个文件夹的名称里有本程序无法使用的字符（例如表情符号），不能用来保存：", path,
                 "请选择名称只含汉字、字母、数字和常用符号的文件夹，或先把它改名。");
}

Text FileRefusal(const QString& path) {
  return Refusal("这个文件的路径里有本程序无法使用的字符（例如表情符号），不能读取：", path,
                 "请把文件放到名称只含汉字、字母、数字和常用符号的文件夹里，或先把它改名。");
}

Text SaveFileRefusal(const QString& path) {
  return Refusal("这个文件的路径里有本程序无法使用的字符（例如表情符号），不能用来保存：", path,
                 "请选择名称只含汉字、字母、数字和常用符号的文件夹和文件名。");
}

Text PickedPath(const QString& chosen, Text (*refusal)(const QString&)) {
  if (chosen.isEmpty()) {
    return {};
  }
  std::optional<Text> path = GbkPath(chosen);
  if (!path) {
    // The message is shown here because the caller gets the same empty text as for a cancelled
    // dialog.
    ShowMessage(refusal(chosen), 0x30);
    return {};
  }
  // The move is written out because returning *path from an optional would copy the text.
  return std::move(*path);
}

}  // namespace kelvrane::shell
