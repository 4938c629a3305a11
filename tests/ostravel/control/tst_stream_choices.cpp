// The streams of an explored broadcast offered to a listener: their labels, the side and
// language that pick each, and which ones those single out.
#include "ostravel/control/stream_choices.h"

#include <QtTest>

using namespace ostravel;

namespace {

using Locations = std::vector<std::optional<qint64>>;
// No location at all, which is not the same as location 0; both are shown as "Any", but the tests
// keep them apart.
const std::optional<qint64> ABSENT;

// The first argument is fixed, as no row depends on it. Without a name, the label falls back to
// "Subgroup" and the subgroup's index.
ExploredSubgroup subgroup(std::optional<QString> language, Locations locations,
                          std::optional<QString> name = std::nullopt)
{
    return ExploredSubgroup("06,0000,0000", std::move(language), std::move(locations), std::move(name));
}

// "label|side|language|selectable" per choice.
QStringList rows(const std::vector<StreamChoice>& choices)
{
    // Flat strings make a failed comparison readable and check all four fields at once.
    QStringList out;
    for (const StreamChoice& c : choices)
        out << QStringList{c.label, QString::number(c.side), c.language, c.selectable ? "yes" : "no"}.join(u'|');
    return out;
}

}  // namespace

// Has to stand outside any namespace; without it Qt Test could not hold this vector in a column.
Q_DECLARE_METATYPE(std::vector<ostravel::ExploredSubgroup>)

class TestStreamChoices : public QObject
{
    Q_OBJECT
private slots:
    // Location 1 is Left and 2 is Right; whatever else a stream has gives side 0, "Any". A stream
    // is selectable when its side and language fit no other stream, and the rows go through what
    // counts as fitting.
    void offers_each_stream_data()
    {
        QTest::addColumn<std::vector<ExploredSubgroup>>("subgroups");
        QTest::addColumn<QStringList>("choices");
        const QString eng = "eng";
        QTest::newRow("named stereo pair")
            << std::vector<ExploredSubgroup>{subgroup(eng, {1, 2}, QString("Hall"))}
            << QStringList{"Hall (eng, Left)|1|eng|yes", "Hall (eng, Right)|2|eng|yes"};
        QTest::newRow("two languages without locations")
            << std::vector<ExploredSubgroup>{subgroup(eng, {ABSENT}), subgroup(QString("fra"), {ABSENT})}
            << QStringList{"Subgroup 0 (eng, Any)|0|eng|yes", "Subgroup 1 (fra, Any)|0|fra|yes"};
        QTest::newRow("nothing tells them apart")
            << std::vector<ExploredSubgroup>{subgroup(std::nullopt, {ABSENT}), subgroup(std::nullopt, {ABSENT})}
            << QStringList{"Subgroup 0 (no language, Any) — not selectable|0||no",
                           "Subgroup 1 (no language, Any) — not selectable|0||no"};
        // Location 3 is 1 + 2, both fronts in one stream, so neither side fits and it becomes
        // "Any".
        QTest::newRow("one stream of both fronts")
            << std::vector<ExploredSubgroup>{subgroup(eng, {3})} << QStringList{"Subgroup 0 (eng, Any)|0|eng|yes"};
        // Location 4 is neither side, yet it makes the Left stream ambiguous as well, so both are
        // refused.
        QTest::newRow("an ambiguous stream shadows a sided one")
            << std::vector<ExploredSubgroup>{subgroup(eng, {1}), subgroup(eng, {4})}
            << QStringList{"Subgroup 0 (eng, Left) — not selectable|1|eng|no",
                           "Subgroup 1 (eng, Any) — not selectable|0|eng|no"};
        QTest::newRow("no subgroups") << std::vector<ExploredSubgroup>{} << QStringList{};
        QTest::newRow("subgroups without streams")
            << std::vector<ExploredSubgroup>{subgroup(eng, {}), subgroup(eng, {})} << QStringList{};
        QTest::newRow("a single stream is always selectable")
            << std::vector<ExploredSubgroup>{subgroup(std::nullopt, {0})}
            << QStringList{"Subgroup 0 (no language, Any)|0||yes"};
        QTest::newRow("same side and language across subgroups")
            << std::vector<ExploredSubgroup>{subgroup(eng, {2}), subgroup(eng, {2})}
            << QStringList{"Subgroup 0 (eng, Right) — not selectable|2|eng|no",
                           "Subgroup 1 (eng, Right) — not selectable|2|eng|no"};
        // Here the other stream has no location, and Left stays selectable. The reverse does not
        // hold: side 0 would fit the Left stream too, so "Any" is refused.
        QTest::newRow("an unlocated stream is not reached from a side")
            << std::vector<ExploredSubgroup>{subgroup(eng, {1, ABSENT})}
            << QStringList{"Subgroup 0 (eng, Left)|1|eng|yes", "Subgroup 0 (eng, Any) — not selectable|0|eng|no"};
        // Side 1 with no language fits both streams, while side 1 with "eng" fits only the second,
        // so just that one can be picked.
        QTest::newRow("an empty language picks any stream")
            << std::vector<ExploredSubgroup>{subgroup(QString(""), {1}), subgroup(eng, {1})}
            << QStringList{"Subgroup 0 (no language, Left) — not selectable|1||no",
                           "Subgroup 1 (eng, Left)|1|eng|yes"};
        QTest::newRow("languages differing in case differ")
            << std::vector<ExploredSubgroup>{subgroup(eng, {1}), subgroup(QString("ENG"), {1})}
            << QStringList{"Subgroup 0 (eng, Left)|1|eng|yes", "Subgroup 1 (ENG, Left)|1|ENG|yes"};
        // Only a missing name falls back to "Subgroup 0"; an empty one is kept, and the label
        // starts with a space.
        QTest::newRow("an empty name is a name")
            << std::vector<ExploredSubgroup>{subgroup(eng, {1}, QString(""))} << QStringList{" (eng, Left)|1|eng|yes"};
        // The line feed and U+202E are escaped for display, but the language field keeps the raw
        // text, since it is what picks the stream. "{side}" must come through as it is and not be
        // filled in.
        QTest::newRow("board text escaped in the label only")
            << std::vector<ExploredSubgroup>{subgroup(QString("e\u202eg"), {1}, QString("Ha\nll {side}"))}
            << QStringList{"Ha\\x0all {side} (e\\u202eg, Left)|1|e\u202eg|yes"};
        // Streams that look alike are not merged; each gets its own row.
        QTest::newRow("same names both listed")
            << std::vector<ExploredSubgroup>{subgroup(eng, {1}, QString("Hall")), subgroup(eng, {1}, QString("Hall"))}
            << QStringList{"Hall (eng, Left) — not selectable|1|eng|no",
                           "Hall (eng, Left) — not selectable|1|eng|no"};
    }
    void offers_each_stream()
    {
        QFETCH(std::vector<ExploredSubgroup>, subgroups);
        QFETCH(QStringList, choices);
        QCOMPARE(rows(stream_choices(ExploredStructure(40000, subgroups))), choices);
    }

    void the_suffix_and_reason_are_the_catalogue_texts()
    {
        // The rows above write the suffix out by hand; this ties it to the constant, leading space
        // included.
        QCOMPARE(QString(UNSELECTABLE_SUFFIX), QString(" \u2014 not selectable"));
        QVERIFY(QString(UNSELECTABLE_REASON).startsWith("Not selectable: "));
    }
};

// No window or display is needed, as the choices are plain data.
QTEST_GUILESS_MAIN(TestStreamChoices)
#include "tst_stream_choices.moc"
