/*
 * Answers the AT commands that create, configure, start and restart broadcasts by changing the
 * board state the model passes in. The constructor binds each command name to a Shared method,
 * which checks the command's form, looks up the instance or subgroup it names, and then applies
 * the change or returns a refusal. An empty result means the form was not one handled here. Shared
 * also keeps what a restart draws on, the saved state and a pending USB ID, behind a mutex because
 * the test's setters reach it too.
 */
#include "support/fake_source_ops.h"

#include "ostravel/at/protocol.h"
#include "ostravel/versions.h"

#include <mutex>
#include <stdexcept>

namespace ostravel::test {

namespace {

// STARTING counts as on, like STREAMING, but no handler here assigns it; it is met only when the
// state already holds it.
constexpr int STARTING = 1;
constexpr int STREAMING = 2;
constexpr int STOPPED = 3;

// Turns the exception for malformed text into an empty result that handlers can test; other
// exceptions pass through.
std::optional<qint64> number(const QString& arg, int base = 10)
{
    try {
        return at::int_field(arg, base);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// Handlers call this before indexing the arguments: the exact count is what makes their args[n]
// valid.
bool is_set(const AtCommand& c, size_t args)
{
    return c.form == AtCommand::Form::Set && c.args.size() == args;
}

// Upper-cased so that tags match in any letter case: "lang" is taken as LANG.
QByteArray tag_at(const AtCommand& c, size_t index)
{
    return c.args[index].toUpper().toUtf8();
}

}  // namespace

struct FakeSourceOps::Shared
{
    mutable std::mutex guard;
    FakeSourceOptions options;
    FakeBoardState saved;
    bool storage = true;
    int restarts = 0;
    // Set by USBID and cleared by the next restart or factory reset.
    std::optional<std::pair<int, int>> stored_usb_id;

    bool predates(const versions::Version& floor) const
    {
        return versions::predates(QString::fromUtf8(options.firmware), floor);
    }

    // The instance a command addresses, or the refusal.
    FakeInstance* instance(FakeBoardState& s, const AtCommand& c, std::optional<Reply>& refusal) const
    {
        const auto n = number(c.args.front());
        const auto it = n ? s.instances.find(*n) : s.instances.end();
        if (it == s.instances.end()) {
            // Text that is no number gets a plain error; a number without an instance gets 22.
            refusal = n ? Reply::cme("22") : Reply::error();
            return nullptr;
        }
        // Deleting, starting and stopping are let through whatever the state; other commands get
        // 13 while the broadcast is on.
        if (c.name != "PBSRCDEL" && c.name != "PBSRCSTART" && c.name != "PBSRCSTOP"
            && (it->second.state == STREAMING || it->second.state == STARTING)) {
            refusal = Reply::cme("13");
            return nullptr;
        }
        return &it->second;
    }

    FakeSubgroup* subgroup(FakeBoardState& s, const AtCommand& c, std::optional<Reply>& refusal) const
    {
        FakeInstance* i = instance(s, c, refusal);
        if (!i)
            return nullptr;
        const auto g = number(c.args[1]);
        // An index that does not parse is refused as 37 too. With two subgroups, 0 and 1 pass and
        // 2 does not.
        if (!g || *g < 0 || *g >= qint64(i->subgroups.size())) {
            refusal = Reply::cme("37");
            return nullptr;
        }
        return &i->subgroups[size_t(*g)];
    }

    std::optional<Reply> create(FakeBoardState& s, const AtCommand& c)
    {
        if (c.form != AtCommand::Form::Run)
            return std::nullopt;
        qint64 n = 0;
        std::lock_guard lock(guard);
        // Without a fixed number the search starts at 0 and stops at the first gap: with instances
        // 0, 1 and 3, the new one is 2.
        if (options.created)
            n = *options.created;
        else
            while (s.instances.count(n))
                ++n;
        s.instances[n] = FakeInstance{};
        return Reply::ok({"+PBSRCCREATE: " + QByteArray::number(n)});
    }

    std::optional<Reply> remove(FakeBoardState& s, const AtCommand& c)
    {
        if (!is_set(c, 1))
            return std::nullopt;
        std::optional<Reply> refusal;
        if (!instance(s, c, refusal))
            return refusal;
        // Parsed afresh; instance() has already found this number, so the result cannot be empty
        // here.
        s.instances.erase(*number(c.args.front()));
        return Reply::ok();
    }

    std::optional<Reply> configure(FakeBoardState& s, const AtCommand& c)
    {
        if (!is_set(c, 3))
            return std::nullopt;
        std::optional<Reply> refusal;
        FakeInstance* i = instance(s, c, refusal);
        if (!i)
            return refusal;
        const QByteArray tag = tag_at(c, 1);
        const QString& value = c.args[2];
        // Parsed whatever the tag, though NAME, CODE and ID take the text as it is; an empty
        // result only rules out PRESET and SUBGROUPS.
        const auto n = number(value);
        if (tag == "NAME") {
            i->name = value.toUtf8();
        } else if (tag == "PRESET" && n && *n >= 0 && *n <= 5) {
            // Presets 4 and 5 depend on the firmware, 0 to 3 do not. A refusal leaves the old
            // preset in place.
            if (*n >= 4 && predates(versions::PRESET_24K_FLOOR))
                return Reply::cme("22");
            i->preset = int(*n);
        } else if (tag == "CODE" && !predates(*versions::ENCRYPTION_FLOOR)) {
            i->code = value.toUtf8();
        } else if (tag == "ID" && !predates(versions::BROADCAST_ID_FLOOR)) {
            i->identifier = value.toUtf8();
        } else if (tag == "SUBGROUPS" && n && (*n == 1 || *n == 2) && !predates(versions::DUAL_MONO_FLOOR)) {
            if (*n == 2 && predates(*versions::SECOND_STREAM_FLOOR))
                return Reply::cme("22");
            // Resizing keeps the subgroups that remain: going from 2 to 1 drops the last, from 1
            // to 2 adds a default one.
            i->subgroups.resize(size_t(*n));
        } else {
            // A known tag whose condition fails falls through to here, so an out-of-range value is
            // answered like an unknown tag.
            return Reply::cme("22");
        }
        return Reply::ok();
    }

    std::optional<Reply> configure_subgroup(FakeBoardState& s, const AtCommand& c)
    {
        if (!is_set(c, 4))
            return std::nullopt;
        std::optional<Reply> refusal;
        FakeSubgroup* g = subgroup(s, c, refusal);
        if (!g)
            return refusal;
        const QByteArray tag = tag_at(c, 2);
        const QString& value = c.args[3];
        const auto n = number(value);
        // AUD_SRC and STREAMS have no firmware floor. STREAMS resizes the locations in place: one
        // stream at location 1 becomes two at 1 and 0.
        if (tag == "LANG" && !predates(versions::SUBGROUP_CONFIG_FLOOR))
            g->lang = value.toUtf8();
        else if (tag == "NAME" && !predates(versions::SUBGROUP_NAME_FLOOR))
            g->name = value.toUtf8();
        else if (tag == "AUD_SRC" && n && *n >= 0 && *n <= 3)
            g->channel = int(*n);
        else if (tag == "STREAMS" && n && (*n == 1 || *n == 2))
            g->locations.resize(size_t(*n), 0);
        else
            return Reply::cme("22");
        return Reply::ok();
    }

    std::optional<Reply> locate(FakeBoardState& s, const AtCommand& c)
    {
        if (!is_set(c, 5))
            return std::nullopt;
        std::optional<Reply> refusal;
        FakeSubgroup* g = subgroup(s, c, refusal);
        if (!g)
            return refusal;
        const auto k = number(c.args[2]);
        // The stream index is checked before the tag and value, so a command wrong in both gets
        // 37, not 22.
        if (!k || *k < 0 || *k >= qint64(g->locations.size()))
            return Reply::cme("37");
        const auto location = number(c.args[4]);
        if (tag_at(c, 3) != "LOC" || !location)
            return Reply::cme("22");
        g->locations[size_t(*k)] = *location;
        return Reply::ok();
    }

    std::optional<Reply> start_or_stop(FakeBoardState& s, const AtCommand& c, bool start)
    {
        if (!is_set(c, 1))
            return std::nullopt;
        std::optional<Reply> refusal;
        FakeInstance* i = instance(s, c, refusal);
        if (!i)
            return refusal;
        const bool on = i->state == STREAMING || i->state == STARTING;
        // Covers both refusals: a start while on and a stop while off. A broadcast in STARTING can
        // therefore be stopped but not started again.
        if (on == start)
            return Reply::cme("120");
        i->state = start ? STREAMING : STOPPED;
        return Reply::ok();
    }

    std::optional<Reply> board_wide(FakeBoardState& s, const AtCommand& c)
    {
        // Held for the whole command, so saved() cannot copy a state while it is being replaced.
        // The mutex is not recursive: helpers called from here, such as predates(), must not take
        // it.
        std::lock_guard lock(guard);
        if (c.name == "BTDEVNAME" && is_set(c, 1)) {
            s.device_name = c.args[0].toUtf8();
        } else if (c.name == "AUDDEVSET" && is_set(c, 1)) {
            const auto index = number(c.args[0]);
            if (!index || !s.inputs.count(*index))
                return Reply::cme("22");
            s.input = *index;
        } else if (c.name == "USBID" && is_set(c, 2)) {
            const auto vid = number(c.args[0], 16);
            const auto pid = number(c.args[1], 16);
            // Checked before the storage, so a malformed identifier gets 22 even while storage is
            // unavailable.
            if (predates(versions::USBID_FLOOR) || !vid || !pid)
                return Reply::cme("22");
            if (!storage)
                return Reply::cme("13");
            stored_usb_id = std::make_pair(int(*vid), int(*pid));
        } else if (c.name == "CONFSAVE" && c.form == AtCommand::Form::Run) {
            if (!storage)
                return Reply::cme("13");
            saved = s;
        } else if ((c.name == "REBOOT" || c.name == "CONFDEF") && c.form == AtCommand::Form::Run) {
            // A factory reset replaces the saved state first, so later restarts return to the
            // factory state as well.
            if (c.name == "CONFDEF")
                saved = options.factory;
            s = saved;
            // Applied after the restore, which would otherwise overwrite the identifiers. A
            // factory reset skips this step and just drops the pending pair.
            if (stored_usb_id && c.name == "REBOOT") {
                s.vid = stored_usb_id->first;
                s.pid = stored_usb_id->second;
            }
            stored_usb_id.reset();
            // Counted before the reply is built, so a restart whose answer is held at the gate is
            // already in the count.
            ++restarts;
            // A held answer comes while the program waits for it: give a loaded machine time to read.
            const int gated_read_ms = options.restart_gate.isEmpty() ? 50 : 2000;
            // Four outcomes: OK then a hang-up, OK alone, silence, or a hang-up alone. A gate
            // delays the chosen one, but the state above has already changed.
            Reply answer = !options.restart_hangs_up ? (options.restart_answered ? Reply::ok() : Reply::silent())
                : options.restart_answered           ? Reply::ok().then_hang_up(gated_read_ms)
                                                     : Reply::hang_up();
            if (!options.restart_gate.isEmpty())
                answer = answer.after_release(options.restart_gate);
            return answer;
        } else {
            return std::nullopt;
        }
        return Reply::ok();
    }
};

FakeSourceOps::FakeSourceOps(FakeBoardModel model, FakeSourceOptions options)
    : _shared(std::make_shared<Shared>())
{
    _shared->options = std::move(options);
    _shared->saved = model.state();
    // The handlers capture this pointer rather than the object, so the shared state lives as long
    // as they do, even once the FakeSourceOps is gone.
    const std::shared_ptr<Shared> shared = _shared;
    using Member = std::optional<Reply> (Shared::*)(FakeBoardState&, const AtCommand&);
    const auto bind = [shared](Member member) {
        return [shared, member](FakeBoardState& s, const AtCommand& c) { return ((*shared).*member)(s, c); };
    };
    model.handle("PBSRCCREATE", bind(&Shared::create));
    model.handle("PBSRCDEL", bind(&Shared::remove));
    model.handle("PBSRCCONF", bind(&Shared::configure));
    model.handle("PBGRPCONF", bind(&Shared::configure_subgroup));
    model.handle("PBSTRMCONF", bind(&Shared::locate));
    model.handle("PBSRCSTART", [shared](FakeBoardState& s, const AtCommand& c) { return shared->start_or_stop(s, c, true); });
    model.handle("PBSRCSTOP", [shared](FakeBoardState& s, const AtCommand& c) { return shared->start_or_stop(s, c, false); });
    for (const QByteArray name : {"BTDEVNAME", "AUDDEVSET", "USBID", "CONFSAVE", "REBOOT", "CONFDEF"})
        model.handle(name, bind(&Shared::board_wide));
}

// An empty number brings back the search for the lowest free one.
void FakeSourceOps::set_created_number(std::optional<int> number)
{
    std::lock_guard lock(_shared->guard);
    _shared->options.created = number;
}

// Only USBID and CONFSAVE consult this; a restart still restores the saved state while storage is
// unavailable.
void FakeSourceOps::set_storage_available(bool available)
{
    std::lock_guard lock(_shared->guard);
    _shared->storage = available;
}

int FakeSourceOps::restarts() const
{
    std::lock_guard lock(_shared->guard);
    return _shared->restarts;
}

std::optional<std::pair<int, int>> FakeSourceOps::stored_usb_id() const
{
    std::lock_guard lock(_shared->guard);
    return _shared->stored_usb_id;
}

FakeBoardState FakeSourceOps::saved() const
{
    std::lock_guard lock(_shared->guard);
    return _shared->saved;
}

// Takes no lock because the firmware is not written after the constructor. The reference is valid
// only while the shared state lives.
const QByteArray& FakeSourceOps::firmware() const
{
    return _shared->options.firmware;
}

}  // namespace ostravel::test
