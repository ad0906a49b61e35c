/*
 * Connects the form's widgets, the shared WindowState and the program's actions. The constructor
 * fills in missing option hooks, builds the form and the menu, loads remembered cookies and then
 * makes the launcher. Handlers read and write the text boxes mostly through state_, which
 * StateBinding ties to the widgets, and a download starts through launcher_. An address text
 * passes OfferBatch first, which can move several addresses to the batch window; while a batch
 * runs, OnBatchChanged locks the inputs and OnDownload refuses. The window keeps a reference to
 * the state, so the state must outlive it.
 */
#include "shell/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QDropEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/files.h"
#include "base/platform.h"
#include "base/text.h"
#include "jobs/address_box.h"
#include "jobs/cookies_file.h"
#include "shell/artwork.h"
#include "shell/batch_window.h"
#include "shell/failure_list.h"
#include "shell/gbk_paths.h"
#include "shell/help.h"
#include "shell/main_form.h"
#include "shell/panel_tools.h"
#include "shell/program_font.h"
#include "shell/qt_text.h"
#include "shell/survey.h"
#include "shell/widgets.h"
#include "shell/window_fit.h"
#include "web/web_client.h"

namespace kelvrane::shell {

// The version is passed with its length, so it need not end in a null character. OnBatchChanged
// uses this title as the base to which it adds the progress.
QString MainWindowTitle() {
  return QStringLiteral(
             "《Kelvrane》 淘宝、天猫、1688阿里图片批量下载器 "
             "（包含CSS图片分析并下载）店铺宝贝复制 V") +
         QString::fromLatin1(kProgramVersion.data(), static_cast<int>(kProgramVersion.size()));
}

namespace {

// Whether `widget`, or the control it is part of below `window`, is an edit box, which opens
// a menu of its own on a right click.
bool HasMenuOfItsOwn(QWidget* widget, const QWidget* window) {
  // childAt gives the innermost widget, which for a QPlainTextEdit is its viewport, so the parents
  // must be searched too. A press on the bare background gives null and ends in false.
  for (; widget && widget != window; widget = widget->parentWidget()) {
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget)) {
      return true;
    }
  }
  return false;
}

// The answer of a question box (ShowMessage style 4, yes and no) for yes.
constexpr int kYesNoQuestion = 4 | 0x20;
constexpr int kYes = 5;

// Labels draw with WindowText and edit boxes with Text, so setting both lets one helper serve
// either. Without a colour group the change covers the disabled state as well.
void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette p = widget->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::Text, colour);
  widget->setPalette(p);
}

void SetBaseColour(QWidget* widget, const QColor& colour) {
  QPalette p = widget->palette();
  // The disabled group is left out, so a disabled box keeps the style's own background.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Base, colour);
  }
  widget->setPalette(p);
}

const QColor kGrey(128, 128, 128);
const QColor kPurple(128, 0, 128);
const QColor kLogBackground(236, 236, 236);

}  // namespace

MainWindow::MainWindow(WindowState& state, Options options)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      state_(state),
      options_(std::move(options)) {
  setObjectName(QStringLiteral("主窗口"));
  setWindowTitle(MainWindowTitle());
  setWindowIcon(ProgramIcon());
  setFixedSize(kClientWidth, kClientHeight);
  // Hooks that the caller supplied are kept; only empty ones get the program's normal behaviour.
  // They must be filled before launcher_ is made below, since it is given showSurvey.
  if (!options_.now) {
    options_.now = [] { return Now(); };
  }
  if (!options_.endProgram) {
    options_.endProgram = [] { QCoreApplication::quit(); };
  }
  if (!options_.showSurvey) {
    options_.showSurvey = [this] {
      // ownClient is declared outside the if so that a client made here lives until exec()
      // returns; the dialog works with a reference to it. A client supplied in the options is used
      // instead and is not owned here.
      std::unique_ptr<WebClient> ownClient;
      WebClient* client = options_.webClient;
      if (!client) {
        ownClient = std::make_unique<WebClient>(options_.settings.makerServerLimits);
        client = ownClient.get();
      }
      SurveyDialog survey(options_.settings, *client);
      survey.exec();
    };
  }
  if (!options_.pickCookiesFile) {
    options_.pickCookiesFile = [this] {
      return PickedPath(QFileDialog::getOpenFileName(
                            this, QStringLiteral("导入Cookie文件"), QString(),
                            QStringLiteral("浏览器导出的cookies.txt (*.txt);;所有文件 (*)")),
                        FileRefusal);
    };
  }
  // The form comes first because ImportRememberedCookies may write to the log box, which BindState
  // ties to the state.
  BuildForm();
  BuildMenu();
  ImportRememberedCookies();
  launcher_ = std::make_unique<DownloadLauncher>(state_, options_.jobSettings, options_.showSurvey,
                                                 options_.startWorker);
}

