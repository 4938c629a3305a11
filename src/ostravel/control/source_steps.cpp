/*
 * Makes the individual steps of a Source broadcast, pairing each AT command with the sentences
 * that describe its progress and its failure. A step holds a function that builds its command from
 * the operation state, so the instance number is looked up late while tags and values are fixed
 * when the step is made. The create step links the others: its absorb function reads the new
 * number from the answer and stores it for the commands that follow. Shared wrappers give the
 * configuring steps the same explanation when the board refuses a change in its current state.
 */
#include "ostravel/control/source_steps.h"

#include "ostravel/at/protocol.h"
#include "ostravel/control/source_validation.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/strings.h"

#include <climits>
#include <stdexcept>

namespace ostravel {

namespace {

QString text(const char* catalogue_text)
{
    return QString::fromUtf8(catalogue_text);
}

QString with_setting(const char* catalogue_text, const QString& tag)
{
    return strings::fill(text(catalogue_text), {{QStringLiteral("setting"), _setting_word(tag)}});
}

QString instance_of(const OpState& state)
{
    return QString::number(state.get<int>(QStringLiteral("instance")));
}

QString quoted(const QString& value)
{
    return QLatin1Char('"') + value + QLatin1Char('"');
}

// A text in double quotes, a number bare.
QString rendered_quoting_text(const StepValue& value)
{
    if (const QString* text_value = std::get_if<QString>(&value))
        return quoted(*text_value);
    return QString::number(std::get<int>(value));
}

// Quoting is left to the caller here, so a passphrase arrives with its quotes already on and an
// identifier goes out bare.
QString rendered_as_given(const StepValue& value)
{
    if (const QString* text_value = std::get_if<QString>(&value))
        return *text_value;
    return QString::number(std::get<int>(value));
}

std::optional<int> created_number(const QString& field)
{
    try {
        const qint64 number = at::int_field(field);
        // The range is tested on the 64-bit value before the cast. 2147483648 is one more than
        // INT_MAX, so it gives none instead of a wrapped, wrong instance number.
        if (number < 0 || number > INT_MAX)
            return std::nullopt;
        return int(number);
    } catch (const std::invalid_argument&) {
        // A field that is not a number is normal while an answer is searched, so the exception
        // becomes an absent result and parse_created_id tries the next field.
        return std::nullopt;
    }
}

// A broadcast on the air takes no change, so a change refused in the board's current state
// finds it on the air: gone there since it was read (an earlier start answered too late lands
// so), whatever the step would say of a broadcast left stopped or unchanged.
Step refused_on_the_air(Step step)
{
    step.left_behind_for[REFUSED_IN_THIS_STATE] = text(strings::LEFT_MAY_BE_ON_AIR);
    return step;
}

Step stream_step(const QString& doing, CommandFn command)
{
    return refused_on_the_air(Step(QStringLiteral("Configure streams"), doing, text(strings::LEFT_STREAMS_PART_SET),
                                   text(strings::UNKNOWN_STREAMS), std::move(command)));
}

CommandFn configure_command(const QString& tag)
{
    // The tag is captured by value because the command is built after this function has returned.
    // The state must hold a text under that tag by then, as start_source arranges for "NAME".
    return [tag](const OpState& state) {
        return "AT+PBSRCCONF=" + instance_of(state) + "," + quoted(tag) + "," + quoted(state.get<QString>(tag));
    };
}

}  // namespace

QString _setting_word(const QString& tag)
{
    if (tag == u"NAME")
        return text(strings::SETTING_NAME);
    if (tag == u"PRESET")
        return text(strings::SETTING_QUALITY);
    if (tag == u"CODE")
        return text(strings::SETTING_PASSPHRASE);
    if (tag == u"ID")
        return text(strings::SETTING_IDENTIFIER);
    return tag.toLower();
}

std::optional<int> parse_created_id(const QStringList& lines)
{
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1String("+PBSRCCREATE")))
            continue;
        // An unreadable field does not end the search: with the fields "x" and "3" the result is
        // 3, and a matching line without a number leads on to the next line.
        for (const QString& field : at::split_fields(line)) {
            if (const std::optional<int> number = created_number(field))
                return number;
        }
    }
    return std::nullopt;
}

std::optional<QString> _absorb_created_id(const at::Response& response, OpState& state)
{
    const std::optional<int> number = parse_created_id(response.lines);
    if (!number) {
        // On this path the state is not written, so "instance" keeps its earlier number. The
        // returned sentence quotes whatever the board answered, or says there were no details when
        // it sent no lines.
        QStringList shown;
        for (const QString& line : response.lines)
            shown << shown_text(line);
        const QString answered = shown.isEmpty() ? text(strings::NO_DETAILS) : shown.join(QStringLiteral("; "));
        return strings::fill(text(strings::CREATED_ID_MISSING), {{QStringLiteral("answered"), answered}});
    }
    // This overwrites the number the operation began with. If broadcast 0 was deleted and the
    // answer names 1, the configure and start commands built afterwards address 1.
    state.set(QStringLiteral("instance"), *number);
    state.set(QStringLiteral("created"), *number);
    return std::nullopt;
}

