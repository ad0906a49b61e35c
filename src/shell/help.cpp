#include "shell/help.h"

#include <QFile>

#include "base/files.h"
#include "base/platform.h"
#include "base/text.h"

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

}  // namespace kelvrane::shell
