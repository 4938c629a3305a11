#include "support/port_list_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace ostravel::test {

namespace {

QJsonValue json_of(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonValue json_of(const std::optional<int>& number)
{
    return number ? QJsonValue(*number) : QJsonValue(QJsonValue::Null);
}

}  // namespace

QByteArray port_list_json(const std::vector<PortDescription>& ports)
{
    QJsonArray entries;
    for (const auto& port : ports) {
        QJsonObject entry;
        entry.insert("device", port.device);
        entry.insert("vid", json_of(port.vid));
        entry.insert("pid", json_of(port.pid));
        entry.insert("serial", json_of(port.serial_number));
        entry.insert("manufacturer", json_of(port.manufacturer));
        entry.insert("product", json_of(port.product));
        entry.insert("description", json_of(port.description));
        entries.append(entry);
    }
    return QJsonDocument(entries).toJson();
}

PortDescription board_port(const QString& device, const QString& serial)
{
    PortDescription port;
    port.device = device;
    port.vid = DEFAULT_VID;
    port.pid = DEFAULT_PID;
    port.serial_number = serial;
    port.manufacturer = QStringLiteral("Ostravel");
    port.product = QStringLiteral("ZB310");
    return port;
}

PortListFile::PortListFile()
{
    _had_previous = qEnvironmentVariableIsSet(PORT_LIST_VARIABLE);
    _previous = qgetenv(PORT_LIST_VARIABLE);
    write({});
    qputenv(PORT_LIST_VARIABLE, QFile::encodeName(path()));
}

PortListFile::~PortListFile()
{
    if (_had_previous)
        qputenv(PORT_LIST_VARIABLE, _previous);
    else
        qunsetenv(PORT_LIST_VARIABLE);
}

QString PortListFile::path() const
{
    return _dir.filePath(QStringLiteral("ports.json"));
}

bool PortListFile::write(const std::vector<PortDescription>& ports)
{
    // Written whole and renamed into place, so a listing never reads half a file.
    QSaveFile file(path());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(port_list_json(ports));
    return file.commit();
}

}  // namespace ostravel::test