bool _delete_accepted(const at::Response& response)
{
    return response.ok() || at::error_code(response.final) == NOTHING_TO_DELETE;
}

bool _leave_accepted(const at::Response& response)
{
    return response.ok() || at::error_code(response.final) == GOAL_ALREADY_MET;
}

QString _power_cycle_clears()
{
    return text(strings::POWER_CYCLE_CLEARS);
}

Step _delete_step()
{
    Step step(QStringLiteral("Delete"), text(strings::DOING_DELETE), text(strings::LEFT_DELETE),
              text(strings::UNKNOWN_DELETE),
              [](const OpState& state) { return "AT+PBSRCDEL=" + instance_of(state); });
    step.accepts = _delete_accepted;
    return step;
}

Step _create_step()
{
    Step step(QStringLiteral("Create"), text(strings::DOING_CREATE), text(strings::LEFT_CREATE),
              text(strings::UNKNOWN_CREATE), [](const OpState&) { return QStringLiteral("AT+PBSRCCREATE"); });
    step.unreadable = strings::fill(text(strings::UNREADABLE_CREATE), {{QStringLiteral("remedy"), _power_cycle_clears()}});
    // Without this the commands after the create would still carry the number of the deleted
    // broadcast.
    step.absorb = _absorb_created_id;
    step.retry_offered = true;
    return step;
}

Step _configure_step(const QString& tag)
{
    return refused_on_the_air(Step(QStringLiteral("Configure"), with_setting(strings::DOING_APPLY, tag),
                                   with_setting(strings::LEFT_CONFIGURE, tag),
                                   with_setting(strings::UNKNOWN_SETTING, tag), configure_command(tag)));
}

Step _configure_in_place_step(const QString& tag)
{
    // The command is the same as in _configure_step; only the sentence about what a failure leaves
    // behind differs, because this broadcast existed before the operation.
    return refused_on_the_air(Step(QStringLiteral("Configure"), with_setting(strings::DOING_APPLY, tag),
                                   with_setting(strings::LEFT_CONFIGURE_IN_PLACE, tag),
                                   with_setting(strings::UNKNOWN_SETTING, tag), configure_command(tag)));
}

Step _start_step()
{
    Step step(QStringLiteral("Start"), text(strings::DOING_START), text(strings::LEFT_START),
              text(strings::UNKNOWN_START),
              [](const OpState& state) { return "AT+PBSRCSTART=" + instance_of(state); });
    // Start changes no setting, so it is not wrapped in refused_on_the_air and has its own
    // sentence for a goal already met.
    step.already_met = text(strings::MET_START);
    return step;
}

Step _subgroups_step(int count)
{
    return stream_step(text(strings::DOING_STREAM_COUNT), [count](const OpState& state) {
        return "AT+PBSRCCONF=" + instance_of(state) + ",\"SUBGROUPS\"," + QString::number(count);
    });
}

Step _subgroup_step(int subgroup, const QString& tag, const StepValue& value, const QString& doing)
{
    // The value is rendered now, but the instance is read when the command is built. With instance
    // 0, subgroup 1, tag LANG and the text eng, the command is AT+PBGRPCONF=0,1,"LANG","eng"; a
    // STREAMS value of 2 would end in a bare 2.
    const QString rendered = rendered_quoting_text(value);
    return stream_step(doing, [subgroup, tag, rendered](const OpState& state) {
        return "AT+PBGRPCONF=" + instance_of(state) + "," + QString::number(subgroup) + "," + quoted(tag) + ","
            + rendered;
    });
}

Step _stream_location_step(int subgroup, int stream, qint64 location)
{
    // The location is written in decimal: with instance 0, subgroup 0, stream 1 and
    // LOC_FRONT_RIGHT the command is AT+PBSTRMCONF=0,0,1,"LOC",2.
    return stream_step(text(strings::DOING_STREAM_LOCATIONS), [subgroup, stream, location](const OpState& state) {
        return "AT+PBSTRMCONF=" + instance_of(state) + "," + QString::number(subgroup) + ","
            + QString::number(stream) + ",\"LOC\"," + QString::number(location);
    });
}

Step _setting_step(const QString& tag, const StepValue& rendered, const QString& doing)
{
    const QString value = rendered_as_given(rendered);
    return refused_on_the_air(Step(QStringLiteral("Configure"), doing, text(strings::LEFT_SETTINGS_PART_SENT),
                                   with_setting(strings::UNKNOWN_SETTING, tag), [tag, value](const OpState& state) {
                                       return "AT+PBSRCCONF=" + instance_of(state) + "," + quoted(tag) + "," + value;
                                   }));
}

QString format_identifier(const QString& text)
{
    QString identifier = trim_white_space(text).toUpper();
    // Zeros go in front, so with six digits " 1a2b" becomes "001A2B", while a longer text passes
    // through at full length. A blank text would turn into all zeros, which is why
    // identifier_to_send maps blank to none before a step is made.
    while (identifier.size() < IDENTIFIER_DIGITS)
        identifier.prepend(QLatin1Char('0'));
    return identifier;
}

}  // namespace ostravel
