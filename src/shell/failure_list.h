// What a job could not save, and what to do about it: a small window of its own that opens
// beside the main window (clear of its download button and counter) when a job ends with
// failures, without taking the focus; the batch window opens it for one item. The log box stays
// as it is.
#pragma once

#include <QDialog>
#include <vector>

// The window state names its controls in Chinese, which moc cannot parse.
#ifndef Q_MOC_RUN
#include "jobs/window_state.h"
#endif

class QLabel;
class QPlainTextEdit;

namespace kelvrane::shell {

class FailureList : public QDialog {
 public:
  explicit FailureList(QWidget* parent);

  // Shows the failures of a job that ended, one note per failed address (files named below
  // `saveFolder`, GBK) and the advice after them; hides the list when the job saved everything.
  void ShowJobEnd(const std::vector<SaveFailure>& failures, const Text& saveFolder);
  // Shows `failures` under `heading`, whatever they are.
  void ShowFailures(const QString& heading, const std::vector<SaveFailure>& failures,
                    const Text& saveFolder);
  // Moves the list beside `window`: to its right where the screen has room, else below it,
  // else to its left.
  void PlaceBeside(const QWidget& window);

  QString heading() const;
  QString notes() const;

 private:
  QLabel* heading_ = nullptr;
  QPlainTextEdit* notes_ = nullptr;
};

}  // namespace kelvrane::shell
