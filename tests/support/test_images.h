#pragma once
// Firmware image bytes for the update and upload tests: bytes that differ from image to image
// and from place to place, so that a chunk written at the wrong offset or into the wrong image
// shows.

#include <QByteArray>

namespace ostravel::test {

inline QByteArray image_of(int size, int seed = 1)
{
    QByteArray image(size, '\0');
    quint32 x = quint32(seed) * 2654435761u;
    for (char& b : image) {
        x = x * 1664525u + 1013904223u;
        b = char(x >> 24);
    }
    return image;
}

}  // namespace ostravel::test
