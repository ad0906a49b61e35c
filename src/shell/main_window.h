// The main window: the form made from the form table (main_form.h), the pop-up menu, the tray
// handler and the window's own small handlers (address box, folder buttons, panel tools, links).
#pragma once

#include <QPoint>
#include <QWidget>
#include <functional>
#include <memory>

#include "base/clock.h"
#include "version.h"
// The window state names its controls in Chinese, which moc cannot parse.
#ifndef Q_MOC_RUN
#include "jobs/job_settings.h"
#include "jobs/launcher.h"
#include "jobs/window_state.h"
#include "shell/shell_settings.h"
#include "shell/state_binding.h"
#endif

class QLineEdit;
class QMenu;
class QPlainTextEdit;

namespace kelvrane {
class WebClient;
}

namespace kelvrane::shell {

class BatchWindow;
class Canvas;

// "《Kelvrane》 淘宝、天猫、1688阿里图片批量下载器 （包含CSS图片分析并下载）店铺宝贝复制 V" and
// the program version.
QString MainWindowTitle();

// The form's outer size, frame and title bar included, and its client area: the outer size
// less a fixed frame of 3 pixels on each side and a 26-pixel title bar.
inline constexpr int kOuterWidth = 1068;
inline constexpr int kOuterHeight = 706;
inline constexpr int kClientWidth = kOuterWidth - 2 * 3;
inline constexpr int kClientHeight = kOuterHeight - 2 * 3 - 26;

// The height the description box keeps at least when the form is fitted to a small screen.
inline constexpr int kLeastDescriptionHeight = 120;

// Tray event codes: left button released, left double click, context menu.
enum TrayCode { kTrayClick = 1, kTrayDoubleClick = 2, kTrayMenu = 3 };

class MainWindow : public QWidget {
  Q_OBJECT
 public:
  struct Options {
    ShellSettings settings = DefaultShellSettings();
    JobSettings jobSettings = DefaultJobSettings();
    // The survey posts through it; it should carry settings.makerServerLimits. When null, the
    // survey makes its own with those limits.
    WebClient* webClient = nullptr;
    // Shows the survey modally; the default shows the survey window.
    std::function<void()> showSurvey;
    // Starts a job routine; the default starts a worker thread.
    std::function<bool(std::function<void()>)> startWorker;
    // Ends the program ("关闭程序", the close box); the default quits the event loop.
    std::function<void()> endProgram;
    // The clock of the support-contact hour rule.
    std::function<Moment()> now;
    // Asks for the cookies file to import ("导入Cookie文件…"): its path, or empty when the user
    // chose none; the default shows a file dialog.
    std::function<Text()> pickCookiesFile;
    // Asks where the batch window saves the failed addresses: a GBK path, or empty; the
    // default shows a file dialog.
    std::function<Text()> pickFailedListFile;
  };

  MainWindow(WindowState& state, Options options);
  ~MainWindow() override;

  WindowState& state() { return state_; }
  const ShellSettings& settings() const { return options_.settings; }
  QMenu* popupMenu() const { return menu_; }
  // The batch window, once "批量下载…" opened it; null before.
  BatchWindow* batchWindow() const { return batch_; }

  // Places the window in the centre of its screen's available area, by FitInto.
  void Centre();
  // Places the window in the centre of `area` (a screen's available area). When the area is
  // less high than the form, the description box, the form's one elastic part, gives up the
  // height that is missing (down to kLeastDescriptionHeight), and the window lies inside the
  // area, its title bar never above the area's top.
  void FitInto(const QRect& area);
  // Shows the window, restores it when minimised, raises and activates it.
  void BringForward();

  // Handlers.
  void OnTray(int code);
  void OpenPopupAt(QPoint globalPos);
  void OnAddressFocusIn();
  void OnAddressFocusOut();
  void OnAddressDoubleClick();
  // Text dropped onto the address box at a character position.
  void OnAddressDrop(const QString& dropped, int position);
  void OnBrowse();
  void OnOpenFolder();
  void OnDownload();
  void OnSelectAll();
  void OnCopy();
  void OnPreview();
  void OnFeedback();
  void OnServicePicture();
  void OnCloseProgram();
  // "导入Cookie文件…": imports the chosen cookies file and remembers it for the next start.
  void OnImportCookies();
  // "停用Cookie文件": forgets the remembered cookies file and empties the cookie store, so
  // that no download sends a cookie any more.
  void OnStopCookies();
  // "批量下载…": opens the batch window.
  void OnBatch();
  // When `text` (GBK) holds several addresses, asks whether to run them as a batch and, on yes,
  // hands them to the batch window and empties the address box. True when it did.
  bool OfferBatch(const Text& text);

 signals:
  // "批量 x/y" while a batch runs, empty once it has ended.
  void batchProgressChanged(const QString& progress);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The form: the controls of the form table, their looks, their binding to the window state
  // and their handlers.
  void BuildForm();
  void CreateControls();
  void StyleControls();
  void BindState();
  void WireHandlers();
  void BuildMenu();
  // Imports the cookies file remembered by an earlier import; a failure is told in the log at
  // the first start it happens at.
  void ImportRememberedCookies();
  template <class T>
  T* Control(const char* name) const;
  void Open(const std::string& utf8Address);
  void OpenQqChat(const std::string& contact);
  // While a batch runs, the controls it reads stay as it started (disabled, with a tooltip that
  // says why) and the title shows how far it is.
  void OnBatchChanged();

  WindowState& state_;
  Options options_;
  QLineEdit* address_ = nullptr;
  QPlainTextEdit* html_ = nullptr;
  QMenu* menu_ = nullptr;
  StateBinding* binding_ = nullptr;
  BatchWindow* batch_ = nullptr;
  std::unique_ptr<DownloadLauncher> launcher_;
  bool batchShown_ = false;  // the controls show a batch that runs
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace kelvrane::shell
