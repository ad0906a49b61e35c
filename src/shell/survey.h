// The feedback survey: asks whether the program is good and how to reach the user, posts the
// answer to the maker's feedback endpoint and marks this computer (jobs/survey_marker.h) so it
// is not asked again.
#pragma once

#include <QDialog>

#include "base/types.h"
#include "shell/shell_settings.h"

class QLineEdit;
class QRadioButton;

namespace kelvrane {
class WebClient;
}

namespace kelvrane::shell {

class SurveyDialog : public QDialog {
  Q_OBJECT
 public:
  SurveyDialog(const ShellSettings& settings, WebClient& client, QWidget* parent = nullptr);

  // 按钮1 "提交": cleans the contact, checks the answers, posts them (under a wait cursor;
  // `client` should carry the maker's server limits), writes the marker.
  void Submit();

 private:
  const ShellSettings& settings_;
  WebClient& client_;
  QRadioButton* good_ = nullptr;
  QRadioButton* bad_ = nullptr;
  QLineEdit* contact_ = nullptr;
  bool posting_ = false;  // the post lets events run; a second press must not post again
};

}  // namespace kelvrane::shell
