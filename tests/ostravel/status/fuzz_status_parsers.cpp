// Feeds arbitrary answers to every status answer parser, whole and line by line: none may crash,
// hang or trip a sanitizer, and the one-line parsers must give none for anything but one line.

#include "ostravel/status/parsers.h"
#include "ostravel/status/usb_texts.h"

#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace ostravel;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Every parser on `lines`. The one-line parsers give none for anything but one line.
void parse_all(const Lines& lines, qint64 subgroup, qint64 stream)
{
    const bool one_line = lines.size() == 1;
    const auto state = parse_broadcast_state(lines);
    check(one_line || !state);
    check(!state || (!state->word.isEmpty() && !read_integer(state->word)));
    const auto lowest = parse_instance_range(lines);
    check(one_line || !lowest);
    for (const char* tag : {"NAME", "LOC", "LANG", "CODE", "aud_src"}) {
        check(one_line || !parse_named_value(lines, tag));
        check(one_line || !parse_sink_value(lines, tag));
        check(one_line || !parse_subgroup_value(lines, subgroup, tag));
        check(one_line || !parse_stream_value(lines, subgroup, stream, tag));
    }
    check(one_line || !parse_device_name(lines));
    const auto sink = parse_sink_state(lines);
    check(one_line || !sink);
    check(!sink || !sink->word.isEmpty());
    const auto devices = parse_input_devices(lines);
    check(devices.size() <= size_t(lines.size()));
    const auto index = parse_input_index(lines);
    check(!index || !lines.empty());
    const auto ids = parse_usb_id(lines);
    check(!ids || (ids->vendor >= 0 && ids->vendor <= 0xFFFF && ids->product >= 0 && ids->product <= 0xFFFF));
    if (ids)
        check(format_usb_id(*ids).size() == 9);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the subgroup and stream numbers; the rest is the answer, one line per
    // LF, decoded the way the worker decodes them. The parsers see the whole answer, and then
    // each of its lines alone, so that the one-line parsers read every line too.
    if (size == 0)
        return 0;
    const qint64 subgroup = data[0] & 0x3;
    const qint64 stream = (data[0] >> 2) & 0x3;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    Lines lines;
    for (const QByteArray& line : bytes.split('\n'))
        lines.push_back(QString::fromUtf8(line));
    parse_all(lines, subgroup, stream);
    if (lines.size() > 1) {
        for (const QString& line : lines)
            parse_all({line}, subgroup, stream);
    }
    return 0;
}
