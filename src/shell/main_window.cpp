/*
 * Builds the fixed-size main window from one table of controls and turns clicks, drops, keys and
 * tray events into actions. The constructor fills in the options left empty, then builds the form
 * and the menu, imports the remembered cookies and creates the download launcher, in that order.
 * Controls are looked up by the names in the table, so those names tie together styling, state
 * binding and handlers. The handlers read and write the boxes mostly through the shared
 * WindowState, which a StateBinding receives together with the widgets.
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
#include <QWindow>
#include <algorithm>
#include <optional>

#include "base/codepage.h"
#include "base/files.h"
#include "base/platform.h"
#include "base/text.h"
#include "jobs/address_box.h"
#include "jobs/cookies_file.h"
#include "shell/artwork.h"
#include "shell/help.h"
#include "shell/panel_tools.h"
#include "shell/survey.h"
#include "shell/widgets.h"
#include "web/web_client.h"

namespace kelvrane::shell {

// RunProgram also gives this title to SingleInstance, so a new wording or version changes the name
// used there as well.
QString MainWindowTitle() {
  return QStringLiteral(
             "《Kelvrane》 淘宝、天猫、1688阿里图片批量下载器 "
             "（包含CSS图片分析并下载）店铺宝贝复制 V") +
         QString::fromLatin1(kProgramVersion.data(), static_cast<int>(kProgramVersion.size()));
}

namespace {

// The settings hold UTF-8 while Text is GBK: this helper is for the former only, and a Text needs
// converting first.
QString U(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

// Selects the branch in CreateControl. A new kind needs a case there, otherwise the widget pointer
// stays null when it is named and placed.
enum class Kind {
  TransparentLabel,
  Label,
  LineEdit,
  MultiLineEdit,
  CheckBox,
  Button,
  Canvas,
  Hyperlink,
  ProgressBar
};

// The name becomes the widget's object name. The text is used by labels, check boxes, buttons and
// hyperlinks; edits, the canvas and the progress bar ignore it.
struct ControlSpec {
  const char* name;
  Kind kind;
  int x, y, w, h;
  QString text;
};

// The form, from top to bottom: every control with its place, size and initial text.
std::vector<ControlSpec> FormControls(const ShellSettings& s) {
  // The order also decides stacking, as later children lie above earlier ones: 透明标签5 spans x 8 to
  // 96 and 编辑框4 starts at 72, so the box, created second, covers the overlap.
  return {
      {"透明标签5", Kind::TransparentLabel, 8, 6, 88, 24, QStringLiteral("淘宝地址：")},
      {"编辑框4", Kind::LineEdit, 72, 6, 624, 24, {}},
      {"透明标签8", Kind::TransparentLabel, 704, 6, 344, 24,
       QStringLiteral("淘宝、天猫商品描述地址，或图片地址，或淘宝加密的图片地址。")},
      {"选择框1", Kind::CheckBox, 30, 38, 304, 24,
       QStringLiteral("同时下载淘宝地址中的图片，并智能下载宝贝主图。")},
      {"选择框2", Kind::CheckBox, 343, 38, 121, 24, QStringLiteral("智能分类保存")},
      {"选择框3", Kind::CheckBox, 468, 38, 116, 24, QStringLiteral("导出CSV数据包")},
      {"选择框4", Kind::CheckBox, 599, 38, 128, 24, QStringLiteral("自动删除超链接")},
      {"画板1", Kind::Canvas, 744, 40, 312, 312, {}},
      {"透明标签3", Kind::TransparentLabel, 8, 68, 88, 24, QStringLiteral("保存位置：")},
      {"编辑框2", Kind::LineEdit, 72, 72, 512, 24, {}},
      {"按钮1", Kind::Button, 592, 72, 56, 24, QStringLiteral("浏览")},
      {"按钮5", Kind::Button, 656, 72, 72, 24, QStringLiteral("打开文件夹")},
      {"编辑框1", Kind::MultiLineEdit, 72, 110, 656, 100, {}},
      {"透明标签1", Kind::TransparentLabel, 8, 144, 64, 24, QStringLiteral("CSS地址：")},
      {"透明标签7", Kind::TransparentLabel, 584, 218, 144, 24,
       U(s.makerWebsiteLabel) + QStringLiteral("（") + U(s.makerSiteName) + QStringLiteral("）")},
      {"编辑框3", Kind::MultiLineEdit, 72, 222, 488, 120, {}},
      {"按钮2", Kind::Button, 579, 248, 145, 40, QStringLiteral("立即下载")},
      {"透明标签6", Kind::TransparentLabel, 8, 270, 88, 24, QStringLiteral("图片文件：")},
      {"透明标签4", Kind::TransparentLabel, 565, 302, 168, 49,
       U(s.makerName) + QStringLiteral(" 出品\n客服QQ：") + U(s.contact1)},
      {"进度条1", Kind::ProgressBar, 16, 351, 704, 9, {}},
      {"标签1", Kind::Label, 13, 368, 96, 24, QStringLiteral("宝贝描述HTML：")},
      {"按钮3", Kind::Button, 108, 366, 50, 24, QStringLiteral("全选")},
      {"按钮4", Kind::Button, 170, 366, 50, 24, QStringLiteral("复制")},
      {"按钮7", Kind::Button, 232, 366, 50, 24, QStringLiteral("预览")},
      {"按钮6", Kind::Button, 328, 366, 72, 24, QStringLiteral("反馈建议")},
      {"透明标签9", Kind::TransparentLabel, 481, 368, 167, 16,
       QStringLiteral("官方指定QQ群：") + U(s.qqGroup)},
      {"超级链接框2", Kind::Hyperlink, 657, 364, 100, 24,
       QStringLiteral("客服QQ：") + U(s.contact1)},
      {"超级链接框3", Kind::Hyperlink, 769, 364, 100, 24,
       QStringLiteral("客服QQ：") + U(s.contact2)},
      {"超级链接框1", Kind::Hyperlink, 888, 368, 153, 16,
       QStringLiteral("收藏《") + U(s.partnerStoreName) + QStringLiteral("》")},
      {"编辑框5", Kind::MultiLineEdit, 8, 392, 1048, 280, {}},
  };
}

// A hyperlink's target, and what to say when the desktop cannot open it.
struct LinkSpec {
  QString target;
  // Empty for the store link, which has no contact number to show instead.
  QString fallbackMessage;
};

LinkSpec LinkOf(const std::string& name, const ShellSettings& s) {
  if (name == "超级链接框1")
    return {U(s.partnerFavoritesAddress), {}};
  // Every name other than 超级链接框2 that gets here takes the second contact, so a further hyperlink
  // in the table needs a branch of its own.
  const std::string& contact = name == "超级链接框2" ? s.contact1 : s.contact2;
  return {U(QqChatLink(contact)), U(QqFallbackMessage(contact))};
}

// Sets both roles because labels draw their text with WindowText and edit boxes with Text.
void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette p = widget->palette();
  p.setColor(QPalette::WindowText, colour);
  p.setColor(QPalette::Text, colour);
  widget->setPalette(p);
}

// The disabled group is left out, so a disabled widget keeps the style's own background.
void SetBaseColour(QWidget* widget, const QColor& colour) {
  QPalette p = widget->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive})
    p.setColor(group, QPalette::Base, colour);
  widget->setPalette(p);
}

const QColor kGrey(128, 128, 128);
const QColor kPurple(128, 0, 128);
const QColor kLogBackground(236, 236, 236);

// One control of the form table, with its kind's own settings, named and placed.
QWidget* CreateControl(const ControlSpec& spec, const ShellSettings& s, QWidget* parent) {
  QWidget* widget = nullptr;
  switch (spec.kind) {
    case Kind::TransparentLabel: {
      auto* label = new TransparentLabel(parent);
      label->setText(spec.text);
      widget = label;
      break;
    }
    case Kind::Label:
      widget = new QLabel(spec.text, parent);
      break;
    case Kind::LineEdit: {
      auto* edit = new QLineEdit(parent);
      edit->setFrame(true);
      widget = edit;
      break;
    }
    case Kind::MultiLineEdit: {
      auto* edit = new QPlainTextEdit(parent);
      edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      // Tab moves on to the next control instead of typing a tab character into the box.
      edit->setTabChangesFocus(true);
      widget = edit;
      break;
    }
    case Kind::CheckBox:
      widget = new QCheckBox(spec.text, parent);
      break;
    case Kind::Button:
      widget = new QPushButton(spec.text, parent);
      break;
    case Kind::Canvas: {
      auto* canvas = new Canvas(parent);
      canvas->setPicture(ServicePicture());
      widget = canvas;
      break;
    }
    case Kind::Hyperlink: {
      const LinkSpec link = LinkOf(spec.name, s);
      widget = new Hyperlink(spec.text, link.target, link.fallbackMessage, parent);
      break;
    }
    case Kind::ProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->setTextVisible(false);
      widget = bar;
      break;
    }
  }
  // These names are what Control() and the other lookups search for, so renaming an entry of the
  // table means changing those places too.
  widget->setObjectName(QString::fromUtf8(spec.name));
  widget->setGeometry(spec.x, spec.y, spec.w, spec.h);
  return widget;
}

}  // namespace

// The state is kept by reference and must outlive the window. With CustomizeWindowHint the title
// bar has just the parts listed, so there is no maximise button to go with the fixed size.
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
  // Each default is set only where the caller left the function empty, so a caller can bring its
  // own clock, ending, survey or file picker.
  if (!options_.now)
    options_.now = [] { return Now(); };
  if (!options_.endProgram)
    options_.endProgram = [] { QCoreApplication::quit(); };
  if (!options_.showSurvey) {
    // The web client is looked up when the survey opens, not now. Without a shared one a temporary
    // client is made; it is declared before the dialog and therefore destroyed after it, as the
    // dialog holds a reference to it.
    options_.showSurvey = [this] {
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
      const QString chosen =
          QFileDialog::getOpenFileName(this, QStringLiteral("导入Cookie文件"), QString(),
                                       QStringLiteral("Cookie文件 (*.txt);;所有文件 (*)"));
      // A cancelled dialog gives an empty Text, which OnImportCookies takes as nothing chosen.
      return chosen.isEmpty() ? Text() : Utf8ToGbk(chosen.toStdString());
    };
  }
  // The form comes first because importing the cookies may append a message to the log box, whose
  // text is bound to the state in BuildForm.
  BuildForm();
  BuildMenu();
  ImportRememberedCookies();
  // The launcher is given showSurvey, so it can only be created after the default for it has been
  // filled in above.
  launcher_ = std::make_unique<DownloadLauncher>(state_, options_.jobSettings, options_.showSurvey,
                                                 options_.startWorker);
}

// The launcher and the other members go first; the child controls and the menu are deleted
// afterwards by QWidget's own destructor.
MainWindow::~MainWindow() = default;

// The order is fixed: styling, binding and wiring all look up controls that CreateControls makes,
// and BindState reads the counter label's text.
void MainWindow::BuildForm() {
  CreateControls();
  StyleControls();
  BindState();
  WireHandlers();
}

// Finds a direct child by type and name; asking for QWidget matches a control of whatever kind.
// The assertion works in debug builds only, so in a release build a wrong name or type comes back
// as null.
template <class T>
T* MainWindow::Control(const char* name) const {
  T* control = findChild<T*>(QString::fromUtf8(name), Qt::FindDirectChildrenOnly);
  Q_ASSERT(control);
  return control;
}

void MainWindow::CreateControls() {
  // The Tab key visits the controls that take it in the table's order.
  QWidget* previous = nullptr;
  for (const ControlSpec& spec : FormControls(options_.settings)) {
    QWidget* widget = CreateControl(spec, options_.settings, this);
    // Judged by the policy each widget has at creation. The two lists still count here;
    // StyleControls later limits them to clicks, and Tab then passes over them.
    if (widget->focusPolicy() & Qt::TabFocus) {
      if (previous)
        setTabOrder(previous, widget);
      previous = widget;
    }
  }
  // Kept as members because later steps and several handlers use them; StyleControls already needs
  // html_.
  address_ = Control<QLineEdit>("编辑框4");
  html_ = Control<QPlainTextEdit>("编辑框5");
}

void MainWindow::StyleControls() {
  // The save folder only changes through the browse button.
  Control<QLineEdit>("编辑框2")->setEnabled(false);
  // The two lists are not on the Tab path and have a grey background.
  for (const char* name : {"编辑框1", "编辑框3"}) {
    auto* list = Control<QPlainTextEdit>(name);
    list->setFocusPolicy(Qt::ClickFocus);
    SetBaseColour(list, kLogBackground);
  }
  // The description: white, a 16-pixel Chinese font, its selection visible without the focus.
  SetBaseColour(html_, Qt::white);
  QFont htmlFont(QStringLiteral("WenQuanYi Micro Hei"));
  htmlFont.setPixelSize(16);
  html_->setFont(htmlFont);
  QPalette p = html_->palette();
  p.setColor(QPalette::Inactive, QPalette::Highlight,
             p.color(QPalette::Active, QPalette::Highlight));
  p.setColor(QPalette::Inactive, QPalette::HighlightedText,
             p.color(QPalette::Active, QPalette::HighlightedText));
  html_->setPalette(p);

  auto* download = Control<QPushButton>("按钮2");
  // In a plain QWidget this flag does not make Enter press the button, as it would in a dialog;
  // keyPressEvent does that.
  download->setDefault(true);
  // The address box keeps its hint at start: the focus starts on the download button.
  download->setFocus(Qt::OtherFocusReason);

  SetTextColour(Control<QWidget>("透明标签8"), kGrey);
  SetTextColour(Control<QWidget>("透明标签7"), kGrey);
  // Starts with the maker's name and contact, and is handed to the binding as the counter.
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
  // The names count from 1 while the index counts from 0: i = 0 finds 选择框1 and i = 3 finds 选择框4.
  // The form has these four, so kTickControlCount must not go beyond them.
  for (std::size_t i = 0; i < kTickControlCount; ++i)
    bound.options[i] = Control<QCheckBox>(("选择框" + std::to_string(i + 1)).c_str());
  bound.progress = Control<QProgressBar>("进度条1");

  // The state starts with what the form shows: the address hint and the maker's label.
  state_.SetText(TextControl::编辑框4, AddressPlaceholder());
  state_.SetText(TextControl::透明标签4, Utf8ToGbk(bound.counter->text().toStdString()));
  // Made last, once both texts are in the state, and owned by the window as its parent.
  binding_ = new StateBinding(state_, bound, this);
}

void MainWindow::WireHandlers() {
  // The address box's focus, double click and drops have rules of their own.
  address_->installEventFilter(this);

  // Adding a button takes an entry in the form table and one here. The handlers have no
  // parameters, so the checked flag of clicked() is dropped.
  const std::pair<const char*, void (MainWindow::*)()> buttons[] = {
      {"按钮1", &MainWindow::OnBrowse},   {"按钮5", &MainWindow::OnOpenFolder},
      {"按钮2", &MainWindow::OnDownload}, {"按钮3", &MainWindow::OnSelectAll},
      {"按钮4", &MainWindow::OnCopy},     {"按钮7", &MainWindow::OnPreview},
      {"按钮6", &MainWindow::OnFeedback},
  };
  for (const auto& [name, handler] : buttons)
    connect(Control<QPushButton>(name), &QPushButton::clicked, this, handler);

  // The window is the connection's context, so the handlers are disconnected when it is destroyed.
  auto onLabel = [this](const char* name, auto handler) {
    connect(Control<TransparentLabel>(name), &TransparentLabel::pressed, this, handler);
  };
  onLabel("透明标签8", [](Qt::MouseButton button, QPoint) {
    if (button == Qt::LeftButton)
      OpenHelp();
  });
  onLabel("透明标签4", [this](Qt::MouseButton button, QPoint) {
    if (button == Qt::LeftButton)
      Open(options_.settings.storeFavoritesAddress);
  });
  // OpenPopupAt works in screen coordinates, so the point that comes with the press has to be one
  // as well.
  onLabel("透明标签9", [this](Qt::MouseButton button, QPoint at) {
    if (button == Qt::LeftButton)
      OpenPopupAt(at);
  });
  connect(Control<Canvas>("画板1"), &Canvas::pressed, this,
          [this](Qt::MouseButton button, QPoint at) {
            if (button == Qt::LeftButton)
              OnServicePicture();
            if (button == Qt::RightButton)
              OpenPopupAt(at);
          });
}

// Built once and reused: the tray icon, right clicks and the group label all open this same menu.
void MainWindow::BuildMenu() {
  const ShellSettings& s = options_.settings;
  menu_ = new QMenu(QStringLiteral("右键菜单"), this);
  menu_->setObjectName(QStringLiteral("右键菜单"));
  // The actions read options_ through the window when they are chosen, so they do not depend on
  // the local reference s, which is gone by then.
  auto item = [this](const QString& caption, std::function<void()> action) {
    connect(menu_->addAction(caption), &QAction::triggered, this, std::move(action));
  };
  item(QStringLiteral("打开作者淘宝店"), [this] { Open(options_.settings.storeAddress); });
  item(QStringLiteral("收藏作者淘宝店"), [this] { Open(options_.settings.storeFavoritesAddress); });
  menu_->addSeparator();
  item(QStringLiteral("打开官方网站"), [this] { Open(options_.settings.makerWebsite); });
  item(QStringLiteral("下载新版本"), [this] { Open(options_.settings.sharePage); });
  item(U(s.sponsorCaption), [this] { Open(options_.settings.sponsorPage); });
  menu_->addSeparator();
  item(QStringLiteral("使用帮助"), [] { OpenHelp(); });
  item(QStringLiteral("导入Cookie文件…"), [this] { OnImportCookies(); });
  item(QStringLiteral("关闭程序"), [this] { OnCloseProgram(); });
}

void MainWindow::ImportRememberedCookies() {
  // Runs at every start, so it stays quiet when there is no result or the file loaded; any other
  // outcome is written to the log box rather than shown in a message that would hold up the start.
  const std::optional<CookiesImport> imported = ImportRememberedCookiesFile();
  if (imported && imported->outcome != CookiesOutcome::Loaded) {
    state_.AppendToBox(
        TextControl::编辑框3,
        TextJoin({CookiesImportMessage(*imported, RememberedCookiesFile()), "\r\n"}));
  }
}

// Here the user asked for the import, so the outcome is shown whether it worked or not.
void MainWindow::OnImportCookies() {
  const Text path = options_.pickCookiesFile();
  if (path.empty())
    return;
  const CookiesImport imported = ImportCookiesFile(path);
  Text message = CookiesImportMessage(imported, path);
  // The path is remembered only after the file has loaded, so a failed import leaves the
  // remembered file as it was. The note is added when loading worked but remembering did not.
  if (imported.outcome == CookiesOutcome::Loaded && !RememberCookiesFile(path))
    message += Gbk("（未能记住该文件，下次启动时需要重新导入）");
  ShowMessage(message);
}

// For the settings' addresses, which are UTF-8 while ShellOpen takes a Text. Whether the address
// could be opened is not reported.
void MainWindow::Open(const std::string& utf8Address) {
  ShellOpen(Utf8ToGbk(utf8Address));
}

void MainWindow::Centre() {
  // Falls back to the primary screen; with no screen at all the window stays where it is.
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen)
    return;
  const QPoint centre = screen->availableGeometry().center();
  // move() places the window's frame, so the outer size is halved here and not the client size
  // given to setFixedSize.
  move(centre.x() - kOuterWidth / 2, centre.y() - kOuterHeight / 2);
}

// A minimised window would stay minimised after show(), hence showNormal(). raise() puts it above
// the others and activateWindow() asks for the keyboard focus; also used when a second copy is
// started.
void MainWindow::BringForward() {
  if (isMinimized()) {
    showNormal();
  } else {
    show();
  }
  raise();
  activateWindow();
}

// A single click on the icon has no case here and does nothing.
void MainWindow::OnTray(int code) {
  switch (code) {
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
      // With the pointer at (1000, 700) and a menu 180 wide it opens at (815, 695). The size hint
      // gives the width before the menu has been shown.
      menu_->popup(QPoint(pointer.x() - 5 - menu_->sizeHint().width(), pointer.y() - 5));
      break;
    }
    default:
      break;
  }
}

void MainWindow::OpenPopupAt(QPoint globalPos) {
  // The 3-pixel shift leaves the pointer just outside the menu's corner and not on its first
  // entry.
  menu_->popup(globalPos + QPoint(3, 3));
}

// The hint is ordinary text in the box and not Qt's placeholder, so it has to be removed by hand;
// an address already entered is left alone.
void MainWindow::OnAddressFocusIn() {
  if (state_.GetText(TextControl::编辑框4) == AddressPlaceholder()) {
    state_.SetText(TextControl::编辑框4, "");
  }
}

// AddressAfterLeave decides what the box shows once it is left; the state is written only when
// that differs from what is there.
void MainWindow::OnAddressFocusOut() {
  const Text current = state_.GetText(TextControl::编辑框4);
  const Text after = AddressAfterLeave(current);
  if (after != current)
    state_.SetText(TextControl::编辑框4, after);
}

void MainWindow::OnAddressDoubleClick() {
  state_.SetText(TextControl::编辑框4, "");
}

void MainWindow::OnAddressDrop(const QString& dropped, int position) {
  // As a paste: the hint goes first, the text lands where it was dropped, and the result
  // keeps the address box's leave rule.
  QString text = address_->text();
  if (state_.GetText(TextControl::编辑框4) == AddressPlaceholder()) {
    text.clear();
    // The drop position referred to the hint's text, which has just been cleared.
    position = 0;
  }
  // QString::insert pads with spaces when the position is past the end, so it is limited to the
  // text: for a text of 3 characters, position 5 becomes 3.
  text.insert(std::clamp(position, 0, static_cast<int>(text.size())), dropped);
  state_.SetText(TextControl::编辑框4, AddressAfterLeave(Utf8ToGbk(text.toStdString())));
}

void MainWindow::OnBrowse() {
  // The current folder is passed along to the picker; an empty answer means no choice and keeps
  // the old folder.
  const Text picked = PickFolder(Gbk("选择要下载的位置"), state_.GetText(TextControl::编辑框2));
  if (!picked.empty())
    state_.SetText(TextControl::编辑框2, picked);
}

void MainWindow::OnOpenFolder() {
  ShellOpen(state_.GetText(TextControl::编辑框2));
}

void MainWindow::OnDownload() {
  launcher_->Press();
}

void MainWindow::OnSelectAll() {
  // The focus goes to the box first, so that a following Ctrl+C acts on it.
  html_->setFocus(Qt::OtherFocusReason);
  html_->selectAll();
}

// Copies the selection and not the whole text; with nothing selected the clipboard stays as it is.
void MainWindow::OnCopy() {
  html_->copy();
}

void MainWindow::OnPreview() {
  // Taken from the state rather than from the box, and written before the shell is asked to open
  // it, so the page shown is the present one.
  WriteWholeFile(PreviewPath(), AsPreviewFile(state_.GetText(TextControl::编辑框5)));
  ShellOpen(PreviewPath());
}

// Feedback goes to the first contact at all hours; the service picture picks one by the time of
// day.
void MainWindow::OnFeedback() {
  OpenQqChat(options_.settings.contact1);
}

void MainWindow::OnServicePicture() {
  // The hour comes from the replaceable clock in the options, so the choice of contact can be
  // checked for a given time.
  const int hour = DatePart(options_.now(), DatePartKind::Hour);
  OpenQqChat(ContactForHour(options_.settings, hour));
}

void MainWindow::OpenQqChat(const std::string& contact) {
  // Without a QQ client the desktop has nothing for "tencent://": the number is shown instead.
  if (!ShellOpen(Utf8ToGbk(QqChatLink(contact))))
    ShowMessage(Utf8ToGbk(QqFallbackMessage(contact)));
}

void MainWindow::OnCloseProgram() {
  // Works as well while the window is hidden behind the tray icon.
  hide();
  // By default this ends the event loop, after which RunProgram hides the tray icon and leaves the
  // process.
  options_.endProgram();
}

// Returning true keeps an event from the line edit. The focus events go on to it after the
// handler, as it needs them for its cursor; a double click and a text drop end here, so it neither
// selects a word nor inserts the text a second time.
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
        // A drop without text is left to the line edit's own handling.
        if (!drop->mimeData()->hasText())
          break;
        OnAddressDrop(drop->mimeData()->text().trimmed(),
                      address_->cursorPositionAt(drop->position().toPoint()));
        // Reporting a copy, even when a move was proposed, keeps the source program from deleting
        // the text it gave.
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
    OpenPopupAt(event->globalPosition().toPoint());
    return;
  }
  if (event->button() == Qt::LeftButton) {
    // Dragging the background moves the window, as dragging the title bar does.
    if (windowHandle() && windowHandle()->startSystemMove())
      return;
    // Reached only when the system cannot move the window itself; mouseMoveEvent then does it
    // until the button is released.
    dragging_ = true;
    // With the pointer at (500, 300) and the frame at (400, 250) the offset is (100, 50); a move
    // to (520, 310) then puts the frame at (420, 260).
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
  }
}

void MainWindow::mouseMoveEvent(QMouseEvent* event) {
  // The button is checked as well as the flag, so the window does not follow the pointer if the
  // release went elsewhere.
  if (dragging_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - dragOffset_);
  }
}

void MainWindow::mouseReleaseEvent(QMouseEvent*) {
  dragging_ = false;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter anywhere in the window presses the default button; the focus stays.
      if (auto* download = findChild<QPushButton*>(QStringLiteral("按钮2"));
          download && download->isEnabled()) {
        // Goes through clicked() and so reaches OnDownload just as the mouse does; while the
        // button is disabled Enter does nothing.
        download->click();
      }
      return;
    case Qt::Key_Escape:
      return;  // Esc does not close the window
    default:
      QWidget::keyPressEvent(event);
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  // RunProgram turns off quitting with the last window, so closing has to end the program
  // explicitly.
  options_.endProgram();
}

}  // namespace kelvrane::shell