MainWindow::~MainWindow() = default;

// CreateControls has to run first, since the other steps look the widgets up or use address_ and
// html_, which it sets.
void MainWindow::BuildForm() {
  CreateControls();
  StyleControls();
  BindState();
  WireHandlers();
}

template <class T>
T* MainWindow::Control(const char* name) const {
  // Only direct children are searched, so a widget of the same name inside the failure list or the
  // batch window, both children of this window, is not picked up. The name and the type must match
  // the form table; the assertion checks this in debug builds only.
  T* control = findChild<T*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
  Q_ASSERT(control);
  return control;
}

void MainWindow::CreateControls() {
  CreateFormControls(options_.settings, this);
  address_ = Control<QLineEdit>("编辑框4");
  html_ = Control<QPlainTextEdit>("编辑框5");
}

void MainWindow::StyleControls() {
  // The save folder only changes through the browse button.
  Control<QLineEdit>("编辑框2")->setEnabled(false);
  // The two lists are not on the Tab path and have a grey background.
  for (const char* name : {"编辑框1", "编辑框3"}) {
    auto* list = Control<QPlainTextEdit>(name);
    // They were linked into the Tab chain when they were created; ClickFocus makes Tab pass over
    // them while a click still reaches their text.
    list->setFocusPolicy(Qt::ClickFocus);
    SetBaseColour(list, kLogBackground);
  }
  // The description: white, a 16-pixel Chinese font, its selection visible without the focus.
  SetBaseColour(html_, Qt::white);
  QFont htmlFont = html_->font();
  if (const QString family = ProgramFontFamily(); !family.isEmpty()) {
    htmlFont.setFamily(family);
  }
  // A size in pixels does not follow the screen's logical DPI, which suits a form laid out in
  // fixed pixels.
  htmlFont.setPixelSize(16);
  html_->setFont(htmlFont);
  // The palette is read again here, after SetBaseColour, so that writing it back keeps the white
  // background.
  QPalette p = html_->palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight,
             p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             p.color(QPalette::Active, QPalette::HighlightedText));
  html_->setPalette(p);

  auto* download = Control<QPushButton>("按钮2");
  // In a plain QWidget this does not make Enter press the button, as it would in a QDialog;
  // keyPressEvent does that.
  download->setDefault(true);
  // The address box keeps its hint at start: the focus starts on the download button.
  download->setFocus(Qt::OtherFocusReason);

  SetTextColour(Control<QWidget>("透明标签8"), kGrey);
  SetTextColour(Control<QWidget>("透明标签7"), kGrey);
  auto* counter = Control<TransparentLabel>("透明标签4");
  SetTextColour(counter, kPurple);
  counter->setWordWrap(true);
  counter->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  auto* group = Control<QWidget>("透明标签9");
  SetTextColour(group, kGrey);
  QFont groupFont = group->font();
  groupFont.setPointSize(9);
  groupFont.setBold(true);
  group->setFont(groupFont);
}

void MainWindow::BindState() {
  BoundWidgets bound;
  bound.address = address_;
  bound.saveFolder = Control<QLineEdit>("编辑框2");
  bound.styles = Control<QPlainTextEdit>("编辑框1");
  bound.log = Control<QPlainTextEdit>("编辑框3");
  bound.html = html_;
  bound.counter = Control<TransparentLabel>("透明标签4");
  bound.download = Control<QPushButton>("按钮2");
  // The names count from 1: index 0 takes 选择框1 and index 3 takes 选择框4. The form table has four
  // check boxes, so kTickControlCount cannot go beyond 4 without new rows.
  for (std::size_t i = 0; i < kTickControlCount; ++i) {
    bound.options[i] = Control<QCheckBox>(("选择框" + std::to_string(i + 1)).c_str());
  }
  bound.progress = Control<QProgressBar>("进度条1");
  // This window as parent owns the list and is also the window that ShowJobEnd places it beside.
  bound.failures = new FailureList(this);

  // The state starts with what the form shows: the address hint and the maker's label.
  state_.SetText(TextControl::编辑框4, AddressPlaceholder());
  state_.SetText(TextControl::透明标签4, GbkFromQString(bound.counter->text()));
  binding_ = new StateBinding(state_, bound, this);
}

