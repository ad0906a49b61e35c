#include "shell/help.h"

#include <QFile>
#include <string>
#include <string_view>

#include "base/data_folders.h"
#include "base/files.h"
#include "base/platform.h"
#include "base/text.h"
#include "version.h"

// The help page is a resource of this static library, so it must be registered by hand.
static void RegisterShellResources() {
  Q_INIT_RESOURCE(shell);
}

namespace kelvrane::shell {

namespace {

Bytes Resource(const QString& name) {
  RegisterShellResources();
  QFile file(QStringLiteral(":/kelvrane/") + name);
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  return Bytes(file.readAll().toStdString());
}

constexpr const char* kPictureNames[] = {"help_start.png", "help_harvest.png", "help_failures.png"};

}  // namespace

Bytes HelpContent() {
  // The page is UTF-8, not GBK Text: the version goes in by plain bytes.
  std::string page = Resource(QStringLiteral("qvbo_help.html")).str();
  constexpr std::string_view kVersionMark = "{{VERSION}}";
  if (const std::size_t at = page.find(kVersionMark); at != std::string::npos) {
    page.replace(at, kVersionMark.size(), kProgramVersion);
  }
  return Bytes(std::move(page));
}

std::vector<HelpPicture> HelpPictures() {
  std::vector<HelpPicture> pictures;
  for (const char* name : kPictureNames) {
    pictures.push_back({name, Resource(QString::fromLatin1(name))});
  }
  return pictures;
}

Text HelpPath() {
  return TextJoin({WindowsFolder(), "qvbo_help.html"});
}

void OpenHelp() {
  const Text path = HelpPath();
  if (!PathExists(path)) {
    for (const HelpPicture& picture : HelpPictures()) {
      WriteWholeFile(TextJoin({WindowsFolder(), picture.name}), picture.content);
    }
    WriteWholeFile(path, HelpContent());
  }
  ShellOpen(path);
}

}  // namespace kelvrane::shell
