/*
 * Reads record files back as bytes or lines and fixes the time zone their stamps depend on.
 */
#include "support/record_file.h"

#include <QFile>

#include <ctime>

namespace ostravel::testing {

QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList read_lines(const QString& path)
{
    QStringList lines = QString::fromUtf8(read_bytes(path)).split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and "", so the empty last piece goes; an empty file gives no
    // lines.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList without_stamps(const QStringList& lines)
{
    QStringList texts;
    for (const QString& line : lines)
        texts.append(line.mid(13));
    return texts;
}

void use_utc_local_time()
{
    qputenv("TZ", "UTC");
    // Makes the C library take up the new TZ value.
    tzset();
}

}  // namespace ostravel::testing