void MainWindow::WireHandlers() {
  // The address box's focus, double click and drops have rules of their own.
  address_->installEventFilter(this);

  const std::pair<const char*, void (MainWindow::*)()> buttons[] = {
      {"按钮1", &MainWindow::OnBrowse},   {"按钮5", &MainWindow::OnOpenFolder},
      {"按钮2", &MainWindow::OnDownload}, {"按钮3", &MainWindow::OnSelectAll},
      {"按钮4", &MainWindow::OnCopy},     {"按钮7", &MainWindow::OnPreview},
      {"按钮6", &MainWindow::OnFeedback},
  };
  // Another plain button needs only a row in the table above and a handler without arguments.
  for (const auto& [name, handler] : buttons) {
    connect(Control<QPushButton>(name), &QPushButton::clicked, this, handler);
  }

  // The handlers run on the press, not on a completed click, and are given the button and the
  // point. OpenPopupAt takes that point as a screen position.
  auto onLabel = [this](const char* name, auto handler) {
    connect(Control<TransparentLabel>(name), &TransparentLabel::pressed, this, handler);
  };
  onLabel("透明标签8", [](Qt::MouseButton button, QPoint) {
    if (button == Qt::LeftButton) {
      OpenHelp();
    }
  });
  onLabel("透明标签4", [this](Qt::MouseButton button, QPoint) {
    if (button == Qt::LeftButton) {
      Open(options_.settings.storeFavoritesAddress);
    }
  });
  onLabel("透明标签9", [this](Qt::MouseButton button, QPoint at) {
    if (button == Qt::LeftButton) {
      OpenPopupAt(at);
    }
  });
  connect(Control<Canvas>("画板1"), &Canvas::pressed, this,
          [this](Qt::MouseButton button, QPoint at) {
            if (button == Qt::LeftButton) {
              OnServicePicture();
            }
            if (button == Qt::RightButton) {
              OpenPopupAt(at);
            }
          });
}

// One menu serves the tray icon, the right click on the background, the picture and the group
// label. Captions taken from the settings are fixed here, while the addresses are read when an
// entry is chosen. The actions capture this and not s, which is a local reference that ends with
// this method.
void MainWindow::BuildMenu() {
  const ShellSettings& s = options_.settings;
  menu_ = new QMenu(QStringLiteral("右键菜单"), this);
  menu_->setObjectName(QStringLiteral("右键菜单"));
  auto item = [this](const QString& caption, std::function<void()> action) {
    connect(menu_->addAction(caption), &QAction::triggered, this, std::move(action));
  };
  item(QStringLiteral("打开作者淘宝店"), [this] { Open(options_.settings.storeAddress); });
  item(QStringLiteral("收藏作者淘宝店"), [this] { Open(options_.settings.storeFavoritesAddress); });
  menu_->addSeparator();
  item(QStringLiteral("打开官方网站"), [this] { Open(options_.settings.makerWebsite); });
  item(QStringLiteral("下载新版本"), [this] { Open(options_.settings.sharePage); });
  item(QStringFromUtf8(s.sponsorCaption), [this] { Open(options_.settings.sponsorPage); });
  menu_->addSeparator();
  item(QStringLiteral("批量下载…"), [this] { OnBatch(); });
  item(QStringLiteral("使用帮助"), [] { OpenHelp(); });
  item(QStringLiteral("导入Cookie文件…"), [this] { OnImportCookies(); });
  item(QStringLiteral("停用Cookie文件"), [this] { OnStopCookies(); });
  item(QStringLiteral("关闭程序"), [this] { OnCloseProgram(); });
}

void MainWindow::ImportRememberedCookies() {
  const std::optional<RememberedImport> imported =
      ImportRememberedCookiesFile(options_.jobSettings);
  // This runs in the constructor, so the result goes to the log box and no message box holds up
  // the start.
  if (imported && imported->tell) {
    state_.AppendToBox(TextControl::编辑框3,
                       TextJoin({CookiesImportMessage(imported->import, imported->path), "\r\n"}));
  }
}

void MainWindow::OnImportCookies() {
  const Text path = options_.pickCookiesFile();
  if (path.empty()) {
    return;
  }
  const CookiesImport imported = ImportCookiesFile(path, options_.jobSettings);
  Text message = CookiesImportMessage(imported, path);
  // The path is remembered only after a successful load, so a file that could not be loaded is not
  // recorded for the next start. Failing to remember it does not undo the import; the message just
  // gets a note.
  if (imported.outcome == CookiesOutcome::Loaded && !RememberCookiesFile(path)) {
    message += Gbk("（未能记住该文件，下次启动时需要重新导入）");
  }
  ShowMessage(message);
}

