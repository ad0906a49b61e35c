// Writes the program's icon from its own artwork:
//   kelvrane_icon_writer FOLDER SIZE...     FOLDER/SIZExSIZE/apps/kelvrane.png for each SIZE, for
//                                           the desktop's hicolor icon theme
//   kelvrane_icon_writer --ico FILE SIZE... one Windows icon file holding every SIZE (at most
//                                           256), each image stored as PNG
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "shell/artwork.h"

namespace {

void PutLittleEndian(QByteArray& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The icon file: a 6-byte header, a 16-byte entry per image, then the images.
bool WriteIcoFile(const QString& path, const std::vector<int>& sizes) {
  std::vector<QByteArray> images;
  for (int size : sizes) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!kelvrane::shell::ProgramIconImage(size).save(&buffer, "PNG"))
      return false;
    images.push_back(png);
  }
  QByteArray out;
  PutLittleEndian(out, 0, 2);  // reserved
  PutLittleEndian(out, 1, 2);  // an icon, not a cursor
  PutLittleEndian(out, static_cast<std::uint32_t>(sizes.size()), 2);
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const auto side = static_cast<std::uint32_t>(sizes[i] >= 256 ? 0 : sizes[i]);  // 0 is 256
    PutLittleEndian(out, side, 1);
    PutLittleEndian(out, side, 1);
    PutLittleEndian(out, 0, 1);   // no palette
    PutLittleEndian(out, 0, 1);   // reserved
    PutLittleEndian(out, 1, 2);   // colour planes
    PutLittleEndian(out, 32, 2);  // bits per pixel
    PutLittleEndian(out, static_cast<std::uint32_t>(images[i].size()), 4);
    PutLittleEndian(out, offset, 4);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const QByteArray& image : images)
    out.append(image);
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s FOLDER SIZE...\n       %s --ico FILE SIZE...\n", argv[0],
                 argv[0]);
    return 2;
  }
  if (QString::fromLatin1(argv[1]) == QLatin1String("--ico")) {
    std::vector<int> sizes;
    for (int i = 3; i < argc; ++i) {
      const int size = std::atoi(argv[i]);
      if (size <= 0 || size > 256) {
        std::fprintf(stderr, "an icon file holds sizes from 1 to 256, not %s\n", argv[i]);
        return 2;
      }
      sizes.push_back(size);
    }
    if (argc < 4 || !WriteIcoFile(QString::fromLocal8Bit(argv[2]), sizes)) {
      std::fprintf(stderr, "could not write the icon file %s\n", argv[2]);
      return 1;
    }
    return 0;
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
