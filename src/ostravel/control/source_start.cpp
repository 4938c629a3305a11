/*
 * Turns a Source configuration and the board's status into one ordered operation that ends with
 * the start step. start_source first settles the shape and the tags of its subgroups, because the
 * tags help decide whether an idle broadcast can be configured in place or must be deleted and
 * created again. The helpers hand their results on as steps or optional values, where an absent
 * value means that no step is sent. The state filled in at the end supplies the instance number
 * and the name that the step commands read when they are built.
 */
#include "ostravel/control/source_start.h"

#include "ostravel/control/source_layout.h"
#include "ostravel/control/source_shapes.h"
#include "ostravel/control/source_steps.h"
#include "ostravel/control/source_validation.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"

namespace ostravel {

namespace {

using versions::predates;

QString text(const char* catalogue_text)
{
    return QString::fromUtf8(catalogue_text);
}

void append(Steps& steps, Steps more)
{
    steps.insert(steps.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

std::optional<QString> non_empty(const QString& value)
{
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

QString preset_meaning(int preset)
{
    // A preset outside PRESETS still gets a description, with its number filled in, so the quality
    // step can be worded for any value.
    const auto known = PRESETS.find(preset);
    if (known != PRESETS.end())
        return known->second;
    return strings::fill(text(strings::PRESET_UNKNOWN), {{QStringLiteral("preset"), QString::number(preset)}});
}

// What the operation sends of each subgroup, and whether a language the board holds is lost.
struct Tags {
    SubgroupTexts languages;
    SubgroupTexts names;
    bool clears_language = false;
};

Tags tags_to_send(const SourceConfig& config, const std::vector<int>& subgroups, const BoardStatus& status,
                  const versions::Firmware& firmware)
{
    Tags tags;
    const bool languages_taken = !predates(firmware, versions::SUBGROUP_CONFIG_FLOOR);
    const bool names_taken = !predates(firmware, versions::SUBGROUP_NAME_FLOOR);
    for (const int i : subgroups) {
        const auto slot = std::size_t(i);
        // A blank language becomes none rather than empty text, so no step is ever built to clear
        // a language; names differ, as an empty one can be sent.
        if (languages_taken)
            tags.languages[slot] = non_empty(trim_white_space(config.languages[slot]));
        if (names_taken) {
            const QString name = trim_white_space(config.names[slot]);
            // An empty name is sent only to clear one the board holds.
            if (!name.isEmpty() || status.name_read(i).has_value())
                tags.names[slot] = name;
        }
        // This catches a held language that gets no replacement, whether the configuration leaves
        // it blank or the firmware does not take languages. Since no tag step clears it, the flag
        // makes start_source rebuild, even when the board's broadcast is idle.
        if (!tags.languages[slot] && status.language_read(i).has_value())
            tags.clears_language = true;
    }
    return tags;
}

std::optional<QString> code_to_send(const SourceConfig& config, const BoardStatus& status,
                                    const versions::Firmware& firmware)
{
    // This test comes first, so on such firmware the configuration's encryption choice and
    // passphrase have no effect.
    if (versions::encryption_withheld(firmware))
        return status.settings_carry().passphrase;
    if (config.encrypted)
        return config.code;
    // The empty QString is a present value, so a step that turns encryption off is sent. Returning
    // nullopt instead would leave the board's passphrase untouched.
    if (status.encrypted == true)
        return QString();
    return std::nullopt;
}

std::optional<QString> identifier_to_send(const SourceConfig& config, const versions::Firmware& firmware)
{
    if (predates(firmware, versions::BROADCAST_ID_FLOOR))
        return std::nullopt;
    return non_empty(trim_white_space(config.identifier));
}

Steps stream_steps(const Shape& shape, const Shape& held, bool in_place, const std::vector<int>& subgroups,
                   const Tags& tags, const BoardStatus& status)
{
    const bool split = shape == SHAPE_SPLIT;
    // Mono is chosen only when it is already held, so a differing shape is split or stereo. An
    // absent held shape also counts as different: asking for split on a board whose shape is
    // unknown lays out both subgroups.
    if (shape.has_value() && shape != held) {
        if (split)
            return _split_steps({SplitEntry{tags.languages[0], std::nullopt}, SplitEntry{tags.languages[1], std::nullopt}},
                                tags.names);
        Steps steps = _stereo_steps();
        append(steps, _tag_steps(subgroups, tags.languages, tags.names));
        return steps;
    }
    // The same broadcast keeps its streams when the shape is unchanged, so only the tags need
    // sending.
    if (in_place)
        return _tag_steps(subgroups, tags.languages, tags.names);
    std::optional<SplitStreams> split_streams;
    if (split) {
        // Languages come from the configuration, but sides come from the board. If subgroup 0 held
        // the right channel, it stays right after the rebuild instead of returning to the standard
        // left.
        if (const std::optional<SplitCarry> carried = status.split_carry())
            split_streams = SplitStreams{SplitEntry{tags.languages[0], (*carried)[0].channel},
                                         SplitEntry{tags.languages[1], (*carried)[1].channel}};
    }
    const std::optional<QString> stereo_language = split ? std::nullopt : tags.languages[0];
    const std::optional<MonoCarry> mono = shape == SHAPE_MONO ? status.mono_carry() : std::nullopt;
    return _subgroup_carry_steps(split_streams, stereo_language, tags.names, mono);
}

}  // namespace

OperationPtr start_source(const SourceConfig& config, int instance, const BoardStatus& status,
                          const versions::Firmware& firmware)
{
    const Shape held = read_shape(&status);
    const Shape shape = chosen_shape(config, &status);
    const std::vector<int> subgroups = _shape_subgroups(shape);
    const Tags tags = tags_to_send(config, subgroups, status, firmware);
    // Both conditions matter: a broadcast that is not idle is rebuilt, and so is an idle one with
    // a language to drop, because the deletion is what removes that language.
    const bool in_place = status.broadcast_key() == IDLE_NUMBER && !tags.clears_language;

    Steps steps;
    if (in_place) {
        steps.push_back(_configure_in_place_step(QStringLiteral("NAME")));
    } else {
        // Delete must precede create, since it addresses the instance number set below and create
        // then replaces that number in the state for the steps that follow.
        steps.push_back(_delete_step());
        steps.push_back(_create_step());
        steps.push_back(_configure_step(QStringLiteral("NAME")));
    }
    append(steps, _settings_steps({config.preset, code_to_send(config, status, firmware),
                                   identifier_to_send(config, firmware)}));
    append(steps, stream_steps(shape, held, in_place, subgroups, tags, status));
    steps.push_back(_start_step());

    Operation operation(text(strings::OP_START_BROADCAST), std::move(steps));
    operation.note = text(in_place ? strings::START_IN_PLACE_NOTE : strings::START_REBUILD_NOTE);
    operation.state.set(QStringLiteral("instance"), instance);
    operation.state.set(QStringLiteral("NAME"), trim_white_space(config.name));
    operation.gives_name = true;
    return std::make_shared<const Operation>(std::move(operation));
}

bool gives_name(const SourceConfig& config, const BoardStatus* status)
{
    std::optional<QString> held;
    // An unrecognised or placeholder name is left absent. A QString never equals an absent
    // optional, so the comparison below then yields true, as it does for a null status.
    if (status && !status->name.unrecognised && !status->name.placeholder)
        held = status->name.text;
    return trim_white_space(config.name) != held;
}

Steps _settings_steps(const SourceSettings& settings)
{
    Steps steps;
    if (settings.preset) {
        steps.push_back(_setting_step(QStringLiteral("PRESET"), *settings.preset,
                                      strings::fill(text(strings::DOING_QUALITY),
                                                    {{QStringLiteral("meaning"), preset_meaning(*settings.preset)}})));
    }
    if (settings.code) {
        const char* doing = settings.code->isEmpty() ? strings::DOING_ENCRYPTION_OFF : strings::DOING_PASSPHRASE;
        // _setting_step sends its value as given, so the quotes are added here. An empty
        // passphrase therefore goes out as a pair of quotes, not as a missing field.
        steps.push_back(_setting_step(QStringLiteral("CODE"), QLatin1Char('"') + *settings.code + QLatin1Char('"'),
                                      text(doing)));
    }
    if (settings.identifier) {
        steps.push_back(_setting_step(QStringLiteral("ID"), format_identifier(*settings.identifier),
                                      text(strings::DOING_IDENTIFIER)));
    }
    return steps;
}

Steps _tag_steps(const std::vector<int>& subgroups, const SubgroupTexts& languages, const SubgroupTexts& names)
{
    Steps steps;
    for (const int i : subgroups) {
        // The wording counts streams from 1 while the command counts subgroups from 0: subgroup 1
        // is shown as stream 2. Each index must be 0 or 1, the size of the text arrays.
        const strings::Fields stream{{QStringLiteral("stream"), QString::number(i + 1)}};
        const auto slot = std::size_t(i);
        if (languages[slot])
            steps.push_back(_subgroup_step(i, QStringLiteral("LANG"), *languages[slot],
                                           strings::fill(text(strings::DOING_TAG_STREAM), stream)));
        if (names[slot])
            steps.push_back(_subgroup_step(i, QStringLiteral("NAME"), *names[slot],
                                           strings::fill(text(strings::DOING_NAME_STREAM), stream)));
    }
    return steps;
}

}  // namespace ostravel
