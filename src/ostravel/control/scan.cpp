/*
 * Builds the scan operation and turns its answer lines into broadcast records. The operation holds
 * two listening windows that share one state: the length goes in when the operation is built, each
 * window's command reads it from there, and the absorb functions put the parsed list back. Whether
 * the second window runs depends only on whether the first left a list. Apart from that, the
 * identifiers of the user's own encrypted boards can be gathered from their statuses and used to
 * correct the encrypted marks in a found list.
 */
#include "ostravel/control/scan.h"

#include "ostravel/at/protocol.h"
#include "ostravel/control/source_steps.h"
#include "ostravel/status/record.h"
#include "ostravel/strings.h"

#include <QSet>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace ostravel {
namespace {

const QString SCAN_TAG = QStringLiteral("+PBSNKSCAN");
const QString FOUND = QStringLiteral("found");
const QString SECONDS = QStringLiteral("seconds");

// A number written as int_field reads it, whatever its size: "0x" and hexadecimal digits, or
// an optional sign and decimal digits.
bool has_number_shape(const QString& field)
{
    // Quotes and outer space go first and the rest is lowered, so "0X1F" in quotes becomes 0x1f,
    // loses its prefix and passes as the hexadecimal digits 1f. Without the prefix, 1f fails,
    // since letters count only after 0x.
    QString v = at::strip(field);
    while (v.startsWith(u'"'))
        v.remove(0, 1);
    while (v.endsWith(u'"'))
        v.chop(1);
    v = at::strip(v).toLower();
    const bool hex = v.startsWith(u"0x");
    if (hex)
        v.remove(0, 2);
    else if (v.startsWith(u'+') || v.startsWith(u'-'))
        v.remove(0, 1);
    // all_of is true for an empty text, so the emptiness test is what turns away a bare sign or a
    // bare "0x".
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), [hex](QChar c) {
        return (c >= u'0' && c <= u'9') || (hex && c >= u'a' && c <= u'f');
    });
}

// Any non-zero number marks the broadcast encrypted, one too large for 64 bits included;
// anything that is no number does not.
bool encryption_flag(const QString& field)
{
    try {
        return at::int_field(field) != 0;
    } catch (const std::invalid_argument&) {
        // A field that int_field refused but that still looks like a number is taken as too large,
        // and so as non-zero: twenty nines in a row mean encrypted, the word "yes" does not.
        return has_number_shape(field);
    }
}

// A field left empty and a field beyond the end of the line both come back as absent, so callers
// need not tell short lines from blank fields.
std::optional<QString> field_at(const std::vector<QString>& fields, size_t index)
{
    if (index < fields.size() && !fields[index].isEmpty())
        return fields[index];
    return std::nullopt;
}

// The command takes its length from the operation state when it is built, while the timeout is
// fixed here from the argument. The two must agree, and the state must hold SECONDS before the
// command is asked for.
Step window(const QString& key, const QString& doing, int seconds, AbsorbFn absorb)
{
    Step step(key, doing, strings::NOTHING_CHANGED_ON_BOARD, strings::UNKNOWN_SCAN, [](const OpState& state) {
        return QStringLiteral("AT+PBSNKSCAN=") + QString::number(state.get<int>(SECONDS));
    });
    step.absorb = std::move(absorb);
    step.timeout = scan_timeout(seconds);
    return step;
}

}  // namespace

double scan_timeout(int seconds)
{
    // A negative length counts as zero, so the limit never falls below the usual answer time.
    return std::max(seconds, 0) + at::RESPONSE_TIMEOUT;
}

Operation scan_for_broadcasts(int seconds)
{
    const QString count = QString::number(seconds);
    Step first = window(QStringLiteral("Scan"), strings::fill(strings::DOING_SCAN, {{"seconds", count}}), seconds,
                        _absorb_first_scan);
    Step again = window(QStringLiteral("Scan again"), strings::fill(strings::DOING_SCAN_AGAIN, {{"seconds", count}}),
                        seconds, _absorb_scan);
    // Tests for the key, not for the list's content: an empty list stored by the first window
    // would also skip this one.
    again.skip = [](const OpState& state) { return state.contains(FOUND); };

    Operation operation(strings::OP_SCAN, {first, again});
    // With this false, interruption_warning stays silent when the window is closed during a scan.
    operation.changes = false;
    operation.rereads = REREADS_NOTHING;
    operation.note = strings::SCAN_NOTE;
    operation.state.set(SECONDS, seconds);
    return operation;
}

std::vector<Broadcast> parse_scan_results(const QStringList& lines)
{
    std::vector<Broadcast> found;
    QSet<QString> seen;
    for (const QString& line : lines) {
        if (!line.startsWith(SCAN_TAG))
            continue;
        const std::vector<QString> fields = at::split_fields(line);
        // The first two fields must both be filled for a record to be made; the remaining ones may
        // be missing.
        if (fields.size() < 2 || fields[0].isEmpty() || fields[1].isEmpty())
            continue;
        // Identifiers are compared here exactly as the board wrote them.
        if (seen.contains(fields[1]))
            continue;  // the first line of an identifier wins and keeps its place
        seen.insert(fields[1]);
        // A line that ends before its third field counts as not encrypted.
        const bool encrypted = fields.size() > 2 && encryption_flag(fields[2]);
        found.emplace_back(fields[0], fields[1], encrypted, field_at(fields, 3), field_at(fields, 4),
                           field_at(fields, 5));
    }
    return found;
}

std::optional<QString> _absorb_first_scan(const at::Response& response, OpState& state)
{
    std::vector<Broadcast> found = parse_scan_results(response.lines);
    if (!found.empty())
        state.set(FOUND, std::move(found));
    return std::nullopt;
}

std::optional<QString> _absorb_scan(const at::Response& response, OpState& state)
{
    state.set(FOUND, parse_scan_results(response.lines));
    return std::nullopt;
}

QStringList own_encrypted_identifiers(const std::vector<const BoardStatus*>& statuses)
{
    QStringList own;
    for (const BoardStatus* status : statuses) {
        // An encryption not yet read differs from true just as false does, so neither adds an
        // identifier.
        if (!status || status->encrypted != std::optional<bool>(true))
            continue;
        const Reading& id = status->identifier;
        // A reading can hold text and still not be a real identifier; the two flags keep such text
        // out, as it could mark a stranger's broadcast.
        if (id.text && !id.text->isEmpty() && !id.unrecognised && !id.placeholder)
            own.append(*id.text);
    }
    return own;
}

std::vector<Broadcast> mark_own_encrypted(const std::vector<Broadcast>& found, const QStringList& own_identifiers)
{
    QSet<QString> own;
    for (const QString& id : own_identifiers)
        own.insert(format_identifier(id));
    std::vector<Broadcast> marked = found;
    if (own.isEmpty())
        return marked;
    // Marks are only added: a broadcast that the scan reported as encrypted stays so whether or
    // not it is one of the user's own.
    for (Broadcast& broadcast : marked) {
        if (own.contains(format_identifier(broadcast.source_id)))
            broadcast.encrypted = true;
    }
    return marked;
}

}  // namespace ostravel
