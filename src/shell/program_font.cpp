/*
 * Picks the interface font by matching the platform's candidate names against the installed
 * families.
 */
#include "shell/program_font.h"

#include <QFontDatabase>

#include "shell/desktop.h"

namespace kelvrane::shell {

QString InstalledFamily(const QStringList& installed, const QStringList& names) {
  // Names form the outer loop, so an earlier name wins whatever the order of `installed`.
  for (const QString& name : names) {
    for (const QString& family : installed) {
      if (family.compare(name, Qt::CaseInsensitive) == 0) {
        return family;
      }
    }
  }
  return {};
}

QString ProgramFontFamily() {
  return InstalledFamily(QFontDatabase::families(), ChineseFontNames());
}

}  // namespace kelvrane::shell