void MainWindow::OnStopCookies() {
  // The path is read before StopUsingCookies drops the record, because the message below names the
  // file.
  const Text path = RememberedCookiesFile();
  const bool forgotten = StopUsingCookies();
  if (path.empty()) {
    ShowMessage(Gbk("没有在用的Cookie文件。"));
    return;
  }
  Text message = TextJoin({Gbk("已停用Cookie文件，下载时不再发送其中的Cookie："), path});
  if (!forgotten) {
    message += Gbk("（未能改写记录，下次启动时仍会导入该文件）");
  }
  ShowMessage(message);
}

void MainWindow::OnBatch() {
  // The batch window is made on first use and then kept, so batch_ is null until someone opens it,
  // and code outside this path has to check for that.
  if (!batch_) {
    batch_ = new BatchWindow(state_, *launcher_, options_.pickFailedListFile, this);
    connect(batch_, &BatchWindow::batchChanged, this, &MainWindow::OnBatchChanged);
  }
  batch_->show();
  batch_->raise();
  batch_->activateWindow();
}

// Runs on the batch window's signal, which is connected only once batch_ exists, so batch_ needs
// no check. The title and the progress signal are renewed on each call; the controls change only
// when a job starts or stops being in flight.
void MainWindow::OnBatchChanged() {
  const BatchRun& run = batch_->run();
  const bool running = run.JobInFlight();
  QString progress;
  if (running) {
    const std::size_t total = run.queue().items().size();
    progress =
        QStringLiteral("批量 %1/%2").arg(std::min(run.queue().Finished() + 1, total)).arg(total);
  }
  setWindowTitle(running ? MainWindowTitle() + QStringLiteral("　") + progress : MainWindowTitle());
  emit batchProgressChanged(progress);
  // Without this check the controls would be set again at each step of the batch, although nothing
  // about them changed.
  if (running == batchShown_) {
    return;
  }
  batchShown_ = running;
  // The download button is not in this list; OnDownload itself turns a press away during a batch.
  const char* controls[] = {"编辑框4", "按钮1", "选择框1", "选择框2", "选择框3", "选择框4"};
  for (const char* name : controls) {
    auto* control = Control<QWidget>(name);
    control->setEnabled(!running);
    control->setToolTip(running ? QStringLiteral("批量下载进行中") : QString());
  }
  // The save folder box is never typed into; its tooltip is its path, but for the batch.
  auto* folder = Control<QLineEdit>("编辑框2");
  folder->setToolTip(running ? QStringLiteral("批量下载进行中")
                             : QStringFromGbk(state_.GetText(TextControl::编辑框2)));
}

void MainWindow::Open(const std::string& utf8Address) {
  // The settings hold UTF-8 while ShellOpen takes GBK text.
  ShellOpen(Utf8ToGbk(utf8Address));
}

void MainWindow::Centre() {
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) {
    return;
  }
  FitInto(screen->availableGeometry());
}

// Fits the fixed-size form into a screen area by shortening the description box and then centring
// the window. The box is at the bottom of the form, so no other control has to move. It can be
// called again for another screen, and the height comes back when there is room.
void MainWindow::FitInto(const QRect& area) {
  // The description box's height in the whole form, whatever an earlier fit took from it.
  const int wholeDescription = html_->height() + kClientHeight - height();
  // If the outer height is 60 pixels more than the area, the box goes from 280 to 220. At the next
  // call 220 plus the 60 missing from the window gives 280 again. The second limit stops at
  // kLeastDescriptionHeight, so on a very low screen the window may still be taller than the area.
  const int shrink = std::min(std::max(0, kOuterHeight - area.height()),
                              std::max(0, wholeDescription - kLeastDescriptionHeight));
  html_->resize(html_->width(), wholeDescription - shrink);
  // The size is fixed, so both limits must be set anew; a plain resize would be held at the old
  // height.
  setFixedSize(kClientWidth, kClientHeight - shrink);
  const QPoint centre = area.center();
  const int outerHeight = kOuterHeight - shrink;
  const QRect frame(centre.x() - kOuterWidth / 2, centre.y() - outerHeight / 2, kOuterWidth,
                    outerHeight);
  // For a top-level window move() places the frame's corner, so the rectangle is calculated with
  // the outer size, title bar included.
  move(KeptInside(frame, area).topLeft());
}

