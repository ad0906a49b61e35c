// The program's Chinese interface font: the platform's own (Microsoft YaHei on Windows,
// WenQuanYi Micro Hei on Linux) when it is installed.
#pragma once

#include <QString>
#include <QStringList>

namespace kelvrane::shell {

// The family of `installed` that is one of `names`, compared without regard to case; empty when
// none is. A font has names in several languages, and the font list gives each family under
// the name of the system's language (文泉驿微米黑 under a Chinese locale, for example).
QString InstalledFamily(const QStringList& installed, const QStringList& names);

// The platform's Chinese font family as the font list names it, or empty when it is not
// installed.
QString ProgramFontFamily();

}  // namespace kelvrane::shell
