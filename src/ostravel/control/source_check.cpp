/*
 * Checks a broadcast configuration against the board's firmware and its last reading, and lists
 * the presets that the firmware can be offered. describe_source_problem needs a finished reading
 * of the settings, then asks about the name, shape, preset, identifier, encryption and stream
 * texts in that order and returns the first problem. Several checks compare with what the board
 * already has, so a setting the firmware cannot change still passes when it is left as it is.
 * Texts that the firmware does not take are passed over.
 */
#include "ostravel/control/source_check.h"

#include "ostravel/control/source_shapes.h"
#include "ostravel/control/source_validation.h"
#include "ostravel/strings.h"

namespace ostravel {

namespace {

using versions::predates;

std::optional<QString> shape_problem(const SourceConfig& config, const versions::Firmware& firmware,
                                     const BoardStatus& status)
{
    const Shape chosen = chosen_shape(config, &status);
    // A shape that is unknown or equal to the board's asks for no change, so it passes before any
    // firmware limit is applied.
    if (!chosen.has_value() || chosen == read_shape(&status))
        return std::nullopt;
    if (predates(firmware, versions::DUAL_MONO_FLOOR))
        return versions::dual_mono_floor_clause(firmware);
    // A split shape has a limit of its own, tested after the one that covers every change of
    // shape.
    if (*chosen == SHAPE_SPLIT && versions::split_withheld(firmware))
        return versions::second_stream_floor_clause(firmware);
    return std::nullopt;
}

std::optional<QString> preset_problem(const SourceConfig& config, const versions::Firmware& firmware)
{
    if (!config.preset.has_value())
        return std::nullopt;
    // An unknown number is refused before the firmware is considered, whatever its version.
    if (PRESETS.count(*config.preset) == 0)
        return QString::fromUtf8(strings::NO_SUCH_PRESET);
    if (PRESETS_24K.count(*config.preset) != 0 && predates(firmware, versions::PRESET_24K_FLOOR))
        return versions::preset_24k_floor_clause(firmware);
    return std::nullopt;
}

std::optional<QString> encryption_problem(const SourceConfig& config, const versions::Firmware& firmware,
                                          const BoardStatus& status)
{
    if (versions::encryption_withheld(firmware)) {
        // The board's encryption must stay as the board reports it.
        const QString held = status.settings_carry().passphrase.value_or(QString());
        const bool board_encrypted = status.encrypted.value_or(false);
        // With encryption on and "abc" held, only encrypted with "abc" passes; "abd" or switching
        // it off is refused. With encryption off on both sides, text left in the passphrase field
        // does not matter.
        if (config.encrypted != board_encrypted || (config.encrypted && config.code != held))
            return versions::encryption_floor_clause(firmware);
        return std::nullopt;
    }
    if (!config.encrypted)
        return std::nullopt;
    // An empty passphrase gets its own sentence, which states the firmware's length rule, and
    // never reaches the general check.
    if (config.code.isEmpty())
        return strings::fill(QString::fromUtf8(strings::PASSPHRASE_EMPTY),
                             {{QStringLiteral("rule"), versions::passphrase_length_clause(firmware)}});
    return describe_passphrase_problem(config.code, firmware);
}

std::optional<QString> streams_problem(const SourceConfig& config, const versions::Firmware& firmware,
                                       const BoardStatus& status)
{
    // Only the subgroups of the chosen shape are visited, so a bad text left in a subgroup that
    // the shape does not use cannot block the start. Each number indexes both languages and names.
    for (const int subgroup : _shape_subgroups(chosen_shape(config, &status))) {
        const QString language = trim_white_space(config.languages[std::size_t(subgroup)]);
        // Text of white space alone counts as empty and passes.
        if (!language.isEmpty() && !predates(firmware, versions::SUBGROUP_CONFIG_FLOOR)) {
            if (auto problem = describe_language_problem(language))
                return problem;
        }
        const QString name = trim_white_space(config.names[std::size_t(subgroup)]);
        // Names have a firmware limit separate from that of languages, so one may be checked where
        // the other is passed over.
        if (!name.isEmpty() && !predates(firmware, versions::SUBGROUP_NAME_FLOOR)) {
            if (auto problem = describe_subgroup_name_problem(name))
                return problem;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> describe_source_problem(const SourceConfig& config,
                                               const versions::Firmware& firmware,
                                               const BoardStatus* status)
{
    // Must stay first, since the checks below dereference the status and compare the configuration
    // with its settings.
    if (!status || status->settings_pending())
        return QString::fromUtf8(strings::SETTINGS_BEING_READ);
    // The name is checked on any firmware, an empty one included; the optional texts further down
    // are checked only when filled.
    if (auto problem = describe_name_problem(trim_white_space(config.name)))
        return problem;
    if (auto problem = shape_problem(config, firmware, *status))
        return problem;
    if (auto problem = preset_problem(config, firmware))
        return problem;
    // A blank identifier is allowed, and one that is filled in is ignored on firmware that takes
    // none.
    if (!trim_white_space(config.identifier).isEmpty() && !predates(firmware, versions::BROADCAST_ID_FLOOR)) {
        if (auto problem = describe_identifier_problem(config.identifier))
            return problem;
    }
    if (auto problem = encryption_problem(config, firmware, *status))
        return problem;
    return streams_problem(config, firmware, *status);
}

std::map<int, QString> offered_presets(const versions::Firmware& firmware)
{
    std::map<int, QString> offered;
    // Uses the same tables and limit as preset_problem, so a number offered here passes that check
    // on the same firmware.
    const bool without_24k = predates(firmware, versions::PRESET_24K_FLOOR);
    for (const auto& [number, text] : PRESETS) {
        if (!without_24k || PRESETS_24K.count(number) == 0)
            offered.emplace(number, text);
    }
    return offered;
}

}  // namespace ostravel
