// Writes the program's icon as PNG files for the desktop's hicolor icon theme:
//   kelvrane_icon_writer FOLDER SIZE...  writes FOLDER/SIZExSIZE/apps/kelvrane.png for each SIZE
#include <QDir>
#include <QString>
#include <cstdio>
#include <cstdlib>

#include "shell/artwork.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FOLDER SIZE...\n", argv[0]);
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
    if (size <= 0 || !QDir().mkpath(folder) ||
        !kelvrane::shell::ProgramIconImage(size).save(folder + QStringLiteral("/kelvrane.png"))) {
      std::fprintf(stderr, "could not write the %s-pixel icon into %s\n", argv[i], argv[1]);
      return 1;
    }
  }
  return 0;
}
