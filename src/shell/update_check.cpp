#include "shell/update_check.h"

#include "base/codepage.h"
#include "base/convert.h"
#include "base/platform.h"
#include "shell/wait_cursor.h"
#include "version.h"
#include "web/fetch.h"

namespace kelvrane::shell {

bool CheckForUpdate(const ShellSettings& settings) {
  Text newest;
  {
    const WaitCursor waiting;
    newest = AsText(FetchBytes(settings.versionFileAddress, settings.makerServerLimits));
  }
  // Versions above this one by less than 1e-7 are rounding noise, not a new version.
  if (newest.empty() || AsNumber(newest) - AsNumber(kProgramVersion) <= 1e-7)
    return false;
  ShowMessage(Gbk("请下载最新版本"));
  ShellOpen(Utf8ToGbk(settings.downloadPage));
  return true;
}

}  // namespace kelvrane::shell
