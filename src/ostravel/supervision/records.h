#pragma once
// What the supervisor knows of boards: one record per board under its board key, the probe of a
// port being identified, the timing constants, and the pure helpers the supervisor judges ports
// and answers with (board keys, the firmware text, why a port would not open).
//
// Records are parameterised on the worker type so that the supervisor can be driven by fake
// workers in tests; the program uses BoardRecord, whose worker is the real BoardWorker.

#include "ostravel/at/command.h"
#include "ostravel/supervision/discovery.h"

#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

namespace ostravel {

// Time-out of the "AT+CGMR" query of a probe, in seconds.
inline constexpr double IDENTIFY_TIMEOUT = 3.0;
// Wait before a port whose probe went unanswered is probed again, after its 1st, 2nd, 3rd, and
// 4th or later consecutive silent probe.
inline constexpr std::array<double, 4> SILENT_RETRY_BACKOFF{3.0, 6.0, 15.0, 30.0};
// Silent probes of an UNKNOWN_PORT port that still earn a retry.
inline constexpr int UNKNOWN_SILENT_RETRIES = 1;
// Probes of a port, since it was listed or last adopted, whose "AT+CGMR" got a bare "OK" and
// that are still probed again as if silent: that "OK" may have answered a command that an
// earlier connection left owed rather than this query.
inline constexpr int BARE_OK_RETRIES = 2;
static_assert(BARE_OK_RETRIES <= int(SILENT_RETRY_BACKOFF.size()), "each retry after a bare OK has its wait");
// A connected board is retired as silent when its worker's current run of unanswered commands
// holds at least this many commands and began at least this long before the tick.
inline constexpr int SILENCE_RETIRE_MIN_UNANSWERED = 3;
inline constexpr double SILENCE_RETIRE_WINDOW = 30.0;

enum class BoardState { Identifying, Connected, Unresponsive, Unavailable, Disconnected, InDfuMode, Updating };

// "identifying", "connected", "unresponsive", "unavailable", "disconnected", "in DFU mode",
// "updating".
QString to_text(BoardState state);

// One board. Written only by the supervisor; everyone else reads the records it hands out.
template <class Worker>
struct BasicBoardRecord
{
    QString key;                  // the board key; never changes
    std::optional<QString> port;  // the device path the board is on now; absent while disconnected
    BoardState state = BoardState::Identifying;
    std::optional<QString> serial;   // the board's USB serial number, when its port has one
    bool stable_identity = true;     // the key comes from the serial number, not from the path
    std::optional<QString> detail;   // while unavailable: why the port would not open
    std::optional<QString> firmware; // from the answer to "AT+CGMR"; kept while the board is away
    QStringList firmware_detail;     // every answer line of that query
    std::shared_ptr<Worker> worker;  // the command channel while connected or updating
    bool confirmed = false;          // answered "AT+CGMR" or was seen in DFU mode; never undone
};

// One port being identified: its worker is open and its answer to "AT+CGMR" is awaited.
template <class Worker>
struct Probe
{
    QString device;
    QString key;
    std::optional<QString> serial;  // the port's serial number when the key was made from it
    bool stable_identity = true;
    int tier = UNKNOWN_PORT;
    std::shared_ptr<Worker> worker;
    at::CommandFuture cgmr;
};

// A board key and whether it names the board wherever it is plugged in.
struct BoardKey
{
    QString key;
    bool stable = true;
    std::optional<QString> serial;  // the serial number the key was made from, when stable
};

// The key of a board whose port carries the non-empty serial number `serial`: the serial number
// itself, except that one beginning with "port:" or "serial:" gets "serial:" in front, so that no
// serial number can take the key of a board known by its path.
QString serial_key(const QString& serial);
// The serial number's key when the port has a non-empty one (stable), else "port:" and the
// device path (not stable: the same board on another path is another board).
BoardKey identity_key(const PortDescription& port);

struct FirmwareAnswer
{
    QString firmware;
    QStringList detail;
};
// The firmware text is the first non-empty double-quoted text of the first line, else what
// follows its first ':' (the whole line without one), trimmed; the detail is every line.
FirmwareAnswer parse_cgmr(const QStringList& lines);

// The sentence a board panel shows for a port that would not open: the failure's message (its
// type's name when empty), or one sentence for every refusal of access.
QString describe_open_failure(const QString& message, bool permission_denied);

// A port that no board record holds, as offered for a recovery update.
struct UnclaimedPort
{
    QString device;
    QString description;  // "" when absent
    bool is_dfu = false;
    std::optional<QString> serial;

    friend bool operator==(const UnclaimedPort& a, const UnclaimedPort& b);
};

// `text` between single quotes, a quote or backslash in it escaped with a backslash and the
// characters that could break a line escaped for display.
QString quoted(const QString& text);
// ['a', 'b'], or [] when empty.
QString quoted_list(const QStringList& texts);
// A retry time as the log writes it: "5.0", or "None" when the port waits to be unplugged.
QString retry_text(const std::optional<double>& retry);

}  // namespace ostravel
