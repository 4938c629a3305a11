#pragma once
// The program's two pictures, built into the program: the application icon and the mark (shown
// by the frameless window's title bar and, tinted, as the pages' watermark). Each is a 256 x 256
// RGBA PNG. No image file is read at run time.

#include <QByteArray>
#include <QIcon>

namespace ostravel::appicon {

// The complete PNG bytes of each picture, loaded once.
const QByteArray& icon_png();
const QByteArray& mark_png();

// A new icon decoded afresh from the bytes on every call; nothing is cached.
QIcon icon();
QIcon mark();

// The icon of a pixmap decoded from `png`; bytes that are not an image give a null icon, with
// no error: the window then simply has no icon.
QIcon icon_from(const QByteArray& png);

}  // namespace ostravel::appicon
