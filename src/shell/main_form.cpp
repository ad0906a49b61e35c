/*
 * Holds the form as data and turns it into widgets. FormControls fills the table from the
 * settings, CreateControl makes one widget from a row, and CreateFormControls runs through the
 * rows and links the Tab order. The object names are the only tie to the main window, which looks
 * its controls up by them, so a name changed in the table must be changed there too.
 */
#include "shell/main_form.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <string>

#include "shell/artwork.h"
#include "shell/qt_text.h"
#include "shell/widgets.h"

namespace kelvrane::shell {

namespace {

// A hyperlink's target, and what to say when the desktop cannot open it.
struct LinkSpec {
  QString target;
  QString fallbackMessage;
};

// Handles three names: the first gives the favourites address with no fallback text, the second a
// chat link for contact1, and whatever else is passed gets contact2. A new hyperlink row therefore
// needs its own branch here.
LinkSpec LinkOf(const std::string& name, const ShellSettings& s) {
  if (name == "超级链接框1") {
    return {QStringFromUtf8(s.partnerFavoritesAddress), {}};
  }
  const std::string& contact = name == "超级链接框2" ? s.contact1 : s.contact2;
  return {QStringFromUtf8(QqChatLink(contact)), QStringFromUtf8(QqFallbackMessage(contact))};
}

}  // namespace

// The row order matters twice: it sets the Tab order, and a widget made later lies above its
// earlier siblings. For example 透明标签5 spans x 8 to 95 while 编辑框4 starts at 72, so the edit box
// covers the label's empty end. 编辑框5 has to stay the lowest control, because MainWindow::FitInto
// shortens the form by cutting its height.
std::vector<ControlSpec> FormControls(const ShellSettings& s) {
  return {
      {"透明标签5", ControlKind::TransparentLabel, 8, 6, 88, 24, QStringLiteral("淘宝地址：")},
      {"编辑框4", ControlKind::LineEdit, 72, 6, 624, 24, {}},
      {"透明标签8", ControlKind::TransparentLabel, 704, 6, 344, 24,
       QStringLiteral("淘宝、天猫商品描述地址，或图片地址，或淘宝加密的图片地址。")},
      {"选择框1", ControlKind::CheckBox, 30, 38, 304, 24,
       QStringLiteral("同时下载淘宝地址中的图片，并智能下载宝贝主图。")},
      {"选择框2", ControlKind::CheckBox, 343, 38, 121, 24, QStringLiteral("智能分类保存")},
      {"选择框3", ControlKind::CheckBox, 468, 38, 116, 24, QStringLiteral("导出CSV数据包")},
      {"选择框4", ControlKind::CheckBox, 599, 38, 128, 24, QStringLiteral("自动删除超链接")},
      {"画板1", ControlKind::Canvas, 744, 40, 312, 312, {}},
      {"透明标签3", ControlKind::TransparentLabel, 8, 68, 88, 24, QStringLiteral("保存位置：")},
      {"编辑框2", ControlKind::LineEdit, 72, 72, 512, 24, {}},
      {"按钮1", ControlKind::Button, 592, 72, 56, 24, QStringLiteral("浏览")},
      {"按钮5", ControlKind::Button, 656, 72, 72, 24, QStringLiteral("打开文件夹")},
      {"编辑框1", ControlKind::MultiLineEdit, 72, 110, 656, 100, {}},
      {"透明标签1", ControlKind::TransparentLabel, 8, 144, 64, 24, QStringLiteral("CSS地址：")},
      {"透明标签7", ControlKind::TransparentLabel, 584, 218, 144, 24,
       QStringFromUtf8(s.makerWebsiteLabel) + QStringLiteral("（") +
           QStringFromUtf8(s.makerSiteName) + QStringLiteral("）")},
      {"编辑框3", ControlKind::MultiLineEdit, 72, 222, 488, 120, {}},
      {"按钮2", ControlKind::Button, 579, 248, 145, 40, QStringLiteral("立即下载")},
      {"透明标签6", ControlKind::TransparentLabel, 8, 270, 88, 24, QStringLiteral("图片文件：")},
      {"透明标签4", ControlKind::TransparentLabel, 565, 302, 168, 49,
       QStringFromUtf8(s.makerName) + QStringLiteral(" 出品\n客服QQ：") +
           QStringFromUtf8(s.contact1)},
      {"进度条1", ControlKind::ProgressBar, 16, 351, 704, 9, {}},
      {"标签1", ControlKind::Label, 13, 368, 96, 24, QStringLiteral("宝贝描述HTML：")},
      {"按钮3", ControlKind::Button, 108, 366, 50, 24, QStringLiteral("全选")},
      {"按钮4", ControlKind::Button, 170, 366, 50, 24, QStringLiteral("复制")},
      {"按钮7", ControlKind::Button, 232, 366, 50, 24, QStringLiteral("预览")},
      {"按钮6", ControlKind::Button, 328, 366, 72, 24, QStringLiteral("反馈建议")},
      {"透明标签9", ControlKind::TransparentLabel, 481, 368, 167, 16,
       QStringLiteral("官方指定QQ群：") + QStringFromUtf8(s.qqGroup)},
      {"超级链接框2", ControlKind::Hyperlink, 657, 364, 100, 24,
       QStringLiteral("客服QQ：") + QStringFromUtf8(s.contact1)},
      {"超级链接框3", ControlKind::Hyperlink, 769, 364, 100, 24,
       QStringLiteral("客服QQ：") + QStringFromUtf8(s.contact2)},
      {"超级链接框1", ControlKind::Hyperlink, 888, 368, 153, 16,
       QStringLiteral("收藏《") + QStringFromUtf8(s.partnerStoreName) + QStringLiteral("》")},
      {"编辑框5", ControlKind::MultiLineEdit, 8, 392, 1048, 280, {}},
  };
}

// The switch has a case for each ControlKind and no default. A new kind must get its case here, or
// widget is still null when it is named and placed below. The settings are used for hyperlinks
// alone.
QWidget* CreateControl(const ControlSpec& spec, const ShellSettings& s, QWidget* parent) {
  QWidget* widget = nullptr;
  switch (spec.kind) {
    case ControlKind::TransparentLabel: {
      auto* label = new TransparentLabel(parent);
      label->setText(spec.text);
      widget = label;
      break;
    }
    case ControlKind::Label:
      widget = new QLabel(spec.text, parent);
      break;
    case ControlKind::LineEdit: {
      auto* edit = new QLineEdit(parent);
      edit->setFrame(true);
      widget = edit;
      break;
    }
    case ControlKind::MultiLineEdit: {
      auto* edit = new QPlainTextEdit(parent);
      edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
      // A scroll bar that is there from the start keeps the wrapping width the same when the text
      // grows past the box.
      edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      // Without this a Tab typed in the box would be inserted as a character and the focus would
      // never move on to the next control.
      edit->setTabChangesFocus(true);
      widget = edit;
      break;
    }
    case ControlKind::CheckBox:
      widget = new QCheckBox(spec.text, parent);
      break;
    case ControlKind::Button:
      widget = new QPushButton(spec.text, parent);
      break;
    case ControlKind::Canvas: {
      auto* canvas = new Canvas(parent);
      canvas->setPicture(ServicePicture());
      widget = canvas;
      break;
    }
    case ControlKind::Hyperlink: {
      const LinkSpec link = LinkOf(spec.name, s);
      widget = new Hyperlink(spec.text, link.target, link.fallbackMessage, parent);
      break;
    }
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->setTextVisible(false);
      widget = bar;
      break;
    }
  }
  // MainWindow::Control finds the widget by this name, which is UTF-8 in the source table.
  widget->setObjectName(QString::fromUtf8(spec.name));
  widget->setGeometry(spec.x, spec.y, spec.w, spec.h);
  return widget;
}

void CreateFormControls(const ShellSettings& s, QWidget* form) {
  QWidget* previous = nullptr;
  for (const ControlSpec& spec : FormControls(s)) {
    QWidget* widget = CreateControl(spec, s, form);
    // Widgets that do not take Tab are left out of the chain. 标签1, a plain QLabel, is one, so the
    // button 按钮3 is linked to the control before the label. previous moves on only for linked
    // widgets, so the chain has no gaps.
    if (widget->focusPolicy() & Qt::TabFocus) {
      if (previous) {
        QWidget::setTabOrder(previous, widget);
      }
      previous = widget;
    }
  }
}

}  // namespace kelvrane::shell
