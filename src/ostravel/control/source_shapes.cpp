/*
 * Derives the held shape, the requested shape and the subgroups to walk, passing a missing status
 * or an unread value on as an absent shape.
 */
#include "ostravel/control/source_shapes.h"

namespace ostravel {

Shape read_shape(const BoardStatus* status)
{
    if (!status)
        return std::nullopt;
    const std::optional<bool> split = status->split();
    if (!split.has_value())
        return std::nullopt;
    if (*split)
        return QString(SHAPE_SPLIT);
    const std::optional<bool> mono = status->mono();
    if (!mono.has_value())
        return std::nullopt;
    return QString(*mono ? SHAPE_MONO : SHAPE_STEREO);
}

Shape chosen_shape(const SourceConfig& config, const BoardStatus* status)
{
    const Shape held = read_shape(status);
    if (!config.split.has_value())
        return held;
    if (*config.split)
        return QString(SHAPE_SPLIT);
    // One subgroup was asked for, but the held shape is unknown: answering stereo here could lay
    // out anew a mono stream that should be kept.
    if (!held.has_value())
        return std::nullopt;
    if (*held == SHAPE_MONO)
        return QString(SHAPE_MONO);
    return QString(SHAPE_STEREO);
}

std::vector<int> _shape_subgroups(const Shape& shape)
{
    if (shape == SHAPE_SPLIT)
        return {0, 1};
    return {0};
}

}  // namespace ostravel
