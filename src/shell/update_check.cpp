#include "shell/update_check.h"

#include <QCoreApplication>
#include <utility>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/platform.h"
#include "version.h"
#include "web/fetch.h"

namespace kelvrane::shell {

Text FetchNewestVersion(const ShellSettings& settings) {
  // The maker's server is asked as the program always asked it, not as a browser.
  const FetchResult answer =
      FetchChecked(settings.versionFileAddress, settings.makerServerLimits, RequestCookies::Sent,
                   BodyKind::Text, RequestAgent::Program);
  // The start of an answer too long for a version file is not a version.
  if (answer.tooLarge) {
    return {};
  }
  return AsText(answer.body);
}

bool AnnounceNewerVersion(const ShellSettings& settings, const Text& newest) {
  // Versions above this one by less than 1e-7 are rounding noise, not a new version.
  if (newest.empty() || AsNumber(newest) - AsNumber(kProgramVersion) <= 1e-7) {
    return false;
  }
  ShowMessage(Gbk("请下载最新版本"));
  ShellOpen(Utf8ToGbk(settings.downloadPage));
  return true;
}

bool CheckForUpdate(const ShellSettings& settings) {
  return AnnounceNewerVersion(settings, FetchNewestVersion(settings));
}

bool StartUpdateCheck(const ShellSettings& settings, std::function<void(bool announced)> finished) {
  return StartWorker([settings, finished = std::move(finished)] {
    Text newest = FetchNewestVersion(settings);
    // The application object lives until the process ends (the exit routine leaves without
    // destroying it), so the worker can always hand over to it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [settings, newest = std::move(newest), finished] {
          const bool announced = AnnounceNewerVersion(settings, newest);
          if (finished) {
            finished(announced);
          }
        },
        Qt::QueuedConnection);
  });
}

}  // namespace kelvrane::shell
