#pragma once
// The parsers that turn the answer lines of a status query into a value. Each is pure and
// never fails on any list of lines: none always means "not recognised", and the poller decides
// what to do with that. Lines are read field by field with split_fields (a leading "+WORD:" tag
// is dropped and never compared) and numbers with int_field (decimal, or hexadecimal after
// "0x"; quotes and blanks around allowed). Every parser but parse_input_index and
// parse_input_devices wants exactly one line. Values come back as the board wrote them:
// trimmed, unquoted, possibly empty, and unescaped.

#include "ostravel/status/record.h"

#include <QString>

#include <map>
#include <optional>

namespace ostravel {

struct BroadcastState {
    std::optional<qint64> number;  // the second of exactly two numbers, else none
    QString word;                  // in the board's case
    friend bool operator==(const BroadcastState& a, const BroadcastState& b)
    {
        return a.number == b.number && a.word == b.word;
    }
};

struct SinkState {
    qint64 code = 0;                     // the listener's state number
    QString word;
    std::optional<QString> source_id;    // kept as text
    friend bool operator==(const SinkState& a, const SinkState& b)
    {
        return a.code == b.code && a.word == b.word && a.source_id == b.source_id;
    }
};

// One or more numbers, then a state word that is not a number.
std::optional<BroadcastState> parse_broadcast_state(const Lines& lines);
// "(0-3)", "<(1-4)>", "(2,5,7)": the lowest listed instance; a range gives its low end.
std::optional<qint64> parse_instance_range(const Lines& lines);
// Tagged values. A tag field matches in any case and with or without quotes; the numbers
// that must equal `subgroup` and `stream` are read as integers. The instance is not compared.
std::optional<QString> parse_sink_value(const Lines& lines, const QString& tag);  // tag, value
std::optional<QString> parse_named_value(const Lines& lines, const QString& tag);  // n, tag, value
std::optional<QString> parse_subgroup_value(const Lines& lines, qint64 subgroup,
                                            const QString& tag);  // n, subgroup, tag, value
std::optional<QString> parse_stream_value(const Lines& lines, qint64 subgroup, qint64 stream,
                                          const QString& tag);  // n, subgroup, stream, tag, value
// Exactly one field: a name holding a comma is understood only when quoted.
std::optional<QString> parse_device_name(const Lines& lines);
// n, state number, state word, optionally the source identifier.
std::optional<SinkState> parse_sink_state(const Lines& lines);
// One line per input: index, name. Lines it cannot read are skipped; a later line for the
// same index wins. Never none.
std::map<qint64, QString> parse_input_devices(const Lines& lines);
// The first field of any line that reads as an integer.
std::optional<qint64> parse_input_index(const Lines& lines);

// int_field as the parsers use it: none where it fails.
std::optional<qint64> read_integer(const QString& value, int base = 10);

}  // namespace ostravel
