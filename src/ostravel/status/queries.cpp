/*
 * Builds the AT query texts from decimal numbers and quoted tags, and finds a text's kind by
 * building the candidates for one instance and comparing whole strings. Nothing is parsed, so a
 * changed builder changes what is recognised along with what is sent. A query the poller sends
 * needs a row in the tables of identify_query.
 */
#include "ostravel/status/queries.h"

namespace ostravel {

namespace {

QString number(qint64 n)
{
    return QString::number(n);
}

// Prefix AT+PBSRCCONF=, numbers 0 and tag NAME give AT+PBSRCCONF=0,"NAME", the text of
// BROADCAST_NAME. The tag is not escaped, so it must contain no quote.
QString tagged(const char* prefix, const QString& numbers, const char* tag)
{
    return QLatin1StringView(prefix) + numbers + QLatin1StringView(",\"") + QLatin1StringView(tag)
        + QLatin1Char('"');
}

// The instance comes before the subgroup: instance 0, subgroup 1 and LANG give
// AT+PBGRPCONF=0,1,"LANG".
QString subgroup_query(qint64 instance, qint64 subgroup, const char* tag)
{
    return tagged("AT+PBGRPCONF=", number(instance) + QLatin1Char(',') + number(subgroup), tag);
}

}  // namespace

QString broadcast_state(qint64 instance)
{
    return QLatin1StringView("AT+PBSRCSTATE=") + number(instance);
}

QString broadcast_name(qint64 instance)
{
    return tagged("AT+PBSRCCONF=", number(instance), "NAME");
}

QString subgroups_read(qint64 instance)
{
    return tagged("AT+PBSRCCONF=", number(instance), "SUBGROUPS");
}

QString subgroup_lang(qint64 instance, qint64 subgroup)
{
    return subgroup_query(instance, subgroup, "LANG");
}

QString subgroup_channel(qint64 instance, qint64 subgroup)
{
    return subgroup_query(instance, subgroup, "AUD_SRC");
}

QString subgroup_name(qint64 instance, qint64 subgroup)
{
    return subgroup_query(instance, subgroup, "NAME");
}

QString subgroup_streams(qint64 instance, qint64 subgroup)
{
    return subgroup_query(instance, subgroup, "STREAMS");
}

QString stream_location(qint64 instance, qint64 subgroup, qint64 stream)
{
    return tagged("AT+PBSTRMCONF=",
                  number(instance) + QLatin1Char(',') + number(subgroup) + QLatin1Char(',')
                      + number(stream),
                  "LOC");
}

QString preset_read(qint64 instance)
{
    return tagged("AT+PBSRCCONF=", number(instance), "PRESET");
}

QString code_read(qint64 instance)
{
    return tagged("AT+PBSRCCONF=", number(instance), "CODE");
}

QString identifier_read(qint64 instance)
{
    return tagged("AT+PBSRCCONF=", number(instance), "ID");
}

std::optional<QueryMatch> identify_query(const QString& text, qint64 instance)
{
    using Q = Query;
    // Fixed and instance queries first, then the subgroup queries of subgroup 0 and 1: the order
    // in which the poller files answers.
    const std::pair<QString, Q> whole[] = {
        {INSTANCE_RANGE, Q::InstanceRange},     {broadcast_state(instance), Q::BroadcastState},
        {broadcast_name(instance), Q::BroadcastName}, {subgroups_read(instance), Q::Subgroups},
        {preset_read(instance), Q::Preset},     {code_read(instance), Q::Code},
        {identifier_read(instance), Q::Identifier}, {INPUT_SOURCE, Q::InputSource},
        {DEVICE_NAME, Q::DeviceName},           {USB_ID, Q::UsbId},
        {INPUT_LIST, Q::InputList},             {SINK_STATE, Q::SinkState},
        {SINK_LOCATION, Q::SinkLocation},       {SINK_LANGUAGE, Q::SinkLanguage},
    };
    for (const auto& [query, kind] : whole) {
        if (text == query)
            return QueryMatch{kind, std::nullopt};
    }
    // The bound of two matches the cap in config_reads; a larger cap there alone would plan
    // queries that find no match here.
    for (int subgroup = 0; subgroup < 2; ++subgroup) {
        const std::pair<QString, Q> per_subgroup[] = {
            {subgroup_lang(instance, subgroup), Q::SubgroupLang},
            {subgroup_channel(instance, subgroup), Q::SubgroupChannel},
            {subgroup_name(instance, subgroup), Q::SubgroupName},
            {subgroup_streams(instance, subgroup), Q::SubgroupStreams},
            {stream_location(instance, subgroup, 0), Q::StreamLocation},
        };
        // For instance 0, AT+PBGRPCONF=0,1,"NAME" matches nothing in the round for subgroup 0,
        // then gives SubgroupName with subgroup 1 in the next.
        for (const auto& [query, kind] : per_subgroup) {
            if (text == query)
                return QueryMatch{kind, subgroup};
        }
    }
    // Also reached by a broadcast query of another instance, such as AT+PBSRCSTATE=1 while
    // instance 0 is polled.
    return std::nullopt;
}

}  // namespace ostravel
