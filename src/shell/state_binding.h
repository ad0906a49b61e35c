// Keeps the main window's widgets and the window state in step. Jobs on worker threads write
// the state; each write marks its control and, when the control was not marked yet, queues
// one call to the window thread that shows the control's value as it is when the call runs,
// so a burst of writes costs one widget update. Writes on the window thread show at once.
// What the user types or ticks is written into the state.
#pragma once

#include <QObject>
#include <array>
#include <atomic>
#include <vector>

// The window state names its controls in Chinese, which moc cannot parse.
#ifndef Q_MOC_RUN
#include "jobs/window_state.h"
#endif

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace kelvrane::shell {

class FailureList;

struct BoundWidgets {
  QLineEdit* address = nullptr;                         // 编辑框4
  QLineEdit* saveFolder = nullptr;                      // 编辑框2
  QPlainTextEdit* styles = nullptr;                     // 编辑框1
  QPlainTextEdit* log = nullptr;                        // 编辑框3
  QPlainTextEdit* html = nullptr;                       // 编辑框5
  QLabel* counter = nullptr;                            // 透明标签4
  QPushButton* download = nullptr;                      // 按钮2
  std::array<QCheckBox*, kTickControlCount> options{};  // 选择框1..4
  QProgressBar* progress = nullptr;                     // 进度条1
  FailureList* failures = nullptr;                      // what a job that ended could not save
};

class StateBinding : public QObject {
  Q_OBJECT
 public:
  // Shows the state's current values and starts following it. Lives as long as the state
  // may be written (the program never destroys it).
  StateBinding(WindowState& state, BoundWidgets widgets, QObject* parent = nullptr);

  // Shows every control's current value now (window thread).
  void ShowAll();

 private:
  // One slot per text control, then the ticks, the button's enabled flag and the progress.
  static constexpr std::size_t kTickSlot = kTextControlCount;
  static constexpr std::size_t kEnabledSlot = kTickSlot + kTickControlCount;
  static constexpr std::size_t kProgressSlot = kEnabledSlot + 1;
  static constexpr std::size_t kSlotCount = kProgressSlot + 1;

  static std::size_t SlotOf(const StateChange& change);
  void OnChange(const StateChange& change);
  void ShowJobEnd(const std::vector<SaveFailure>& failures);
  void Show(std::size_t slot);
  void ShowText(TextControl control);
  void ShowButtonEnabled(bool enabled);
  void WireUserEdits();
  void TakeUserText(TextControl control, const Text& text);

  WindowState& state_;
  BoundWidgets widgets_;
  std::array<std::atomic<bool>, kSlotCount> pending_{};
  // Window thread only: the GBK text each text control shows, and a guard against reading
  // back what this binding writes into a widget.
  std::array<Text, kTextControlCount> shown_{};
  bool applying_ = false;
  bool refocusDownload_ = false;  // the button had the focus when the job disabled it
};

}  // namespace kelvrane::shell
