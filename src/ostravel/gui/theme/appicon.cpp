#include "ostravel/gui/theme/appicon.h"

#include <QFile>
#include <QPixmap>

// The resource lives in a static library: nothing would pull it into a program unless it is
// initialised by name, which has to happen outside any namespace.
static void init_appicon_resource()
{
    Q_INIT_RESOURCE(appicon);
}

namespace ostravel::appicon {

namespace {

QByteArray read_resource(const QString& path)
{
    static const bool initialised = (init_appicon_resource(), true);
    Q_UNUSED(initialised);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

}  // namespace

const QByteArray& icon_png()
{
    static const QByteArray bytes = read_resource(QStringLiteral(":/ostravel/icon.png"));
    return bytes;
}

const QByteArray& mark_png()
{
    static const QByteArray bytes = read_resource(QStringLiteral(":/ostravel/mark.png"));
    return bytes;
}

QIcon icon_from(const QByteArray& png)
{
    QPixmap pixmap;
    pixmap.loadFromData(png);
    return QIcon(pixmap);
}

QIcon icon()
{
    return icon_from(icon_png());
}

QIcon mark()
{
    return icon_from(mark_png());
}

}  // namespace ostravel::appicon
