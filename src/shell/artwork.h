// The program's pictures, painted in code: the tray and window icon and the customer-service
// picture beside the options.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace kelvrane::shell {

// The program's icon at `size` x `size` pixels: a landscape (sky, sun, hills, a lake) in a round
// frame. Needs no application object, so tools can write it as files.
QImage ProgramIconImage(int size);
// The icon at 48 x 48, the tray's picture.
QPixmap TrayPicture();
QIcon ProgramIcon();

// 312 x 312: two support agents with headsets at their computers.
QPixmap ServicePicture();

}  // namespace kelvrane::shell
