#include "shell/survey.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "base/codepage.h"
#include "base/platform.h"
#include "base/text.h"
#include "jobs/survey_marker.h"
#include "shell/qt_text.h"
#include "shell/wait_cursor.h"
#include "web/web_client.h"

namespace kelvrane::shell {

namespace {
// Client area: the group box with a margin of 8 pixels all round.
constexpr int kClientWidth = 496;
constexpr int kClientHeight = 256;
}  // namespace

SurveyDialog::SurveyDialog(const ShellSettings& settings, WebClient& client, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      settings_(settings),
      client_(client) {
  setObjectName(QStringLiteral("问卷调查"));
  // A caption without text: an empty title would be replaced by the program's name on some
  // desktops, a single space shows as nothing.
  setWindowTitle(QStringLiteral(" "));
  setWindowModality(Qt::ApplicationModal);
  setFixedSize(kClientWidth, kClientHeight);
  move(50, 50);

  auto* group = new QGroupBox(
      QStringLiteral("问卷调查(请用30秒时间完成调查，以后就不会再显示本窗口）"), this);
  group->setObjectName(QStringLiteral("分组框1"));
  group->setGeometry(8, 8, 480, 240);

  auto place = [group](QWidget* w, const char* name, int x, int y, int width, int height) {
    w->setParent(group);
    w->setObjectName(QString::fromUtf8(name));
    // Form positions are measured from the window; the controls live in the group box.
    w->setGeometry(x - group->x(), y - group->y(), width, height);
  };
  place(new QLabel(QStringLiteral("1、本软件好用吗？")), "标签1", 24, 24, 384, 24);
  good_ = new QRadioButton(QStringLiteral("很好用，比很多类似软件都好！"));
  place(good_, "单选框1", 32, 56, 384, 24);
  bad_ = new QRadioButton(QStringLiteral("不好用，不是我想要的功能。"));
  place(bad_, "单选框2", 32, 88, 384, 24);
  place(new QLabel(QStringLiteral("2、联系方式（QQ号码或旺旺）：")), "标签2", 24, 128, 384, 24);
  contact_ = new QLineEdit();
  place(contact_, "编辑框1", 40, 160, 264, 32);
  auto* submit = new QPushButton(QStringLiteral("提交"));
  place(submit, "按钮1", 307, 200, 80, 32);
  auto* cancel = new QPushButton(QStringLiteral("取消"));
  place(cancel, "按钮2", 395, 200, 80, 32);

  auto* options = new QButtonGroup(this);
  options->setExclusive(true);
  options->addButton(good_);
  options->addButton(bad_);
  submit->setAutoDefault(false);
  cancel->setAutoDefault(false);

  connect(submit, &QPushButton::clicked, this, &SurveyDialog::Submit);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SurveyDialog::Submit() {
  if (posting_) {
    return;
  }
  // The contact loses every space, then its blanks at both ends (full-width ones too); the
  // user sees the cleaned text.
  contact_->setText(QStringFromGbk(TextReplace(GbkFromQString(contact_->text()), " ", "")));
  contact_->setText(QStringFromGbk(TextTrim(GbkFromQString(contact_->text()))));

  if (!good_->isChecked() && !bad_->isChecked()) {
    ShowMessage(Gbk("本软件好用吗？"));
    return;
  }
  const Text contact = GbkFromQString(contact_->text());
  if (contact.empty()) {
    ShowMessage(Gbk("请输入您的联系方式哦！"));
    return;
  }
  const Text answer = TextJoin({good_->isChecked() ? Gbk("好用。") : Gbk("不好用。"), contact});
  const Text endpoint = Utf8ToGbk(settings_.feedbackEndpoint + settings_.computerIdentifier);
  // The answer goes out percent-encoded, so that what the user typed cannot add fields; over
  // https when the maker's server is reached that way.
  const Text body = TextJoin({"nl=", FormEncoded(answer)});
  posting_ = true;
  {
    const WaitCursor waiting;
    if (endpoint.starts_with("https://")) {
      client_.PostSecure(endpoint, body);
    } else {
      client_.PostForm(endpoint, body);
    }
  }
  posting_ = false;
  MarkSurveySubmitted();
  accept();
}

}  // namespace kelvrane::shell
