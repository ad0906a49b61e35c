/*
 * Holds the control values behind one lock and turns each write into a StateChange for the
 * listeners. A setter fills the change and hands it to Change with a small mutation; Change
 * applies the mutation, then notifies. Getters take only the state lock and return copies. Failure
 * and job-end reports take the same path with an empty mutation, so they reach listeners in order
 * with the writes around them.
 */
#include "jobs/window_state.h"

#include <utility>

#include "base/codepage.h"

namespace kelvrane {

namespace {
// The enumerator's position is the array slot, so a new control also needs its count constant
// raised, or the index runs past the array.
std::size_t Index(TextControl c) {
  return static_cast<std::size_t>(c);
}
std::size_t Index(TickControl c) {
  return static_cast<std::size_t>(c);
}
}  // namespace

Text IdleCaption() {
  return Gbk("立即下载");
}
Text BusyCaption() {
  return Gbk("正在下载中……");
}

WindowState::WindowState() {
  ticks_.fill(true);  // all options are ticked at start
  texts_[Index(TextControl::按钮2)] = IdleCaption();
}

template <class Mutate>
void WindowState::Change(const StateChange& change, Mutate mutate) {
  // The notify lock is taken first so that listeners see changes in the order they happened.
  std::lock_guard order(notifyMutex_);
  {
    // This lock ends with the block, before the listeners run, so a listener may call the getters.
    // A write from a listener would lock notifyMutex_ a second time on the same thread, which
    // std::mutex does not allow.
    std::lock_guard lock(mutex_);
    mutate();
  }
  for (const auto& listener : listeners_) {
    listener(change);
  }
}

Text WindowState::GetText(TextControl control) const {
  std::lock_guard lock(mutex_);
  return texts_[Index(control)];
}

void WindowState::SetText(TextControl control, std::string_view text) {
  StateChange change;
  change.what = Changed::Text;
  change.text = control;
  change.value = Text(text);
  Change(change, [&] { texts_[Index(control)] = change.value; });
}

void WindowState::AppendToBox(TextControl control, std::string_view text) {
  StateChange change;
  change.what = Changed::Text;
  change.text = control;
  change.isAppend = true;
  // Only the added piece travels and `value` stays empty, so a listener has to look at isAppend
  // before it reads `value`.
  change.appended = Text(text);
  Change(change, [&] { texts_[Index(control)].append(text); });
}

bool WindowState::IsTicked(TickControl control) const {
  std::lock_guard lock(mutex_);
  return ticks_[Index(control)];
}

void WindowState::SetTicked(TickControl control, bool ticked) {
  StateChange change;
  change.what = Changed::Tick;
  change.tick = control;
  change.flag = ticked;
  Change(change, [&] { ticks_[Index(control)] = ticked; });
}

bool WindowState::ButtonEnabled() const {
  std::lock_guard lock(mutex_);
  return buttonEnabled_;
}

void WindowState::SetButtonEnabled(bool enabled) {
  StateChange change;
  change.what = Changed::ButtonEnabled;
  change.flag = enabled;
  Change(change, [&] { buttonEnabled_ = enabled; });
}

int WindowState::Progress() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

void WindowState::SetProgress(int value) {
  StateChange change;
  change.what = Changed::Progress;
  change.progress = value;
  Change(change, [&] { progress_ = value; });
}

void WindowState::ReportFailure(const SaveFailure& failure) {
  StateChange change;
  change.what = Changed::Failure;
  change.failure = failure;
  Change(change, [] {});
}

void WindowState::ReportJobEnd(std::vector<SaveFailure> failures, int filesWritten,
                               bool batchItem) {
  StateChange change;
  change.what = Changed::JobEnd;
  change.failures = std::move(failures);
  change.filesWritten = filesWritten;
  change.batchItem = batchItem;
  Change(change, [] {});
}

void WindowState::AddListener(Listener listener) {
  // The notify lock also guards the list, so it cannot grow while Change walks it.
  std::lock_guard order(notifyMutex_);
  listeners_.push_back(std::move(listener));
}

}  // namespace kelvrane
