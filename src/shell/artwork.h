// The program's pictures, painted in code: the tray and window icon and the customer-service
// picture beside the options.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace kelvrane::shell {

// A 48 x 48 landscape (sky, sun, hills, a lake) in a round frame.
QPixmap TrayPicture();
QIcon ProgramIcon();

// 312 x 312: two support agents with headsets at their computers.
QPixmap ServicePicture();

}  // namespace kelvrane::shell
