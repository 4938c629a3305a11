/*
 * Answers a board's status queries from a plain state that a test can edit. A command line is
 * parsed into name, form and fields, then offered in order to the handlers registered under its
 * name until one gives a reply. A handler returns nothing for a form or field count it does not
 * serve, which passes the command on. Copies of a model share one state and one mutex, so the copy
 * held by a board's responder sees later edits.
 */
#include "support/fake_board_model.h"

#include "support/fake_board.h"

#include "ostravel/at/protocol.h"
#include "ostravel/status/vocabulary.h"

#include <QMutex>
#include <QMutexLocker>

#include <stdexcept>

namespace ostravel::test {

namespace {

// Indexed by state number, so the order matters: 2 is STREAMING in both lists, and only the
// listener's goes on to 4 and 5.
constexpr const char* BROADCAST_WORDS[] = {"IDLE", "STARTING", "STREAMING", "STOPPED"};
constexpr const char* LISTENER_WORDS[] = {"IDLE", "STARTING", "STREAMING", "STOPPED", "NOMATCH",
                                          "SEARCHING"};

// Turns the parser's exception into an absent value, so a malformed number becomes a refusal and
// does not escape on the board's thread.
std::optional<qint64> number(const QString& arg)
{
    try {
        return at::int_field(arg);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

// Quotes inside a text are doubled: Hall "A" is sent as "Hall ""A""". With bare_texts set, it goes
// out unquoted and unchanged.
QByteArray text(const FakeBoardState& s, QByteArray value)
{
    if (s.bare_texts)
        return value;
    return '"' + value.replace('"', "\"\"") + '"';
}

QByteArray num(qint64 n)
{
    return QByteArray::number(n);
}

// "+NAME: f1,f2,…" then OK.
Reply line(const AtCommand& c, const QByteArrayList& fields)
{
    return Reply::ok({"+" + c.name + ": " + fields.join(',')});
}

Reply no_such_instance()
{
    return Reply::cme("22");
}

Reply not_set()
{
    return Reply::cme("61");
}

Reply out_of_range()
{
    return Reply::cme("37");
}

// The tag is the last field, matched in any case since it is put in capitals here. There must be
// at least one field, so callers check the count first.
QByteArray tag_of(const AtCommand& c)
{
    return c.args.back().toUpper().toUtf8();
}

// A range text set in the state replaces the one built from the instances; instances 0 and 1 give
// "(0,1)".
std::optional<Reply> instance_range(FakeBoardState& s, const AtCommand& c)
{
    if (c.form != AtCommand::Form::Test)
        return std::nullopt;
    if (s.instance_range)
        return line(c, {*s.instance_range});
    QByteArrayList listed;
    for (const auto& [n, instance] : s.instances)
        listed << num(n);
    return line(c, {"(" + listed.join(',') + ")"});
}

// The instance a Source query names, or the refusal to send.
const FakeInstance* instance_of(FakeBoardState& s, const AtCommand& c, std::optional<Reply>& refusal)
{
    // A field that is no number gets a plain ERROR, a number without an instance a CME error. The
    // pointer returned leads into the state, so it holds only while the model's mutex is held.
    const auto n = number(c.args.front());
    if (!n) {
        refusal = Reply::error();
        return nullptr;
    }
    const auto it = s.instances.find(*n);
    if (it == s.instances.end()) {
        refusal = no_such_instance();
        return nullptr;
    }
    return &it->second;
}

// For AT+PBSRCSTATE=0 with instance 0 in state 2, the answer is +PBSRCSTATE: 0,2,"STREAMING".
std::optional<Reply> broadcast_state(FakeBoardState& s, const AtCommand& c)
{
    if (c.form != AtCommand::Form::Set || c.args.size() != 1)
        return std::nullopt;
    std::optional<Reply> refusal;
    const FakeInstance* i = instance_of(s, c, refusal);
    if (!i)
        return refusal;
    return line(c, {c.args[0].toUtf8(), num(i->state), text(s, broadcast_word(i->state))});
}

std::optional<Reply> source_setting(FakeBoardState& s, const AtCommand& c)
{
    // Two fields make a query. AT+PBSRCCONF=0,"NAME","Hall" has three and is left to a handler
    // added for it.
    if (c.form != AtCommand::Form::Set || c.args.size() != 2)
        return std::nullopt;
    std::optional<Reply> refusal;
    const FakeInstance* i = instance_of(s, c, refusal);
    if (!i)
        return refusal;
    const QByteArray tag = tag_of(c);
    const QByteArray head = c.args[0].toUtf8();
    const QByteArray quoted_tag = '"' + tag + '"';
    if (tag == "NAME")
        return line(c, {head, quoted_tag, text(s, i->name)});
    if (tag == "SUBGROUPS")
        return line(c, {head, quoted_tag, num(qint64(i->subgroups.size()))});
    if (tag == "PRESET")
        return line(c, {head, quoted_tag, num(i->preset)});
    if (tag == "CODE")
        return line(c, {head, quoted_tag, text(s, i->code)});
    if (tag == "ID")
        return line(c, {head, quoted_tag, text(s, i->identifier)});
    return Reply::cme("22");
}

// The subgroup a subgroup or stream query names, or the refusal to send.
const FakeSubgroup* subgroup_of(FakeBoardState& s, const AtCommand& c, std::optional<Reply>& refusal)
{
    const FakeInstance* i = instance_of(s, c, refusal);
    if (!i)
        return nullptr;
    const auto g = number(c.args[1]);
    // The range is checked before the cast to size_t, which would turn a negative index into a
    // huge one.
    if (!g || *g < 0 || *g >= qint64(i->subgroups.size())) {
        refusal = out_of_range();
        return nullptr;
    }
    return &i->subgroups[size_t(*g)];
}

std::optional<Reply> subgroup_setting(FakeBoardState& s, const AtCommand& c)
{
    if (c.form != AtCommand::Form::Set || c.args.size() != 3)
        return std::nullopt;
    std::optional<Reply> refusal;
    const FakeSubgroup* g = subgroup_of(s, c, refusal);
    if (!g)
        return refusal;
    const QByteArray tag = tag_of(c);
    const QByteArrayList head{c.args[0].toUtf8(), c.args[1].toUtf8(), '"' + tag + '"'};
    // An absent language or name is refused as not set, while a present but empty one is answered
    // as an empty text.
    if (tag == "LANG")
        return g->lang ? line(c, head + QByteArrayList{text(s, *g->lang)}) : not_set();
    if (tag == "NAME")
        return g->name ? line(c, head + QByteArrayList{text(s, *g->name)}) : not_set();
    if (tag == "AUD_SRC")
        return line(c, head + QByteArrayList{num(g->channel)});
    if (tag == "STREAMS")
        return line(c, head + QByteArrayList{num(qint64(g->locations.size()))});
    return Reply::cme("22");
}

std::optional<Reply> stream_setting(FakeBoardState& s, const AtCommand& c)
{
    if (c.form != AtCommand::Form::Set || c.args.size() != 4)
        return std::nullopt;
    std::optional<Reply> refusal;
    const FakeSubgroup* g = subgroup_of(s, c, refusal);
    if (!g)
        return refusal;
    // The index is checked before the tag, so a bad stream number is reported as out of range
    // whatever the tag.
    const auto k = number(c.args[2]);
    if (!k || *k < 0 || *k >= qint64(g->locations.size()))
        return out_of_range();
    if (tag_of(c) != "LOC")
        return Reply::cme("22");
    return line(c, {c.args[0].toUtf8(), c.args[1].toUtf8(), c.args[2].toUtf8(), "\"LOC\"",
                    num(g->locations[size_t(*k)])});
}

std::optional<Reply> input_source(FakeBoardState& s, const AtCommand& c)
{
    if (c.form != AtCommand::Form::Read)
        return std::nullopt;
    return line(c, {num(s.input)});
}

std::optional<Reply> input_list(FakeBoardState& s, const AtCommand& c)
{
    if (c.form != AtCommand::Form::Run)
        return std::nullopt;
    // Gives one line for each input, so an empty list answers with no lines before the OK.
    QByteArrayList lines;
    for (const auto& [index, name] : s.inputs)
        lines << "+" + c.name + ": " + num(index) + "," + text(s, name);
    return Reply::ok(lines);
}

std::optional<Reply> device_name(FakeBoardState& s, const AtCommand& c)
{
    if (c.form != AtCommand::Form::Read)
        return std::nullopt;
    return line(c, {text(s, s.device_name)});
}

std::optional<Reply> usb_id(FakeBoardState& s, const AtCommand& c)
{
    if (c.form != AtCommand::Form::Read)
        return std::nullopt;
    // Padded to four digits, so 0x530A gives 530A and 0x1F gives 001F.
    const auto hex = [](int n) { return QByteArray::number(n, 16).toUpper().rightJustified(4, '0'); };
    return line(c, {hex(s.vid), hex(s.pid)});
}

std::optional<Reply> sink_state(FakeBoardState& s, const AtCommand& c)
{
    if (c.form != AtCommand::Form::Run)
        return std::nullopt;
    // Three fields without a source and four with one, so the program meets both lengths.
    QByteArrayList fields{"0", num(s.sink_state), text(s, listener_word(s.sink_state))};
    if (s.sink_source)
        fields << text(s, *s.sink_source);
    return line(c, fields);
}

std::optional<Reply> sink_setting(FakeBoardState& s, const AtCommand& c)
{
    if (c.form != AtCommand::Form::Set || c.args.size() != 1)
        return std::nullopt;
    const QByteArray tag = tag_of(c);
    if (tag == "LOC")
        return line(c, {"\"LOC\"", num(s.sink_location)});
    if (tag == "LANG")
        return line(c, {"\"LANG\"", text(s, s.sink_language)});
    return Reply::cme("22");
}

}  // namespace

// The name ends at the first "=" or "?", and what follows decides the form: AT+USBID? is Read with
// the name USBID. Plain commands such as ATE0 have no "AT+" and give nothing, which leaves them to
// the board.
std::optional<AtCommand> parse_at_command(const QByteArray& line)
{
    if (!line.startsWith("AT+"))
        return std::nullopt;
    AtCommand c;
    const QByteArray rest = line.mid(3);
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != '=' && rest[end] != '?')
        ++end;
    c.name = rest.left(end);
    const QByteArray tail = rest.mid(end);
    if (tail.isEmpty()) {
        c.form = AtCommand::Form::Run;
    } else if (tail == "?") {
        // "=?" must be tested before the general "=", which would take it for a Set with the field
        // "?".
        c.form = AtCommand::Form::Read;
    } else if (tail == "=?") {
        c.form = AtCommand::Form::Test;
    } else if (tail.startsWith('=')) {
        c.form = AtCommand::Form::Set;
        c.args = at::split_fields(QString::fromUtf8(tail.mid(1)));
        if (c.args.empty())
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return c;
}

FakeBoardState on_the_air()
{
    FakeBoardState state;
    state.instances[0].state = STREAMING_NUMBER;
    return state;
}

QByteArray broadcast_word(int state)
{
    // Numbers outside 0 to 3 give "UNKNOWN", so a test can set a state the list does not have.
    return state >= 0 && state < int(std::size(BROADCAST_WORDS)) ? BROADCAST_WORDS[state] : "UNKNOWN";
}

QByteArray listener_word(int state)
{
    return state >= 0 && state < int(std::size(LISTENER_WORDS)) ? LISTENER_WORDS[state] : "UNKNOWN";
}

struct FakeBoardModel::Shared
{
    // Needed because answers are made on the board's thread while tests edit from their own.
    mutable QMutex mutex;
    FakeBoardState state;
    std::vector<std::pair<QByteArray, Handler>> handlers;
};

FakeBoardModel::FakeBoardModel(FakeBoardState initial) : _shared(std::make_shared<Shared>())
{
    // No lock is needed yet, as no other thread can know this model.
    _shared->state = std::move(initial);
    handle("PBSRCSTATE", instance_range);
    handle("PBSRCSTATE", broadcast_state);
    handle("PBSRCCONF", source_setting);
    handle("PBGRPCONF", subgroup_setting);
    handle("PBSTRMCONF", stream_setting);
    handle("AUDDEVSET", input_source);
    handle("AUDDEVLIST", input_list);
    handle("BTDEVNAME", device_name);
    handle("USBID", usb_id);
    handle("PBSNKSTATE", sink_state);
    handle("PBSNKCONF", sink_setting);
}

void FakeBoardModel::attach(FakeBoard& board)
{
    // The responder holds a copy, which keeps the shared state alive after this object is gone. A
    // model attached to two boards gives both the same state.
    board.add_responder([model = *this](const QByteArray& command) { return model.answer(command); });
}

// Goes behind the handlers already there, so one added for a built-in name sees only what the
// built-in passes on.
void FakeBoardModel::handle(const QByteArray& name, Handler handler)
{
    QMutexLocker lock(&_shared->mutex);
    _shared->handlers.emplace_back(name, std::move(handler));
}

// `change` runs with the mutex held and must not call back into the model, since a QMutex cannot
// be locked twice by one thread.
void FakeBoardModel::edit(const std::function<void(FakeBoardState&)>& change)
{
    QMutexLocker lock(&_shared->mutex);
    change(_shared->state);
}

FakeBoardState FakeBoardModel::state() const
{
    QMutexLocker lock(&_shared->mutex);
    return _shared->state;
}

std::optional<Reply> FakeBoardModel::answer(const QByteArray& command) const
{
    const auto parsed = parse_at_command(command);
    if (!parsed)
        return std::nullopt;
    // Held while the handlers run, so each sees a steady state and may change it; they too must
    // not call the model's own methods.
    QMutexLocker lock(&_shared->mutex);
    // An unsupported name is refused before any handler is asked, even one a test added.
    if (_shared->state.unsupported.count(parsed->name))
        return Reply::error();
    for (const auto& [name, handler] : _shared->handlers) {
        if (name != parsed->name)
            continue;
        if (auto reply = handler(_shared->state, *parsed))
            return reply;
    }
    // With no reply here, the board asks its next responder and then its built-in answers.
    return std::nullopt;
}

}  // namespace ostravel::test
