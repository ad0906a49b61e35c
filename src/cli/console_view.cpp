#include "cli/console_view.h"

#include <cstdio>
#include <string>
#include <utility>

#include "base/codepage.h"
#include "base/files.h"
#include "cli/terminal_text.h"

namespace kelvrane::cli {

namespace {

// Everything printed passes through TerminalText or TerminalLines: addresses, paths and names
// come from pages.

// 未能保存：ADDRESS -> PATH（REASON）, or 未能下载：ADDRESS（REASON） for a page that was only to
// be read; the path as the file system names it. A login page in place of the item page says
// how to get past it.
std::string FailureLine(const SaveFailure& failure) {
  std::string reason = GbkToUtf8(failure.reason);
  if (failure.kind == FailureKind::LoginPage) {
    reason += "：请用 --cookies 导入浏览器导出的cookies.txt";
  }
  reason = "（" + reason + "）";
  if (failure.path.empty()) {
    return "未能下载：" + GbkToUtf8(failure.address) + reason;
  }
  return "未能保存：" + GbkToUtf8(failure.address) + " -> " + NativePath(failure.path) + reason;
}

}  // namespace

ConsoleView::ConsoleView(ProgressForm form, bool stdoutIsTerminal)
    : form_(form), stdoutIsTerminal_(stdoutIsTerminal) {}

void ConsoleView::Show(const StateChange& change) {
  const std::lock_guard lock(mutex_);
  const bool statusLine = form_ == ProgressForm::StatusLine;
  switch (change.what) {
    case Changed::Text:
      if (change.isAppend &&
          (change.text == TextControl::编辑框3 || change.text == TextControl::编辑框1)) {
        if (statusLine && stdoutIsTerminal_) {
          status_.Hide();
        }
        WriteNow(stdout, TerminalLines(GbkToUtf8(change.appended)));
        if (statusLine && stdoutIsTerminal_) {
          status_.Restore();
        }
      } else if (!change.isAppend && change.text == TextControl::透明标签4) {
        if (statusLine) {
          counter_ = TerminalText(GbkToUtf8(change.value));
          ShowStatus();
        } else if (!change.value.empty()) {
          WriteNow(stderr, TerminalText(GbkToUtf8(change.value)) + "\n");
        }
      }
      break;
    case Changed::Progress:
      if (!statusLine) {
        WriteNow(stderr, "进度：" + std::to_string(change.progress) + "\n");
      }
      break;
    case Changed::Failure:
      status_.Hide();
      WriteNow(stderr, TerminalText(FailureLine(change.failure)) + "\n");
      if (statusLine) {
        status_.Restore();
      }
      break;
    case Changed::Tick:
    case Changed::ButtonEnabled:
    case Changed::JobEnd:
      break;
  }
}

void ConsoleView::StartItem(long long position, long long total, const std::string& item) {
  const std::lock_guard lock(mutex_);
  position_ = position;
  total_ = total;
  item_ = TerminalText(item);
  counter_.clear();
  // A message of the launcher (an address it rejects) goes straight to stderr; the line shows
  // again with the item's first count.
  status_.Hide();
}

void ConsoleView::Message(const std::string& utf8) {
  const std::lock_guard lock(mutex_);
  status_.Hide();
  WriteNow(stderr, TerminalText(utf8) + "\n");
  if (form_ == ProgressForm::StatusLine) {
    status_.Restore();
  }
}

void ConsoleView::Finish() {
  const std::lock_guard lock(mutex_);
  status_.Hide();
  form_ = ProgressForm::Lines;  // the line does not come back
}

void ConsoleView::ShowStatus() {
  status_.Show(StatusLineText(position_, total_, item_, counter_));
}

void AttachConsoleView(WindowState& state, std::shared_ptr<ConsoleView> view) {
  state.AddListener([view = std::move(view)](const StateChange& change) { view->Show(change); });
}

}  // namespace kelvrane::cli
