/*
 * Checks how a board's status and the configured split choice turn into a shape: split, stereo,
 * mono, or an empty Shape when it can't be told. Small setup functions fill a default BoardStatus,
 * table rows pair them with an expected text, and the test bodies run the function under test on
 * the result. Qt calls a slot ending in _data first and then runs the slot of the same name once
 * per row. The remaining tests cover null statuses and the subgroup numbers that a shape leads to.
 */
#include "ostravel/control/source_shapes.h"

#include "support/metatypes.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

void stereo(BoardStatus& s)
{
    read_through(s);
}

// Starts from the stereo reading and lowers the stream count of subgroup 0 to 1, in both the raw
// reading and the parsed number, so that the two agree.
void mono(BoardStatus& s)
{
    read_through(s);
    s.streams[0].stream_count = value("1");
    s.streams[0].stream_count_value = 1;
}

void split(BoardStatus& s)
{
    split_read_through(s);
}

void unknown(BoardStatus&) {}

// An empty Shape becomes "-", so a row can expect "no shape" as plain text.
QString shown(const Shape& shape)
{
    return shape.value_or(QStringLiteral("-"));
}

}  // namespace

class TestSourceShapes : public QObject
{
    Q_OBJECT
private slots:
    void read_shape_of_a_status_data()
    {
        QTest::addColumn<StatusSetup>("setup");
        QTest::addColumn<QString>("shape");
        QTest::newRow("fresh status") << StatusSetup(unknown) << "-";
        QTest::newRow("stereo") << StatusSetup(stereo) << "stereo";
        QTest::newRow("mono") << StatusSetup(mono) << "mono";
        QTest::newRow("split") << StatusSetup(split) << "split";
        // Two subgroups settle on split by themselves. With one subgroup, a stream count of 2
        // would have meant stereo.
        QTest::newRow("count 2, stream counts ignored") << StatusSetup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[0].stream_count_value = 2;
        }) << "split";
        QTest::newRow("count answer not recognised") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.subgroups = unrecognised("??");
            s.subgroup_count.reset();
        }) << "-";
        // One subgroup can be stereo or mono, and without the stream count nothing tells them
        // apart, so no shape is given.
        QTest::newRow("one subgroup, stream count unread") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].stream_count = Reading();
            s.streams[0].stream_count_value.reset();
        }) << "-";
        // Replaces the reading but leaves subgroup_count at its earlier number, which is still
        // enough to give the shape.
        QTest::newRow("split count kept by a refused re-read") << StatusSetup([](BoardStatus& s) {
            split_read_through(s);
            s.subgroups = failed(s.subgroups);
        }) << "split";
    }
    void read_shape_of_a_status()
    {
        QFETCH(StatusSetup, setup);
        QFETCH(QString, shape);
        BoardStatus status;
        setup(status);
        QCOMPARE(shown(read_shape(&status)), shape);
    }

    void read_shape_of_no_status() { QCOMPARE(read_shape(nullptr), Shape()); }

    void chosen_shape_data()
    {
        QTest::addColumn<std::optional<bool>>("split_choice");
        QTest::addColumn<StatusSetup>("held");
        QTest::addColumn<QString>("chosen");
        const std::optional<bool> none;
        QTest::newRow("no choice, unknown") << none << StatusSetup(unknown) << "-";
        QTest::newRow("no choice, stereo") << none << StatusSetup(stereo) << "stereo";
        QTest::newRow("no choice, mono") << none << StatusSetup(mono) << "mono";
        QTest::newRow("no choice, split") << none << StatusSetup(split) << "split";
        QTest::newRow("split, unknown") << std::optional<bool>(true) << StatusSetup(unknown) << "split";
        QTest::newRow("split, mono") << std::optional<bool>(true) << StatusSetup(mono) << "split";
        // A choice of one subgroup can't tell stereo from mono when nothing was read, so the shape
        // stays empty. With a held shape it keeps mono or stereo as it is and turns split into
        // stereo.
        QTest::newRow("one, unknown") << std::optional<bool>(false) << StatusSetup(unknown) << "-";
        QTest::newRow("one, mono kept") << std::optional<bool>(false) << StatusSetup(mono) << "mono";
        QTest::newRow("one, stereo") << std::optional<bool>(false) << StatusSetup(stereo) << "stereo";
        QTest::newRow("one, split") << std::optional<bool>(false) << StatusSetup(split) << "stereo";
    }
    void chosen_shape()
    {
        QFETCH(std::optional<bool>, split_choice);
        QFETCH(StatusSetup, held);
        QFETCH(QString, chosen);
        BoardStatus status;
        held(status);
        SourceConfig config("Hall A");
        config.split = split_choice;
        QCOMPARE(shown(ostravel::chosen_shape(config, &status)), chosen);
    }

    void chosen_shape_without_a_status()
    {
        SourceConfig config("Hall A");
        QCOMPARE(ostravel::chosen_shape(config, nullptr), Shape());
        config.split = true;
        QCOMPARE(ostravel::chosen_shape(config, nullptr), Shape(QStringLiteral("split")));
        config.split = false;
        QCOMPARE(ostravel::chosen_shape(config, nullptr), Shape());
    }

    void subgroups_of_a_shape()
    {
        QCOMPARE(_shape_subgroups(Shape(QString(SHAPE_SPLIT))), std::vector<int>({0, 1}));
        QCOMPARE(_shape_subgroups(Shape(QString(SHAPE_STEREO))), std::vector<int>({0}));
        QCOMPARE(_shape_subgroups(Shape(QString(SHAPE_MONO))), std::vector<int>({0}));
        // An empty shape still leads to subgroup 0, so tags have a place to go even when the
        // layout is unknown.
        QCOMPARE(_shape_subgroups(Shape()), std::vector<int>({0}));
    }
};

QTEST_GUILESS_MAIN(TestSourceShapes)
#include "tst_source_shapes.moc"
