// Prints what the jobs write into the window state, as the window would show it, and the
// progress of a batch.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "cli/status_line.h"
#include "jobs/window_state.h"

namespace kelvrane::cli {

// How stderr shows the count and progress.
enum class ProgressForm {
  Lines,       // each counter label and progress value on a line of its own, for logs and pipes
  StatusLine,  // one line updated in place, for a person at a terminal
};

class ConsoleView {
 public:
  // `stdoutIsTerminal`: stdout shares the screen with the status line, which then makes room
  // for what stdout prints.
  ConsoleView(ProgressForm form, bool stdoutIsTerminal);

  // stdout: every text appended to 编辑框3 and 编辑框1, in UTF-8, as it is appended.
  // stderr: each failure a job reports on a line of its own, and in the Lines form each
  // non-empty counter label (透明标签4) and each progress value on a line of its own. In the
  // StatusLine form the line shows the item and its counter label instead.
  // Control characters in what is printed show as escapes (TerminalText, TerminalLines).
  void Show(const StateChange& change);

  // The batch goes on to item `position` of `total`, named `item` (UTF-8).
  void StartItem(long long position, long long total, const std::string& item);
  // A message of the batch's own on a line of stderr (its control characters escaped).
  void Message(const std::string& utf8);
  // Takes the status line off the screen for good, before the summary.
  void Finish();

 private:
  void ShowStatus();

  std::mutex mutex_;  // jobs write into the state from their fetching threads
  ProgressForm form_;
  bool stdoutIsTerminal_;
  StatusLine status_{stderr};
  long long position_ = 0;
  long long total_ = 0;
  std::string item_;
  std::string counter_;
};

// Shows every change of `state` on `view`, which the state keeps for as long as it lives.
void AttachConsoleView(WindowState& state, std::shared_ptr<ConsoleView> view);

}  // namespace kelvrane::cli
