// The batch window (批量下载…): a list of addresses pasted or dropped in, one a line, run one
// item after another through the main window's launcher, with a table of the items, a
// progress bar over the batch and the save folder and options the batch runs with. The batch
// itself is jobs/batch_run.h; this window shows it and takes the seller's presses.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "base/types.h"
// The window state names its controls in Chinese, which moc cannot parse.
#ifndef Q_MOC_RUN
#include "jobs/batch_run.h"
#include "jobs/launcher.h"
#include "jobs/window_state.h"
#endif

class QLabel;
class QModelIndex;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTimer;

namespace kelvrane::shell {

class FailureList;

class BatchWindow : public QWidget {
  Q_OBJECT
 public:
  // Asks where to save the failed addresses: a GBK path, or empty when the user chose none.
  // Empty: a file dialog.
  using PickFile = std::function<Text()>;

  // What closing the window while a batch runs comes to.
  enum class CloseChoice { Stop, RunOn };

  // The list box starts with the list remembered from the last batch.
  BatchWindow(WindowState& state, DownloadLauncher& launcher, PickFile pickFailedListFile,
              QWidget* parent = nullptr);
  ~BatchWindow() override;

  // The buttons.
  void OnStart();
  void OnStop();
  void OnRetryFailed();
  void OnSaveFailed();
  // 查看原因 and a double click on a row: the failure list of the chosen item.
  void OnShowReasons();
  void ShowReasons(int row);
  // Adds the dropped links, or the lines of dropped ".txt" files, at the end of the list;
  // nothing while a batch runs.
  void AddDropped(const QMimeData& data);
  // Adds `lines` of addresses at the end of the list, as the main window hands them over; false
  // (nothing added) while a batch runs.
  bool AddAddresses(const QString& lines);

  const BatchRun& run() const { return *run_; }
  // Asks what closing the window while a batch runs should do; the default asks the seller
  // with 停止 and 在后台继续.
  void SetCloseQuestion(std::function<CloseChoice()> question) {
    closeQuestion_ = std::move(question);
  }
  // The failure list of one item, once 查看原因 opened it; null before.
  FailureList* reasonsList() const { return reasons_; }

 signals:
  // The batch moved on: it started, an item started or ended, it ended.
  void batchChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Refresh();
  void ShowItems();
  void AddLines(const QString& lines);
  void Tell(const QString& note);
  void ShowSettingsLine();

  WindowState& state_;
  PickFile pickFailedListFile_;
  QPlainTextEdit* list_ = nullptr;
  QPushButton* start_ = nullptr;
  QPushButton* stop_ = nullptr;
  QPushButton* retry_ = nullptr;
  QPushButton* saveFailed_ = nullptr;
  QPushButton* showReasons_ = nullptr;
  FailureList* reasons_ = nullptr;
  QTableWidget* table_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* settingsLine_ = nullptr;
  QLabel* note_ = nullptr;
  QString listNote_;  // the lines of the list that are no address
  std::function<CloseChoice()> closeQuestion_;
  QTimer* remember_ = nullptr;  // keeps the list a moment after the last edit
  std::unique_ptr<BatchRun> run_;
  // Cleared when the window goes: what the window state's listener posts checks it first.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace kelvrane::shell