void MainWindow::BringForward() {
  // show() alone would leave a minimised window minimised.
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  raise();
  activateWindow();
}

void MainWindow::OnTray(int code) {
  switch (code) {
    // isVisible() remains true for a minimised window, which is why isMinimized() is tested too.
    case kTrayDoubleClick:
      // Hides the window only while it is on screen; a hidden or minimised one comes back.
      if (isVisible() && !isMinimized()) {
        hide();
      } else {
        BringForward();
      }
      break;
    case kTrayMenu: {
      if (isVisible()) {
        raise();
        activateWindow();
      }
      // The menu's right edge 5 pixels left of the pointer, its top 5 pixels above it.
      const QPoint pointer = QCursor::pos();
      // sizeHint() is used because the menu may not have been laid out yet. With the pointer at
      // (1000, 700) and a menu 160 wide, its corner is at (835, 695).
      menu_->popup(QPoint(pointer.x() - 5 - menu_->sizeHint().width(), pointer.y() - 5));
      break;
    }
    default:
      break;
  }
}

void MainWindow::OpenPopupAt(QPoint globalPos) {
  // The small offset keeps the pointer off the first entry when the menu opens.
  menu_->popup(globalPos + QPoint(3, 3));
}

void MainWindow::OnAddressFocusIn() {
  // Only the exact hint is cleared, so an address already typed survives a return to the box.
  if (state_.GetText(TextControl::编辑框4) == AddressPlaceholder()) {
    state_.SetText(TextControl::编辑框4, "");
  }
}

void MainWindow::OnAddressFocusOut() {
  const Text current = state_.GetText(TextControl::编辑框4);
  // When the batch takes the addresses, OfferBatch has already emptied the box; going on would
  // write the old text back.
  if (OfferBatch(current)) {
    return;
  }
  const Text after = AddressAfterLeave(current, options_.jobSettings);
  if (after != current) {
    state_.SetText(TextControl::编辑框4, after);
  }
}

void MainWindow::OnAddressDoubleClick() {
  state_.SetText(TextControl::编辑框4, "");
}

void MainWindow::OnAddressDrop(const QString& dropped, int position) {
  // A link takes the place of what the box holds: the box holds one address. Other text goes
  // in as a paste: the hint goes first, the text lands where it was dropped. The result keeps
  // the address box's leave rule.
  const Text droppedText = GbkFromQString(dropped);
  if (OfferBatch(droppedText)) {
    return;
  }
  QString text = address_->text();
  // A link replaces the content, so the drop position, which was measured in the old text, must go
  // back to 0. The same holds when the hint is removed.
  const bool link = ReadEntry(droppedText, options_.jobSettings).kind != AddressKind::NotAnAddress;
  if (link || state_.GetText(TextControl::编辑框4) == AddressPlaceholder()) {
    text.clear();
    position = 0;
  }
  // The position is limited to the text: 9 in a box holding "abc" becomes 3, and the dropped text
  // goes at the end.
  text.insert(std::clamp(position, 0, static_cast<int>(text.size())), dropped);
  state_.SetText(TextControl::编辑框4,
                 AddressAfterLeave(GbkFromQString(text), options_.jobSettings));
}

void MainWindow::OnBrowse() {
  const Text picked = PickFolder(Gbk("选择要下载的位置"), state_.GetText(TextControl::编辑框2));
  // An empty answer leaves the present save folder as it is.
  if (!picked.empty()) {
    state_.SetText(TextControl::编辑框2, picked);
  }
}

void MainWindow::OnOpenFolder() {
  ShellOpen(state_.GetText(TextControl::编辑框2));
}

void MainWindow::OnDownload() {
  // The batch's items go through the same fields: a press of its own would run beside them.
  if (batch_ && (batch_->run().Active() || batch_->run().JobInFlight())) {
    ShowMessage(Gbk("正在批量下载，请等批量下载结束或停止后再下载。"));
    return;
  }
  // Enter presses the button without leaving the box: the offer comes here then.
  if (OfferBatch(state_.GetText(TextControl::编辑框4))) {
    return;
  }
  launcher_->Press();
}

