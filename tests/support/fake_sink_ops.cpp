/*
 * Answers the listener commands of a fake board: join, stop, configure, scan and explore. Joins
 * are read from the raw line by a responder on the board, while the others are handlers added to
 * the model. The listener's state lives in the model under the model's lock; the scripted answers
 * and the record of joins live in Shared under its own mutex. Scans and explores use scripted
 * replies first and otherwise describe the broadcasts of another model given to hear().
 */
#include "support/fake_sink_ops.h"

#include "support/fake_board.h"

#include "ostravel/at/protocol.h"

#include <QMutex>
#include <QMutexLocker>

#include <deque>
#include <map>
#include <stdexcept>

namespace ostravel::test {

namespace {

constexpr int LISTENER_IDLE = 0;
constexpr int LISTENER_STREAMING = 2;
constexpr int LISTENER_SEARCHING = 5;
constexpr int BROADCAST_STREAMING = 2;

QByteArray quoted(const QByteArray& text)
{
    QByteArray doubled = text;
    // Doubling inner quotes keeps the text one field: say "hi" goes out as "say ""hi""".
    doubled.replace('"', "\"\"");
    return '"' + doubled + '"';
}

// The scan lines of the broadcasts `state` has on the air.
QByteArrayList on_air(const FakeBoardState& state, const QByteArray& address)
{
    QByteArrayList lines;
    for (const auto& [number, instance] : state.instances) {
        if (instance.state != BROADCAST_STREAMING)
            continue;
        // The third field is 1 when the broadcast has a code. A default instance 0 on the air
        // gives "Broadcast",0A1B2C,0, then the address, then 1,0.
        lines << "+PBSNKSCAN: " + quoted(instance.name) + ',' + instance.identifier + ','
                     + (instance.code.isEmpty() ? "0" : "1") + ',' + address + ",1," + QByteArray::number(number);
    }
    return lines;
}

// The explore answer of the broadcast `identifier` that `state` has on the air, or absent.
std::optional<Reply> structure(const FakeBoardState& state, const QString& identifier)
{
    for (const auto& [number, instance] : state.instances) {
        if (instance.state != BROADCAST_STREAMING || QString::fromUtf8(instance.identifier) != identifier)
            continue;
        // For a default instance the lines after the PD line end in SUBGROUPS,1, then
        // 0,CODEC,06,0000,0000, 0,LANG,eng, 0,STREAMS,2, 0,0,LOC,1 and 0,1,LOC,2. An unset
        // language or name leaves its line out instead of sending an empty value.
        QByteArrayList lines{"+PBSNKEXPLORE: PD,40000",
                             "+PBSNKEXPLORE: SUBGROUPS," + QByteArray::number(qsizetype(instance.subgroups.size()))};
        for (size_t g = 0; g < instance.subgroups.size(); ++g) {
            const FakeSubgroup& subgroup = instance.subgroups[g];
            const QByteArray head = "+PBSNKEXPLORE: " + QByteArray::number(qsizetype(g)) + ',';
            lines << head + "CODEC,06,0000,0000";
            if (subgroup.lang)
                lines << head + "LANG," + *subgroup.lang;
            if (subgroup.name)
                lines << head + "NAME," + quoted(*subgroup.name);
            lines << head + "STREAMS," + QByteArray::number(qsizetype(subgroup.locations.size()));
            for (size_t s = 0; s < subgroup.locations.size(); ++s)
                lines << head + QByteArray::number(qsizetype(s)) + ",LOC," + QByteArray::number(subgroup.locations[s]);
        }
        return Reply::ok(lines);
    }
    return std::nullopt;
}

// Where the quoted text that opens `rest` ends (the index after its closing quote), or -1.
qsizetype end_of_quoted(const QByteArray& rest)
{
    // Starts at 1 to skip the opening quote. For "a""b",1 the pair at 2 and 3 is stepped over, and
    // the quote at 5 closes the text, so the result is 6, the index of the comma.
    for (qsizetype i = 1; i < rest.size(); ++i) {
        if (rest[i] != '"')
            continue;
        if (i + 1 < rest.size() && rest[i + 1] == '"') {
            ++i;  // a doubled quote stands for one
            continue;
        }
        return i + 1;
    }
    return -1;
}

// Turns the exception for an unreadable integer into an absent value, so that a handler can answer
// with an error code.
std::optional<qint64> number(const QString& field)
{
    try {
        return at::int_field(field);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

}  // namespace

// Tells three shapes of join apart: an unquoted identifier with an optional code; a quoted name
// followed by a quoted code and an identifier; and a quoted name followed by a bare 0 or 1 and an
// optional code. A join command that fits none is still returned, with the form left at its
// default, so absent means only that the line is another command.
std::optional<SinkJoin> parse_sink_join(const QByteArray& line)
{
    static const QByteArray prefix = "AT+PBSNKSTART=";
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QByteArray rest = line.mid(prefix.size());
    const std::vector<QString> f = at::split_fields(QString::fromUtf8(rest));
    SinkJoin join;
    if (!rest.startsWith('"')) {
        if (f.size() == 1 || f.size() == 2) {
            join.form = SinkJoin::Form::ById;
            join.id = f[0];
            if (f.size() == 2)
                join.code = f[1];
        }
        return join;
    }
    const qsizetype end = end_of_quoted(rest);
    // The raw bytes must decide, since the split fields no longer show their quotes. In
    // "Hall","1",0A1B2C the 1 is a code, while in "Hall",1,abc it is the exact flag. An unclosed
    // name gives -1 and counts as having no code after it.
    const bool code_follows = end > 0 && rest.mid(end).startsWith(",\"");
    if (code_follows && f.size() == 3) {
        join.form = SinkJoin::Form::ByName;
        join.name = f[0];
        join.code = f[1];
        join.id = f[2];
    } else if (!code_follows && (f.size() == 2 || f.size() == 3) && (f[1] == u"0" || f[1] == u"1")) {
        join.form = SinkJoin::Form::ByTypedName;
        join.name = f[0];
        join.exact = f[1] == u"1";
        if (f.size() == 3)
            join.code = f[2];
    }
    return join;
}

// Held by shared pointer in the handlers as well, so they keep working after the FakeSinkOps
// object is gone. The mutex guards every other field.
struct FakeSinkOps::Shared
{
    mutable QMutex mutex;
    QByteArray start_answer = "19";
    // Used up one per scan, whereas an entry in `explores` answers every explore of its source.
    std::deque<Reply> scan_windows;
    std::map<QString, Reply> explores;
    std::vector<SinkJoin> joins;
    std::optional<FakeBoardModel> heard;
    QByteArray address;
};

FakeSinkOps::FakeSinkOps(FakeBoard& board, FakeBoardModel& model)
    : _shared(std::make_shared<Shared>()), _model(model)
{
    const auto shared = _shared;
    // A responder rather than a model handler, because parse_sink_join() needs the raw quotes and
    // AtCommand arguments arrive unquoted. The model is captured as a copy that shares its state,
    // so edits here show in the caller's model.
    board.add_responder([shared, model](const QByteArray& command) mutable -> std::optional<Reply> {
        const auto join = parse_sink_join(command);
        if (!join)
            return std::nullopt;
        QByteArray answer;
        {
            // Released before model.edit(). The scan and explore handlers run under the model's
            // lock and then take this mutex, so holding it while asking for the model's lock could
            // deadlock.
            QMutexLocker lock(&shared->mutex);
            // Recorded before any check, so joins() also lists unreadable and refused attempts.
            shared->joins.push_back(*join);
            answer = shared->start_answer;
        }
        if (join->form == SinkJoin::Form::Unreadable)
            return Reply::error();
        std::optional<Reply> reply;
        model.edit([&](FakeBoardState& s) {
            // The check and the change happen inside one edit, so no other command can alter the
            // listener between them.
            if (s.sink_state != LISTENER_IDLE) {
                reply = Reply::cme("13");
                return;
            }
            // Code 19 is sent as an error and yet leaves the listener searching, so a stop is
            // needed before the next join. Any other code leaves the listener idle and its source
            // untouched.
            if (answer == "OK" || answer == "19") {
                s.sink_state = answer == "OK" ? LISTENER_STREAMING : LISTENER_SEARCHING;
                s.sink_source = (join->form == SinkJoin::Form::ById ? join->id : join->name).toUtf8();
            }
            reply = answer == "OK" ? Reply::ok() : Reply::cme(answer);
        });
        return reply;
    });

    model.handle("PBSNKSTOP", [](FakeBoardState& s, const AtCommand& c) -> std::optional<Reply> {
        if (c.form != AtCommand::Form::Run)
            return std::nullopt;
        // Stopping an idle listener is refused, so the second of two stops in a row gets 120.
        if (s.sink_state == LISTENER_IDLE)
            return Reply::cme("120");
        s.sink_state = LISTENER_IDLE;
        s.sink_source.reset();
        return Reply::ok();
    });
    model.handle("PBSNKCONF", [](FakeBoardState& s, const AtCommand& c) -> std::optional<Reply> {
        if (c.form != AtCommand::Form::Set || c.args.size() != 2)
            return std::nullopt;
        if (s.sink_state != LISTENER_IDLE)
            return Reply::cme("13");
        const auto side = number(c.args[1]);
        // LOC with a value that is no integer falls past both branches and gets 22, as an unknown
        // setting does. LOC,2 stores 2.
        if (c.args[0] == u"LOC" && side)
            s.sink_location = int(*side);
        else if (c.args[0] == u"LANG")
            s.sink_language = c.args[1].toUtf8();
        else
            return Reply::cme("22");
        return Reply::ok();
    });
    model.handle("PBSNKSCAN", [shared](FakeBoardState&, const AtCommand& c) -> std::optional<Reply> {
        if (c.form != AtCommand::Form::Set)
            return std::nullopt;
        QMutexLocker lock(&shared->mutex);
        // Without queued windows the answer is built from the heard model at that moment, so it
        // follows later changes there. With no model to hear, the scan succeeds with no lines.
        if (shared->scan_windows.empty())
            return Reply::ok(shared->heard ? on_air(shared->heard->state(), shared->address) : QByteArrayList());
        Reply window = shared->scan_windows.front();
        shared->scan_windows.pop_front();
        return window;
    });
    model.handle("PBSNKEXPLORE", [shared](FakeBoardState&, const AtCommand& c) -> std::optional<Reply> {
        if (c.form != AtCommand::Form::Set)
            return std::nullopt;
        QMutexLocker lock(&shared->mutex);
        const auto it = shared->explores.find(c.args[0]);
        if (it != shared->explores.end())
            return it->second;
        // Reached only without a scripted reply for this source. A source that is unknown or not
        // streaming gets 116.
        const std::optional<Reply> heard = shared->heard ? structure(shared->heard->state(), c.args[0]) : std::nullopt;
        return heard ? *heard : Reply::cme("116");
    });
}

void FakeSinkOps::set_start_answer(const QByteArray& final_or_code)
{
    QMutexLocker lock(&_shared->mutex);
    _shared->start_answer = final_or_code;
}

void FakeSinkOps::add_scan_window(const Reply& reply)
{
    QMutexLocker lock(&_shared->mutex);
    _shared->scan_windows.push_back(reply);
}

void FakeSinkOps::on_explore(const QString& source_id, const Reply& reply)
{
    QMutexLocker lock(&_shared->mutex);
    _shared->explores[source_id] = reply;
}

void FakeSinkOps::hear(FakeBoardModel source, const QByteArray& address)
{
    QMutexLocker lock(&_shared->mutex);
    // The copy shares its state with the caller's model, so a broadcast started or stopped after
    // this call changes what is heard.
    _shared->heard = std::move(source);
    _shared->address = address;
}

std::vector<SinkJoin> FakeSinkOps::joins() const
{
    QMutexLocker lock(&_shared->mutex);
    return _shared->joins;
}

bool FakeSinkOps::listening() const
{
    // True while searching as well as while streaming, so it holds after a join answered with 19.
    return _model.state().sink_state != LISTENER_IDLE;
}

}  // namespace ostravel::test
