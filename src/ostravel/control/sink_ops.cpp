/*
 * Assembles the step lists that stop a listener board or start it on a broadcast. A start runs in
 * a fixed order: stop, delete the board's own broadcast on older firmware, send the settings the
 * firmware takes, then start. What the steps need at sending time is put into the operation state
 * once, at the end of start_sink, and read back by the command functions when their step's turn
 * comes. The firmware version and the presence of a typed name decide which steps and which start
 * command are used.
 */
#include "ostravel/control/sink_ops.h"

#include "ostravel/control/source_steps.h"
#include "ostravel/status/record.h"
#include "ostravel/strings.h"

#include <utility>

namespace ostravel {
namespace {

const QString JOIN_NAME = QStringLiteral("JOIN_NAME");
const QString JOIN_CODE = QStringLiteral("JOIN_CODE");
const QString JOIN_ID = QStringLiteral("JOIN_ID");
const QString JOIN_EXACT = QStringLiteral("JOIN_EXACT");
const QString START = QStringLiteral("AT+PBSNKSTART=");
const QString STOP = QStringLiteral("AT+PBSNKSTOP");

// Built on the first call and shared from then on: a setting refused because of the board's state
// is explained as the board already listening.
const std::map<int, QString>& sink_listening()
{
    static const std::map<int, QString> refusals{{REFUSED_IN_THIS_STATE, strings::SINK_ALREADY_LISTENING}};
    return refusals;
}

// The word that names a setting in what an unanswered setting leaves unknown.
QString setting_word(const QString& tag)
{
    if (tag == u"LOC")
        return strings::SINK_SETTING_SIDE;
    if (tag == u"LANG")
        return strings::SINK_SETTING_LANGUAGE;
    // A tag without a word of its own is shown in lower case, so a new setting still gives a
    // readable sentence.
    return tag.toLower();
}

// Adds the quotes and nothing else, so a quote inside the text would end the field early.
// describe_target_problem and describe_join_problem refuse names with quotes wherever the name is
// sent.
QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

// The passphrase to send: absent for none and for an empty one.
const QString* passphrase(const OpState& state)
{
    // start_sink stores an empty value when there is no passphrase; that is no QString, so get_if
    // gives null for it.
    const QString* code = state.get_if<QString>(JOIN_CODE);
    return code && !code->isEmpty() ? code : nullptr;
}

// Both operations use this step and differ in what they accept: stop_sink judges the answer with
// _leave_accepted, while start_sink takes any answer and goes on.
Step stop_step(QString left_behind, QString unknown, AcceptsFn accepts)
{
    Step step(QStringLiteral("Stop"), strings::DOING_STOP_SINK, std::move(left_behind), std::move(unknown),
              [](const OpState&) { return STOP; });
    step.accepts = std::move(accepts);
    step.timeout = SINK_STOP_TIMEOUT;
    return step;
}

Step delete_own_broadcast()
{
    Step step(QStringLiteral("Delete"), strings::DOING_STOP_OWN_BROADCAST, strings::LEFT_SINK_OWN_KEPT,
              strings::UNKNOWN_SINK_DELETE, [](const OpState& state) {
                  // The instance is read when the command is built, so an operation with this step
                  // must have "instance" in its state.
                  return QStringLiteral("AT+PBSRCDEL=") + QString::number(state.get<int>(QStringLiteral("instance")));
              });
    step.accepts = _delete_accepted;
    return step;
}

Step start_step(CommandFn command, bool replaces_source)
{
    Step step(QStringLiteral("Start"), strings::DOING_START_SINK,
              replaces_source ? strings::LEFT_SINK_OWN_GONE : strings::LEFT_SINK_START, strings::UNKNOWN_SINK_START,
              std::move(command));
    step.accepts = _search_started;
    // The answer that the source is not found yet counts as success here, so the step ends while
    // the board goes on searching.
    step.refusal_lands = true;
    step.already_met = QString(strings::MET_SINK_START);
    step.refusals = {{REFUSED_IN_THIS_STATE, strings::SINK_ALREADY_LISTENING},
                     {GOAL_ALREADY_MET, strings::SINK_KEEPS_ITS_SOURCE}};
    step.retry_offered = true;
    step.timeout = JOIN_TIMEOUT;
    return step;
}

}  // namespace

Operation stop_sink()
{
    Operation operation(strings::OP_STOP_SINK,
                        {stop_step(strings::LEFT_SINK_STOP, strings::UNKNOWN_SINK_STOP, _leave_accepted)});
    operation.rereads = REREADS_NOTHING;
    return operation;
}

Operation start_sink(const SinkConfig& config, int instance, const BoardStatus* status,
                     const versions::Firmware& firmware)
{
    // A typed name wins over a picked broadcast, in the same order of preference as
    // describe_sink_problem checks them.
    const bool typed = config.name.has_value();
    const bool replaces_source = versions::predates(firmware, versions::SINK_REPLACES_SOURCE_FLOOR);

    // A board that is not listening may refuse the stop; the start goes on all the same.
    Steps steps{stop_step(strings::NOTHING_CHANGED, strings::UNKNOWN_STOP_BEFORE_START,
                          [](const at::Response&) { return true; })};
    if (replaces_source)
        steps.push_back(delete_own_broadcast());
    // The settings go between the stop and the start because a listening board may refuse them, as
    // the refusal text of these steps says.
    if (!versions::predates(firmware, versions::SINK_CONFIG_FLOOR)) {
        // An absent side sends no command and so leaves the board's own side alone. Side 1 goes
        // out as AT+PBSNKCONF="LOC",1, without quotes around the number.
        if (config.location)
            steps.push_back(_sink_setting_step(QStringLiteral("LOC"), QString::number(*config.location),
                                               strings::DOING_SINK_SIDE));
        // An empty language clears the board's, but only once the board's has been read.
        if (!config.language.isEmpty() || (status && status->sink_language_value))
            steps.push_back(_sink_setting_step(QStringLiteral("LANG"), quoted(config.language),
                                               strings::DOING_SINK_LANGUAGE));
    }
    // The typed name is tested before the firmware, as describe_target_problem has already refused
    // a typed name on firmware that cannot start by it.
    CommandFn command = typed ? _join_by_typed_name
        : versions::predates(firmware, versions::SINK_START_BY_ID_FLOOR) ? _join_by_name
                                                                         : _join_by_id;
    steps.push_back(start_step(std::move(command), replaces_source));

    Operation operation(strings::OP_START_SINK, std::move(steps));
    operation.done_note = strings::SINK_SEARCH_STARTED;
    operation.state.set(QStringLiteral("instance"), instance);
    const QString picked_name = config.broadcast ? config.broadcast->name : QString();
    operation.state.set(JOIN_NAME, typed ? *config.name : picked_name);
    // Absent and empty passphrases are stored alike, so the start commands need to know only one
    // kind of none.
    operation.state.set(JOIN_CODE, config.code && !config.code->isEmpty() ? OpValue(*config.code) : OpValue());
    // Left empty for a typed name, whose command never reads it. The two other commands do read
    // it, so without a typed name the configuration must hold a broadcast.
    operation.state.set(JOIN_ID, !typed && config.broadcast ? OpValue(config.broadcast->source_id) : OpValue());
    operation.state.set(JOIN_EXACT, config.exact);
    return operation;
}

Step _sink_setting_step(const QString& tag, const QString& rendered, const QString& doing)
{
    // The whole command is known now, so the step carries a copy of it and does not look at the
    // operation state.
    const QString command = QStringLiteral("AT+PBSNKCONF=") + quoted(tag) + u',' + rendered;
    Step step(QStringLiteral("Configure sink"), doing, strings::LEFT_SINK_PART_SET,
              strings::fill(strings::UNKNOWN_SINK_SETTING, {{"setting", setting_word(tag)}}),
              [command](const OpState&) { return command; });
    step.refusals = sink_listening();
    return step;
}

QString _join_by_id(const OpState& state)
{
    // The identifier goes out without quotes and the passphrase field is dropped with its comma
    // when there is none.
    QString command = START + state.get<QString>(JOIN_ID);
    if (const QString* code = passphrase(state))
        command += u',' + quoted(*code);
    return command;
}

QString _join_by_name(const OpState& state)
{
    // The passphrase field is sent even when there is none, as a pair of quotes, so that the
    // identifier keeps its place as the third field.
    const QString* code = passphrase(state);
    return START + quoted(state.get<QString>(JOIN_NAME)) + u',' + quoted(code ? *code : QString()) + u','
        + state.get<QString>(JOIN_ID);
}

QString _join_by_typed_name(const OpState& state)
{
    // The flag stands before the optional passphrase and is always sent. The name Hall with an
    // exact match and no passphrase gives AT+PBSNKSTART="Hall",1.
    const QChar exact = state.get<bool>(JOIN_EXACT) ? u'1' : u'0';
    QString command = START + quoted(state.get<QString>(JOIN_NAME)) + u',' + exact;
    if (const QString* code = passphrase(state))
        command += u',' + quoted(*code);
    return command;
}

bool _search_started(const at::Response& response)
{
    // Any other error code is a failed start.
    return response.ok() || at::error_code(response.final) == SOURCE_NOT_FOUND_YET;
}

}  // namespace ostravel