// True means that the batch window took the addresses and the caller must stop. False leaves the
// text with the caller: there were fewer than two addresses, the user declined, or AddAddresses
// did not accept them. Two addresses, for example, lead to the question with the number 2 in it.
bool MainWindow::OfferBatch(const Text& text) {
  const TextList addresses = EntryAddresses(text, options_.jobSettings);
  if (addresses.size() < 2) {
    return false;
  }
  const Text question =
      TextJoin({Gbk("用批量下载打开这"), AsText(static_cast<std::int32_t>(addresses.size())),
                Gbk("个网址？")});
  if (ShowMessage(question, kYesNoQuestion) != kYes) {
    return false;
  }
  // OnBatch must come before AddAddresses, since it creates batch_ on first use.
  OnBatch();
  QStringList lines;
  for (const Text& address : addresses) {
    lines.append(QStringFromGbk(address));
  }
  if (!batch_->AddAddresses(lines.join(QLatin1Char('\n')))) {
    return false;
  }
  // The box held the list, not one address.
  state_.SetText(TextControl::编辑框4, {});
  return true;
}

void MainWindow::OnSelectAll() {
  html_->setFocus(Qt::OtherFocusReason);
  html_->selectAll();
}

void MainWindow::OnCopy() {
  // Copies only what is selected; with no selection the clipboard keeps its content.
  html_->copy();
}

void MainWindow::OnPreview() {
  // The file is written again at each preview and before it is opened, so the page shows the
  // present text of the description box.
  WriteWholeFile(PreviewPath(), AsPreviewFile(state_.GetText(TextControl::编辑框5)));
  ShellOpen(PreviewPath());
}

void MainWindow::OnFeedback() {
  OpenQqChat(options_.settings.contact1);
}

void MainWindow::OnServicePicture() {
  // The hour comes from the now hook, so a caller that supplies its own clock also decides which
  // contact is chosen.
  const int hour = DatePart(options_.now(), DatePartKind::Hour);
  OpenQqChat(ContactForHour(options_.settings, hour));
}

void MainWindow::OpenQqChat(const std::string& contact) {
  // Without a QQ client the desktop has nothing for "tencent://": the number is shown instead.
  if (!ShellOpen(Utf8ToGbk(QqChatLink(contact)))) {
    ShowMessage(Utf8ToGbk(QqFallbackMessage(contact)));
  }
}

void MainWindow::OnCloseProgram() {
  // Works as well while the window is hidden behind the tray icon.
  hide();
  options_.endProgram();
}

// Watches the address box only. Focus events get their rule first and then go on to the box, which
// still needs them for its cursor. A double click and a text drop end here with true, so the box
// neither selects a word nor inserts the dropped text a second time.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == address_) {
    switch (event->type()) {
      case QEvent::FocusIn:
        OnAddressFocusIn();
        break;
      case QEvent::FocusOut:
        OnAddressFocusOut();
        break;
      case QEvent::MouseButtonDblClick:
        OnAddressDoubleClick();
        return true;
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // A drop without text is left to the box's own handling.
        if (!drop->mimeData()->hasText()) {
          break;
        }
        OnAddressDrop(drop->mimeData()->text().trimmed(),
                      address_->cursorPositionAt(drop->position().toPoint()));
        // Reporting a copy keeps the source program from removing its text, as it might after a
        // move.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        return true;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // An edit box opens its own menu for the press, which comes on here untaken: one menu at
    // a time.
    if (!HasMenuOfItsOwn(childAt(event->position().toPoint()), this)) {
      OpenPopupAt(event->globalPosition().toPoint());
    }
    return;
  }
  if (event->button() == Qt::LeftButton) {
    // Dragging the background moves the window, as dragging the title bar does.
    if (windowHandle() && windowHandle()->startSystemMove()) {
      return;
    }
    dragging_ = true;
    // The offset is from the frame's corner to the pointer. With the frame at (400, 280) and the
    // press at (500, 300) it is (100, 20), so a pointer at (510, 305) puts the frame at (410,
    // 285).
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  }
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
  // The button is checked as well, so that a release which never reached this window does not
  // leave it following the pointer.
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - dragOffset_);
  }
}

void MainWindow::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
}

// A key arrives here only when the control with the focus did not take it. A QLineEdit passes
// Enter on after handling it, so Enter in the address box also starts the download, without the
// focus leaving the box.
void MainWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter anywhere in the window presses the default button; the focus stays.
      if (auto* download = findChild<QPushButton*>(QStringLiteral("按钮2"));
          download && download->isEnabled()) {
        download->click();
      }
      return;
    case Qt::Key_Escape:
      return;  // Esc does not close the window
    default:
      QWidget::keyPressEvent(event);
  }
}

// Closing the window ends the program, unlike the tray's double click, which only hides it.
void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  options_.endProgram();
}

}  // namespace kelvrane::shell
