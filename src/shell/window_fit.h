// Windows kept inside the screen's available area (the screen less the taskbar), which on a
// laptop at 150 % scaling is smaller than the main form.
#pragma once

#include <QRect>

class QWidget;

namespace kelvrane::shell {

// `frame` moved the least to lie inside `area`. A frame wider or taller than the area starts at
// the area's left or top edge: the title bar is never above the screen.
QRect KeptInside(const QRect& frame, const QRect& area);

// Whenever `window` is shown, it is kept inside the available area of its screen: one larger
// than the area is first made as small as the area (as far as its minimum size allows), then
// moved inside.
void KeepInsideScreenWhenShown(QWidget* window);

}  // namespace kelvrane::shell
