#pragma once
// Which serial ports may be boards. A port is described by what the serial-port library lists of
// it; the free functions here tell a USB port, a board held in its bootloader (DFU mode) and how
// likely a port is to be a board in normal mode (its tier), and order ports for probing. They
// hold no state and do no input or output.
//
// The port listing is the one seam through which the program learns of ports: by default the
// system's enumeration; when OSTRAVEL_PORT_LIST names a file, that file instead, read afresh at
// every listing, so the whole program can run against simulated boards.

#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace ostravel {

// One entry of a port listing. An absent value is told apart from 0 and from the empty text.
struct PortDescription
{
    QString device;                      // the serial device path
    std::optional<int> vid;              // USB vendor identifier; absent when not a USB device
    std::optional<int> pid;              // USB product identifier
    std::optional<QString> serial_number;
    std::optional<QString> manufacturer;
    std::optional<QString> product;
    std::optional<QString> description;

    friend bool operator==(const PortDescription& a, const PortDescription& b);
    friend bool operator!=(const PortDescription& a, const PortDescription& b) { return !(a == b); }
};

// A board in normal mode with its default identity.
inline constexpr int DEFAULT_VID = 0x1915;
inline constexpr int DEFAULT_PID = 0x530A;
// Lower-case words sought in a port's texts: the product word and the maker's name.
inline constexpr std::array<const char*, 2> NAME_HINTS{"ostravel", "marlquest"};
// A board in DFU mode.
inline constexpr int DFU_VID = 0x2FE3;
inline constexpr int DFU_PID = 0x0100;

// Tiers: a smaller tier is more likely a board and is probed first.
inline constexpr int EXACT_MATCH = 0;   // wears the default normal-mode identity
inline constexpr int NAME_MATCH = 1;    // a name hint occurs in its texts
inline constexpr int UNKNOWN_PORT = 2;  // any other port
// Readable name of each tier, indexed by tier.
inline constexpr std::array<const char*, 3> TIER_NAMES{"exact VID/PID", "name match", "other CDC port"};

// Compares texts by code point (QString's own order compares UTF-16 units, which differs once a
// text holds characters beyond the Basic Multilingual Plane).
bool code_point_less(const QString& a, const QString& b);

// The port has a USB vendor identifier, whatever its value (0 included).
bool is_usb_port(const PortDescription& port);
// The port wears the DFU-mode identity (both identifiers).
bool is_dfu_port(const PortDescription& port);
// EXACT_MATCH for the default identity (both identifiers), else NAME_MATCH when a hint occurs in
// the lower-cased product, manufacturer and description texts, else UNKNOWN_PORT. Tests neither
// is_usb_port nor is_dfu_port.
int port_tier(const PortDescription& port);
// Every port, sorted by (tier, device path in code-point order); ties keep their given order.
std::vector<PortDescription> rank_ports(const std::vector<PortDescription>& ports);
// rank_ports without the UNKNOWN_PORT ports.
std::vector<PortDescription> candidate_ports(const std::vector<PortDescription>& ports);
// The non-empty serial numbers of the candidate ports, in their order (repeats kept).
std::vector<QString> board_serials(const std::vector<PortDescription>& ports);

// Lists the computer's serial ports.
using PortLister = std::function<std::vector<PortDescription>()>;

// The environment variable that redirects the listing to a file.
inline constexpr char PORT_LIST_VARIABLE[] = "OSTRAVEL_PORT_LIST";

// The system's enumeration (QSerialPortInfo). The library gives no way to tell an absent text
// from an empty one, so an empty text is listed as absent.
std::vector<PortDescription> list_system_ports();
// A JSON array of {"device", "vid", "pid", "serial", "manufacturer", "product", "description"},
// numbers or null, texts or null (a missing key is null). A missing, unreadable or malformed file,
// or one entry that is malformed, lists no port.
std::vector<PortDescription> read_port_list(const QString& path);
// The program's listing: read_port_list of the file OSTRAVEL_PORT_LIST names when it is set and
// not empty, else list_system_ports.
std::vector<PortDescription> list_ports();

}  // namespace ostravel
