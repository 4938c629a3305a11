/*
 * Builds port descriptions from one of two sources and sorts them by how likely each port is to be
 * a board. list_ports picks the source, a JSON file or the system enumeration, and both fill the
 * same structure, so later steps need not know which one was used. port_tier classifies a single
 * port; rank_ports sorts by that tier, candidate_ports cuts off the last tier, and board_serials
 * reads the serial numbers of what is left. Nothing is remembered between calls.
 */
#include "ostravel/supervision/discovery.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPortInfo>

#include <algorithm>
#include <tuple>

namespace ostravel {

bool operator==(const PortDescription& a, const PortDescription& b)
{
    // Every field takes part, so a port whose description alone changed compares unequal, and an
    // absent identifier differs from a present 0.
    return std::tie(a.device, a.vid, a.pid, a.serial_number, a.manufacturer, a.product, a.description)
        == std::tie(b.device, b.vid, b.pid, b.serial_number, b.manufacturer, b.product, b.description);
}

bool code_point_less(const QString& a, const QString& b)
{
    // At the first unit where the texts differ, lifting the surrogates above the rest of the
    // Basic Multilingual Plane gives the order of the code points themselves.
    const char16_t* x = reinterpret_cast<const char16_t*>(a.utf16());
    const char16_t* y = reinterpret_cast<const char16_t*>(b.utf16());
    // The scan is bounded by the shorter length, so neither text is read past its end. If it finds
    // no difference, one text is a prefix of the other and the shorter sorts first; equal texts
    // give false, as std::sort requires.
    const auto [dx, dy] = std::mismatch(x, x + std::min(a.size(), b.size()), y);
    if (dx == x + std::min(a.size(), b.size()))
        return a.size() < b.size();
    // Surrogates move up to 0xF800-0xFFFF and the units from 0xE000 move down to 0xD800-0xF7FF, so
    // the two ranges swap without overlapping. U+FFFD ranks 0xF7FD, below the lead surrogate of
    // U+10000, 0xD800, which ranks 0xF800.
    const auto rank = [](char16_t unit) -> int {
        if (unit >= 0xD800 && unit <= 0xDFFF)
            return unit + 0x2000;
        if (unit >= 0xE000)
            return unit - 0x800;
        return unit;
    };
    return rank(*dx) < rank(*dy);
}

bool is_usb_port(const PortDescription& port)
{
    return port.vid.has_value();
}

bool is_dfu_port(const PortDescription& port)
{
    // An absent identifier never equals a number, so a port lacking either one is not a DFU port.
    return port.vid == DFU_VID && port.pid == DFU_PID;
}

int port_tier(const PortDescription& port)
{
    if (port.vid == DEFAULT_VID && port.pid == DEFAULT_PID)
        return EXACT_MATCH;
    QStringList texts;
    for (const auto* text : {&port.product, &port.manufacturer, &port.description}) {
        if (*text && !(*text)->isEmpty())
            texts << **text;
    }
    // The space keeps a hint from matching across the end of one text and the start of the next.
    // The hints must stay lower-case, since only the port's texts are lowered here.
    const QString names = texts.join(u' ').toLower();
    for (const char* hint : NAME_HINTS) {
        if (names.contains(QLatin1String(hint)))
            return NAME_MATCH;
    }
    return UNKNOWN_PORT;
}

std::vector<PortDescription> rank_ports(const std::vector<PortDescription>& ports)
{
    // Each tier is worked out once, not at every comparison. The pointers refer to the caller's
    // vector, which outlives this call, so sorting moves no descriptions.
    std::vector<std::pair<int, const PortDescription*>> keyed;
    keyed.reserve(ports.size());
    for (const auto& port : ports)
        keyed.emplace_back(port_tier(port), &port);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return code_point_less(a.second->device, b.second->device);
    });
    std::vector<PortDescription> ranked;
    ranked.reserve(ports.size());
    for (const auto& entry : keyed)
        ranked.push_back(*entry.second);
    return ranked;
}

std::vector<PortDescription> candidate_ports(const std::vector<PortDescription>& ports)
{
    std::vector<PortDescription> ranked = rank_ports(ports);
    ranked.erase(std::remove_if(ranked.begin(), ranked.end(),
                                [](const PortDescription& port) { return port_tier(port) == UNKNOWN_PORT; }),
                 ranked.end());
    return ranked;
}

std::vector<QString> board_serials(const std::vector<PortDescription>& ports)
{
    std::vector<QString> serials;
    for (const auto& port : candidate_ports(ports)) {
        if (port.serial_number && !port.serial_number->isEmpty())
            serials.push_back(*port.serial_number);
    }
    return serials;
}

namespace {

std::optional<QString> present_text(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Reads one optional field of a listing entry; false when the value has the wrong type.
bool read_text(const QJsonObject& entry, const char* key, std::optional<QString>& out)
{
    const QJsonValue value = entry.value(QLatin1String(key));
    // A missing or null value succeeds and leaves `out` untouched; it ends up absent because
    // read_port_list passes fields of a fresh PortDescription.
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool read_number(const QJsonObject& entry, const char* key, std::optional<int>& out)
{
    const QJsonValue value = entry.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The range is tested before the cast because converting a double that does not fit an int is
    // undefined. 65535 passes, 65536 fails the range, and 1.5 fails because the cast gives 1.
    if (number < 0 || number > 0xFFFF || number != static_cast<int>(number))
        return false;
    out = static_cast<int>(number);
    return true;
}

}  // namespace

std::vector<PortDescription> list_system_ports()
{
    std::vector<PortDescription> ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& info : infos) {
        PortDescription port;
        port.device = info.systemLocation();
        // The has... checks keep an identifier that is really 0 apart from one the system did not
        // report.
        if (info.hasVendorIdentifier())
            port.vid = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            port.pid = info.productIdentifier();
        port.serial_number = present_text(info.serialNumber());
        // The library has no product string of its own: on Linux its description is the USB
        // product text, so product stays absent rather than repeat it.
        port.manufacturer = present_text(info.manufacturer());
        port.description = present_text(info.description());
        ports.push_back(std::move(port));
    }
    return ports;
}

std::vector<PortDescription> read_port_list(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return {};
    std::vector<PortDescription> ports;
    const QJsonArray entries = document.array();
    for (const QJsonValue& value : entries) {
        if (!value.isObject())
            return {};
        const QJsonObject entry = value.toObject();
        const QJsonValue device = entry.value(QLatin1String("device"));
        if (!device.isString() || device.toString().isEmpty())
            return {};
        PortDescription port;
        port.device = device.toString();
        // Reading stops at the first bad field, and the return below also drops the ports already
        // collected: if the third entry has "vid" as a text, the first two are lost with it.
        const bool well_formed = read_number(entry, "vid", port.vid) && read_number(entry, "pid", port.pid)
            && read_text(entry, "serial", port.serial_number) && read_text(entry, "manufacturer", port.manufacturer)
            && read_text(entry, "product", port.product) && read_text(entry, "description", port.description);
        if (!well_formed)
            return {};
        ports.push_back(std::move(port));
    }
    return ports;
}

std::vector<PortDescription> list_ports()
{
    const QString path = qEnvironmentVariable(PORT_LIST_VARIABLE);
    // Once the variable names a file, there is no fallback: an unreadable file gives an empty
    // list, not the system's ports.
    if (!path.isEmpty())
        return read_port_list(path);
    return list_system_ports();
}

}  // namespace ostravel
