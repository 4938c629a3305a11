/*
 * Decides whether a listener may be started with a given configuration and, if not, which one
 * sentence explains it. The target is judged first, as a typed name or as a picked broadcast, and
 * the side and language only when the target passes and the firmware takes them. The checks follow
 * what start_sink will send, so a value that does not travel on the given firmware is not held
 * against the user. The order of the tests decides which problem is named when there are several.
 */
#include "ostravel/control/sink_validation.h"

#include "ostravel/control/source_validation.h"
#include "ostravel/status/record.h"
#include "ostravel/strings.h"

#include <algorithm>

namespace ostravel {
namespace {

using versions::predates;

QString encryption_floor(const QString& text, const versions::Firmware& firmware)
{
    return strings::fill(text, {{"clause", versions::encryption_floor_clause(firmware)}});
}

std::optional<QString> describe_sink_settings(const SinkConfig& config, const BoardStatus* status)
{
    // Needed even when neither setting is filled in: start_sink looks at the status to decide
    // whether an empty language must be sent to clear the board's.
    if (!status || status->listener_pending())
        return QString(LISTENER_BEFORE_READS);
    // An absent side passes, as no command is sent for it; a side of 3 is refused.
    if (config.location
        && std::find(LISTENER_SIDES.begin(), LISTENER_SIDES.end(), *config.location) == LISTENER_SIDES.end())
        return QString(strings::NO_SUCH_SIDE);
    // An empty language is valid and means none, so only a filled one is checked.
    if (!config.language.isEmpty())
        return describe_language_problem(config.language);
    return std::nullopt;
}

}  // namespace

std::optional<QString> describe_sink_problem(const SinkConfig& config, const versions::Firmware& firmware,
                                             const BoardStatus* status)
{
    std::optional<QString> target;
    // With a typed name, a broadcast that is also picked is not looked at. With neither, the
    // sentence offers typing only on firmware that can start by a typed name.
    if (config.name)
        target = describe_target_problem(*config.name, firmware, config.code);
    else if (!config.broadcast)
        target = QString(predates(firmware, versions::SINK_START_BY_ID_FLOOR) ? strings::SELECT_A_BROADCAST
                                                                              : strings::SELECT_OR_TYPE_A_BROADCAST);
    else
        target = describe_join_problem(*config.broadcast, firmware, config.code);
    if (target)
        return target;
    // Older firmware is sent neither side nor language, so neither is looked at.
    if (predates(firmware, versions::SINK_CONFIG_FLOOR))
        return std::nullopt;
    return describe_sink_settings(config, status);
}

std::optional<QString> describe_join_problem(const Broadcast& broadcast, const versions::Firmware& firmware,
                                             const std::optional<QString>& code)
{
    // Only older firmware is started by the scanned name, which then travels in quotes.
    if (predates(firmware, versions::SINK_START_BY_ID_FLOOR)) {
        if (!is_plain_ascii(broadcast.name))
            return QString(strings::JOIN_NAME_NOT_ASCII);
        if (broadcast.name.contains(u'"'))
            return QString(strings::JOIN_NAME_QUOTE);
        if (_has_control_characters(broadcast.name))
            return QString(strings::JOIN_NAME_CONTROL);
    }
    // The identifier is part of the command on old and new firmware alike, so it is checked on
    // both. The detailed reason is replaced by one general sentence.
    if (describe_identifier_problem(broadcast.source_id))
        return QString(strings::JOIN_ID_UNSENDABLE);
    // An offered passphrase counts as a wish for encryption even when it is empty, so the firmware
    // is judged before the passphrase itself.
    const bool wanted = broadcast.encrypted || code.has_value();
    if (wanted && versions::encryption_withheld(firmware))
        return encryption_floor(broadcast.encrypted ? strings::JOIN_ENCRYPTED_FLOOR : strings::JOIN_PASSPHRASE_FLOOR,
                                firmware);
    // Without a passphrase field an open broadcast is fine and an encrypted one is not.
    if (!code)
        return broadcast.encrypted ? std::optional<QString>(strings::JOIN_NO_PASSPHRASE) : std::nullopt;
    // For an open broadcast an absent code was accepted above, but an empty one ends here with
    // NO_PASSPHRASE.
    if (code->isEmpty())
        return QString(broadcast.encrypted ? strings::JOIN_NO_PASSPHRASE : strings::NO_PASSPHRASE);
    return describe_passphrase_problem(*code, firmware);
}

std::optional<QString> describe_target_problem(const QString& name, const versions::Firmware& firmware,
                                               const std::optional<QString>& code)
{
    // Firmware that cannot start by a typed name refuses any name, so the name's own faults are
    // not mentioned.
    if (predates(firmware, versions::SINK_START_BY_ID_FLOOR))
        return versions::sink_name_floor_clause(firmware);
    if (!is_plain_ascii(name))
        return QString(strings::TARGET_NAME_NOT_ASCII);
    if (name.contains(u'"'))
        return QString(strings::TARGET_NAME_QUOTE);
    if (_has_control_characters(name))
        return QString(strings::TARGET_NAME_CONTROL);
    // The ASCII test has passed by now, so the size counts characters and bytes alike. Both limits
    // are allowed values: 3 characters are refused, 4 and 128 pass, 129 are refused.
    if (name.size() < TARGET_NAME_SHORTEST)
        return strings::fill(strings::TARGET_NAME_TOO_SHORT, {{"shortest", QString::number(TARGET_NAME_SHORTEST)}});
    if (name.size() > TARGET_NAME_LONGEST)
        return strings::fill(strings::TARGET_NAME_TOO_LONG, {{"longest", QString::number(TARGET_NAME_LONGEST)}});
    if (!code || code->isEmpty())
        return std::nullopt;
    // A typed name says nothing about encryption, so only a filled passphrase brings the
    // firmware's limits into play.
    if (versions::encryption_withheld(firmware))
        return encryption_floor(strings::JOIN_PASSPHRASE_FLOOR, firmware);
    return describe_passphrase_problem(*code, firmware);
}

}  // namespace ostravel
