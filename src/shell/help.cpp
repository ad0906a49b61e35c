#include "shell/help.h"

#include <QFile>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/files.h"
#include "base/platform.h"
#include "base/text.h"
#include "shell/main_window.h"
#include "web/fetch.h"

// The help page is a resource of this static library, so it must be registered by hand.
static void RegisterShellResources() {
  Q_INIT_RESOURCE(shell);
}

namespace kelvrane::shell {

Bytes HelpContent() {
  RegisterShellResources();
  QFile file(QStringLiteral(":/kelvrane/qvbo_help.html"));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return Bytes(file.readAll().toStdString());
}

Text HelpPath() {
  return TextJoin({WindowsFolder(), "qvbo_help.html"});
}

void OpenHelp() {
  const Text path = HelpPath();
  if (!PathExists(path))
    WriteWholeFile(path, HelpContent());
  ShellOpen(path);
}

bool CheckForUpdate(const ShellSettings& settings) {
  const Text newest = AsText(FetchBytes(settings.versionFileAddress, settings.updateFetchLimits));
  // Versions above this one by less than 1e-7 are rounding noise, not a new version.
  if (newest.empty() || AsNumber(newest) - AsNumber(kProgramVersion) <= 1e-7)
    return false;
  ShowMessage(Gbk("请下载最新版本"));
  ShellOpen(Utf8ToGbk(settings.downloadPage));
  return true;
}

}  // namespace kelvrane::shell
