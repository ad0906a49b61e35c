/*
 * Turns changes of the window state into console output. AttachConsoleView registers Show as a
 * listener; Show picks the stream by the kind of change and turns GBK text into UTF-8 before Write
 * sends it. Appended log text goes to stdout and the rest to stderr, so the addresses can be piped
 * without progress lines among them.
 */
#include "cli/console_view.h"

#include <cstdio>
#include <string>

#include "base/codepage.h"
#include "base/files.h"

namespace kelvrane::cli {

namespace {

void Write(std::FILE* stream, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  // Flushing after each piece keeps stdout and stderr in step when both reach the same terminal.
  std::fflush(stream);
}

// 未能保存：ADDRESS -> PATH（REASON）, or 未能下载：ADDRESS（REASON） for a page that was only to
// be read; the path as the file system names it.
std::string FailureLine(const SaveFailure& failure) {
  const std::string reason = "（" + GbkToUtf8(failure.reason) + "）";
  if (failure.path.empty())
    return "未能下载：" + GbkToUtf8(failure.address) + reason;
  return "未能保存：" + GbkToUtf8(failure.address) + " -> " + NativePath(failure.path) + reason;
}

void Show(const StateChange& change) {
  switch (change.what) {
    case Changed::Text:
      if (change.isAppend &&
          (change.text == TextControl::编辑框3 || change.text == TextControl::编辑框1)) {
        // No line end is added here, unlike in the other cases: appended text has to bring its
        // own.
        Write(stdout, GbkToUtf8(change.appended));
      } else if (!change.isAppend && change.text == TextControl::透明标签4 &&
                 !change.value.empty()) {
        Write(stderr, GbkToUtf8(change.value) + "\n");
      }
      break;
    case Changed::Progress:
      Write(stderr, "进度：" + std::to_string(change.progress) + "\n");
      break;
    case Changed::Failure:
      Write(stderr, FailureLine(change.failure) + "\n");
      break;
    case Changed::Tick:
    case Changed::ButtonEnabled:
      break;
  }
}

}  // namespace

void AttachConsoleView(WindowState& state) {
  state.AddListener(Show);
}

}  // namespace kelvrane::cli
