/*
 * Turns one polled reading into what an edit field loads and shows, keeping no state: a reading
 * must hold a text without an error, and one the parser recognised, before it yields a value.
 */
#include "ostravel/gui/forms/readings.h"

namespace ostravel::forms {

bool _given(const Reading* reading)
{
    return reading && reading->text.has_value() && !reading->error.has_value();
}

bool _understood(const Reading* reading)
{
    return _given(reading) && !reading->unrecognised;
}

std::optional<QString> _text_value(const Reading* reading)
{
    if (!_understood(reading))
        return std::nullopt;
    // An empty string, not an absent value: the load rule then clears the field, where an absent
    // value would leave it as it is.
    if (reading->placeholder)
        return QString();
    return reading->text;
}

QString _placeholder(const Reading* reading)
{
    if (!reading || (!reading->text.has_value() && !reading->error.has_value()))
        return QString::fromUtf8(UNREAD_LABEL);
    if (reading->error.has_value() || reading->unrecognised)
        return reading->display();
    if (reading->placeholder)
        return QString::fromUtf8(strings::NOT_SET);
    return QString();
}

QString placeholder_for(const Reading* reading, bool coming)
{
    return !coming && !_given(reading) ? QString() : _placeholder(reading);
}

QString choice_placeholder(bool coming)
{
    return coming ? QString::fromUtf8(UNREAD_LABEL) : QStringLiteral(" ");
}

const StreamStatus* stream_entry(const BoardStatus* status, int subgroup)
{
    if (!status)
        return nullptr;
    const auto found = status->streams.find(subgroup);
    // Points into the status itself, so it must not outlive `status`.
    return found == status->streams.end() ? nullptr : &found->second;
}

}  // namespace ostravel::forms
