#pragma once
// The AT queries that read a board's configuration and state. None of them changes anything
// on the board. The poller tells which query an answer belongs to by comparing the text it sent
// with a text built afresh here, so every builder depends on its arguments only.
//
// Which parser reads which answer (parsers.h, usb_texts.h):
//   broadcast_state        parse_broadcast_state
//   broadcast_name         parse_named_value "NAME"
//   subgroups_read         parse_named_value "SUBGROUPS"   (count read as an integer)
//   preset_read            parse_named_value "PRESET"      (number read as an integer)
//   code_read              parse_named_value "CODE"        (empty: encryption off)
//   identifier_read        parse_named_value "ID"
//   subgroup_lang          parse_subgroup_value "LANG"
//   subgroup_channel       parse_subgroup_value "AUD_SRC"  (number read as an integer)
//   subgroup_name          parse_subgroup_value "NAME"
//   subgroup_streams       parse_subgroup_value "STREAMS"  (count read as an integer)
//   stream_location        parse_stream_value "LOC"        (number read as an integer)
//   INPUT_SOURCE           parse_input_index
//   INPUT_LIST             parse_input_devices
//   DEVICE_NAME            parse_device_name
//   INSTANCE_RANGE         parse_instance_range
//   USB_ID                 parse_usb_id
//   SINK_STATE             parse_sink_state
//   SINK_LOCATION          parse_sink_value "LOC"          (number read as an integer)
//   SINK_LANGUAGE          parse_sink_value "LANG"         (empty: any language)

#include "ostravel/status/vocabulary.h"

#include <QLatin1StringView>
#include <QString>

#include <array>
#include <optional>

namespace ostravel {

// Numbers are written in decimal, whole, without sign or fill.
QString broadcast_state(qint64 instance);
QString broadcast_name(qint64 instance);
QString subgroups_read(qint64 instance);
QString subgroup_lang(qint64 instance, qint64 subgroup);
QString subgroup_channel(qint64 instance, qint64 subgroup);
QString subgroup_name(qint64 instance, qint64 subgroup);
QString subgroup_streams(qint64 instance, qint64 subgroup);
QString stream_location(qint64 instance, qint64 subgroup, qint64 stream);
QString preset_read(qint64 instance);
QString code_read(qint64 instance);
QString identifier_read(qint64 instance);

// The two queries of the first instance equal what the builders give for SOURCE_INSTANCE.
inline constexpr QLatin1StringView BROADCAST_STATE{"AT+PBSRCSTATE=0"};
inline constexpr QLatin1StringView BROADCAST_NAME{"AT+PBSRCCONF=0,\"NAME\""};
inline constexpr QLatin1StringView INPUT_SOURCE{"AT+AUDDEVSET?"};
inline constexpr QLatin1StringView INPUT_LIST{"AT+AUDDEVLIST"};
inline constexpr QLatin1StringView DEVICE_NAME{"AT+BTDEVNAME?"};
inline constexpr QLatin1StringView INSTANCE_RANGE{"AT+PBSRCSTATE=?"};
inline constexpr QLatin1StringView USB_ID{"AT+USBID?"};
inline constexpr QLatin1StringView SINK_STATE{"AT+PBSNKSTATE"};
inline constexpr QLatin1StringView SINK_LOCATION{"AT+PBSNKCONF=\"LOC\""};
inline constexpr QLatin1StringView SINK_LANGUAGE{"AT+PBSNKCONF=\"LANG\""};

// Read once after each connection, in this order.
inline constexpr std::array<QLatin1StringView, 5> CONNECT_READS{
    INPUT_LIST, INSTANCE_RANGE, DEVICE_NAME, USB_ID, SINK_STATE};

// Every status query, by what it reads.
enum class Query {
    InstanceRange,
    BroadcastState,
    BroadcastName,
    Subgroups,
    Preset,
    Code,
    Identifier,
    InputSource,
    DeviceName,
    UsbId,
    InputList,
    SinkState,
    SinkLocation,
    SinkLanguage,
    SubgroupLang,
    SubgroupChannel,
    SubgroupName,
    SubgroupStreams,
    StreamLocation,
};

struct QueryMatch {
    Query query = Query::InstanceRange;
    // The subgroup of a subgroup or stream query (0 or 1), else none. The status record keeps
    // the location of stream 0 only, so only that stream's query is recognised.
    std::optional<int> subgroup;
    friend bool operator==(const QueryMatch& a, const QueryMatch& b)
    {
        return a.query == b.query && a.subgroup == b.subgroup;
    }
};

// Which status query `text` is, for the polled `instance`: compared exactly with the fixed
// texts and with the builders' texts for that instance, subgroups 0 and 1 and stream 0; none
// when it is no status query of that instance.
std::optional<QueryMatch> identify_query(const QString& text, qint64 instance);

}  // namespace ostravel
