// Feeds arbitrary answers to the scan and explore parsers and to the stream choices of whatever
// structure comes out: none may crash, hang, trip a sanitizer or break what its result promises.

#include "ostravel/control/explore_parser.h"
#include "ostravel/control/scan.h"
#include "ostravel/control/stream_choices.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

using namespace ostravel;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One answer line per LF, decoded the way the worker decodes them; the first byte picks the
    // tag every line gets, so that most lines reach the field rules.
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QString tag = (data[0] & 1) ? QStringLiteral("+PBSNKSCAN: ") : QStringLiteral("+PBSNKEXPLORE: ");
    const bool tagged = data[0] & 2;
    QStringList lines;
    for (const QByteArray& line : bytes.split('\n'))
        lines.append((tagged ? tag : QString()) + QString::fromUtf8(line));

    const std::vector<Broadcast> found = parse_scan_results(lines);
    QSet<QString> ids;
    for (const Broadcast& b : found) {
        check(!b.name.isEmpty() && !b.source_id.isEmpty());
        check(!ids.contains(b.source_id));
        ids.insert(b.source_id);
        b.display();
    }
    check(mark_own_encrypted(found, {QStringLiteral("0A")}).size() == found.size());

    const auto structure = parse_explore_results(lines);
    if (structure) {
        check(structure->presentation_delay >= 0);
        size_t streams = 0;
        for (const ExploredSubgroup& g : structure->subgroups) {
            check(g.locations.size() <= size_t(EXPLORE_MAX_STREAMS));
            streams += g.locations.size();
            for (const auto& location : g.locations)
                check(!location || *location >= 0);
        }
        // Every declared subgroup needs its own codec and stream count lines.
        check(structure->subgroups.size() * 2 <= size_t(lines.size()));
        check(stream_choices(*structure).size() == streams);
    }
    return 0;
}
