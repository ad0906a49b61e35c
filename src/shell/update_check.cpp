#include "shell/update_check.h"

#include <QCoreApplication>
#include <utility>

#include "base/codepage.h"
#include "base/convert.h"
#include "base/platform.h"
#include "base/text.h"
#include "version.h"
#include "web/request_address.h"
#include "web/web_client.h"

namespace kelvrane::shell {

Text FetchNewestVersion(const ShellSettings& settings) {
  // The maker's server is asked as the program always asked it, not as a browser.
  const FetchResult answer =
      FetchMakerFile(settings.versionFileAddress, settings.makerServerLimits);
  // The start of an answer too long for a version file is not a version, nor is an error page
  // or the body of a redirect that was not followed.
  if (answer.tooLarge || !answer.succeeded()) {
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
  // The page that a new program is taken from opens only over https: one with a port of its
  // own, which cannot simply be asked for over https, is not opened.
  const std::string page = SecureAddress(settings.downloadPage);
  if (SameIgnoringCase(std::string_view(page).substr(0, 8), "https://")) {
    ShellOpen(Utf8ToGbk(page));
  }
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
