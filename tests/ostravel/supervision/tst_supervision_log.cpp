/*
 * Runs short text scripts against the supervision log and compares the lines that reach its sink.
 * Each script drives a fake clock and a series of ticks, so a row can show when an unchanged block
 * is left out, when it is written anyway, and where the count of omitted ticks appears. A last
 * case runs the log with no sink.
 */
#include "ostravel/supervision/log.h"

#include <QtTest>

using namespace ostravel;

// Plays a script against a log and returns what it wrote. Steps:
//   "tick @T a|b|!e"  a tick ending at clock T with state lines a, b and the event line e, in order
//   "fail @T"         a tick whose listing failed: no line at all
//   "event e"         an event line between ticks
//   "release"         what closing does first
static QStringList play(const QStringList& script)
{
    QStringList written;
    double now = 0;
    // Both lambdas capture by reference, so the log sees each new value of the clock as the script
    // moves it.
    SupervisionLog log([&](const QString& line) { written << line; }, [&] { return now; });
    for (const QString& step : script) {
        const QString verb = step.section(u' ', 0, 0);
        if (verb == u"event") {
            // Everything after the first space is kept, so "event   abandon x" passes on "
            // abandon x" with its indent.
            log.event(step.section(u' ', 1));
        } else if (verb == u"release") {
            log.release();
        } else {
            // Drops the "@" and sets the clock before the tick begins, so the whole tick sees one
            // time.
            now = step.section(u' ', 1, 1).mid(1).toDouble();
            log.begin_tick();
            if (verb == u"tick") {
                for (const QString& line : step.section(u' ', 2).split(u'|')) {
                    if (line.startsWith(u'!'))
                        log.event(line.mid(1));
                    else
                        log.state(line);
                }
            }
            log.end_tick();
        }
    }
    return written;
}

class TestSupervisionLog : public QObject
{
    Q_OBJECT
private slots:
    void writes_and_suppresses_data()
    {
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("first tick written, repeat left out, note on the next block")
            << QStringList{"tick @0 A|p", "tick @1 A|p", "tick @2 B|p"}
            << QStringList{"A", "p", "B  (+1 identical tick not logged)", "p"};
        QTest::newRow("plural note") << QStringList{"tick @0 A", "tick @1 A", "tick @2 A", "tick @3 B"}
                                     << QStringList{"A", "B  (+2 identical ticks not logged)"};
        // The tick at 30 is the one counted; the tick at 60 is written, so it is not in its own
        // note.
        QTest::newRow("heartbeat at 60.0 s") << QStringList{"tick @0 A", "tick @30 A", "tick @60 A"}
                                             << QStringList{"A", "A  (+1 identical tick not logged)"};
        QTest::newRow("no heartbeat at 59.9 s") << QStringList{"tick @0.1 A", "tick @60 A"} << QStringList{"A"};
        // At 65 only 55 s have passed since B was written at 10, so it is left out; at 70 the 60 s
        // are reached. Counting from the first tick would write at 65.
        QTest::newRow("heartbeat counts from the last written block")
            << QStringList{"tick @0 A", "tick @10 B", "tick @65 B", "tick @70 B"}
            << QStringList{"A", "B", "B  (+1 identical tick not logged)"};
        // E forces out the held A and p ahead of it, and q then follows directly.
        QTest::newRow("an event writes an identical block, states before it first")
            << QStringList{"tick @0 A|p|q", "tick @1 A|p|!E|q"} << QStringList{"A", "p", "q", "A", "p", "E", "q"};
        QTest::newRow("an event carries the note on the pending state line")
            << QStringList{"tick @0 A", "tick @1 A", "tick @2 A|!E"}
            << QStringList{"A", "A  (+1 identical tick not logged)", "E"};
        // Ticks 1 and 3 make the count of 2. Were the failed tick taken for an empty block, tick 3
        // would look changed and be written.
        QTest::newRow("a failed tick leaves the count and the block")
            << QStringList{"tick @0 A", "tick @1 A", "fail @2", "tick @3 A", "tick @4 B"}
            << QStringList{"A", "B  (+2 identical ticks not logged)"};
        // No state line is pending to carry the note, so it gets its own line. The last tick is
        // still compared with the block before the event.
        QTest::newRow("event between ticks after left-out ticks")
            << QStringList{"tick @0 A", "tick @1 A", "event   abandon x", "tick @2 A"}
            << QStringList{"A", "(+1 identical tick not logged)", "  abandon x"};
        // The first release clears the count, so the second has nothing to write.
        QTest::newRow("release after left-out ticks writes the note alone")
            << QStringList{"tick @0 A", "tick @1 A", "release", "release"}
            << QStringList{"A", "(+1 identical tick not logged)"};
        QTest::newRow("release with nothing held writes nothing") << QStringList{"tick @0 A", "release"}
                                                                   << QStringList{"A"};
        // If the note were part of the remembered block, the second B would look changed.
        QTest::newRow("comparison ignores the note a block was written with")
            << QStringList{"tick @0 A", "tick @1 A", "tick @2 B", "tick @3 B"}
            << QStringList{"A", "B  (+1 identical tick not logged)"};
        QTest::newRow("the decided flag ends with its tick")
            << QStringList{"tick @0 A|!E", "tick @1 A"} << QStringList{"A", "E"};
    }
    void writes_and_suppresses()
    {
        QFETCH(QStringList, script);
        QFETCH(QStringList, written);
        QCOMPARE(play(script), written);
    }

    void without_a_sink_nothing_fails()
    {
        // The event forces the held state line out, so both kinds of line reach the missing sink.
        // There is no assertion; getting to the end is the check.
        SupervisionLog log({}, [] { return 0.0; });
        log.begin_tick();
        log.state("A");
        log.event("E");
        log.end_tick();
    }
};

QTEST_GUILESS_MAIN(TestSupervisionLog)
#include "tst_supervision_log.moc"
