/*
 * Turns a list of fake ports into a JSON array and puts it in place of the listing file in one
 * move.
 */
#include "support/port_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace ostravel::test {

namespace {

// Keeps an absent number apart from 0, which is written as a number.
QJsonValue number_or_null(const std::optional<int>& n)
{
    return n ? QJsonValue(*n) : QJsonValue(QJsonValue::Null);
}

QJsonValue text_or_null(const std::optional<QString>& s)
{
    return s ? QJsonValue(*s) : QJsonValue(QJsonValue::Null);
}

}  // namespace

bool write_port_list(const QString& path, const std::vector<FakePortInfo>& ports)
{
    QJsonArray list;
    for (const FakePortInfo& port : ports) {
        list.append(QJsonObject{
            {"device", port.device},
            {"vid", number_or_null(port.vid)},
            {"pid", number_or_null(port.pid)},
            {"serial", text_or_null(port.serial)},
            {"manufacturer", text_or_null(port.manufacturer)},
            {"product", text_or_null(port.product)},
            {"description", text_or_null(port.description)},
        });
    }
    // QSaveFile writes to a temporary file and renames it on commit, so a failure leaves the
    // earlier listing in place. An error in write also makes commit return false, which is why
    // write's own result is not looked at.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(list).toJson());
    return file.commit();
}

}  // namespace ostravel::test
