/*
 * Drives a supervisor tick by tick through a rig that stands in for the port listing, the workers
 * and the clock, and checks the board records and the log. A typical test sets the rig's ports,
 * ticks to open probes, then gives a worker an answer or a failure, which takes effect on the
 * following tick. take_lines() empties the collected log, so tests call it just before the tick
 * whose lines they check. Limits in seconds are reached by assigning rig.now, not by waiting.
 */
#include "support/metatypes.h"
#include "support/supervisor_rig.h"

#include <QtTest>

using namespace ostravel;
using ostravel::test::SupervisorRig;

namespace {

// The paths sort as A, B, C, so a test can list them in another order and see the log put them
// right.
const QString A = QStringLiteral("/dev/ttyACM0");
const QString B = QStringLiteral("/dev/ttyACM1");
const QString C = QStringLiteral("/dev/ttyACM2");

}  // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data fills the rows for
// the slot of the same name, which then runs once per row.
class TestSupervisorTick : public QObject
{
    Q_OBJECT
private slots:
    void retires_connected_boards_data()
    {
        QTest::addColumn<int>("unanswered");
        QTest::addColumn<double>("quiet");  // seconds since the silence run began
        QTest::addColumn<int>("death");     // -1 alive, else an at::DeathReason
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("reason");  // empty: stays connected
        // The reasons are cast to int so that -1 can share their column as the mark for a live
        // worker; the test body tells them apart with death >= 0.
        const int alive = -1, closed = int(at::DeathReason::Closed), lost = int(at::DeathReason::Disconnected);
        // Both limits must be met: 3 commands at 30.0 s retire the board, but 29.9 s is too short
        // and 2 commands are too few even over 300 s.
        QTest::newRow("3 unanswered over 30.0 s") << 3 << 30.0 << alive << true << "silent: 3 commands unanswered in 30s";
        QTest::newRow("3 unanswered over 29.9 s") << 3 << 29.9 << alive << true << "";
        QTest::newRow("2 unanswered over five minutes") << 2 << 300.0 << alive << true << "";
        // Seconds are rounded to a whole number, halves going to the even neighbour: 30.4 and 30.5
        // read 30, 31.5 reads 32.
        QTest::newRow("30.4 s reads 30") << 4 << 30.4 << alive << true << "silent: 4 commands unanswered in 30s";
        QTest::newRow("30.5 s reads 30") << 3 << 30.5 << alive << true << "silent: 3 commands unanswered in 30s";
        QTest::newRow("31.5 s reads 32") << 3 << 31.5 << alive << true << "silent: 3 commands unanswered in 32s";
        // This row and the next meet two conditions at once and so fix the order of the checks:
        // missing port, dead worker, silence.
        QTest::newRow("port gone wins over a dead worker") << 0 << 0.0 << lost << false << "port gone";
        QTest::newRow("dead worker wins over silence") << 5 << 40.0 << lost << true << "worker dead (disconnected)";
        QTest::newRow("closed worker") << 0 << 0.0 << closed << true << "worker dead (closed)";
        QTest::newRow("answering board") << 0 << 0.0 << alive << true << "";
    }
    void retires_connected_boards()
    {
        QFETCH(int, unanswered);
        QFETCH(double, quiet);
        QFETCH(int, death);
        QFETCH(bool, listed);
        QFETCH(QString, reason);
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S")};
        const auto worker = rig.adopt(A);
        if (unanswered > 0)
            worker->silence_run = at::Silence{rig.now - quiet, unanswered, rig.now - 1};
        if (death >= 0)
            worker->die(at::DeathReason(death));
        // A live worker's thread takes a while to end; a dead one's has ended.
        worker->thread_ends = death >= 0;
        if (!listed)
            rig.ports = {};
        rig.take_lines();
        rig.tick();
        const auto board = rig.board("S");
        if (reason.isEmpty()) {
            QCOMPARE(to_text(board->state), QString("connected"));
            QCOMPARE(board->worker, worker);
            QVERIFY(worker->close_calls.empty());
            // Of the rows that stay connected, only the 29.9 s one gets here; another 0.1 s brings
            // its run to the 30 s limit.
            if (unanswered >= SILENCE_RETIRE_MIN_UNANSWERED) {
                // The run goes on: retired on a later tick.
                rig.now += 0.1;
                rig.tick();
                QCOMPARE(to_text(board->state), QString("disconnected"));
            }
            return;
        }
        // The tick line comes first, so the retirement is the second entry. If it is absent,
        // mid(1, 1) gives an empty list and the comparison fails instead of indexing out of range.
        QCOMPARE(rig.take_lines().mid(1, 1), QStringList{"  retire S on /dev/ttyACM0: " + reason});
        QCOMPARE(worker->close_calls.front(), 0.0);
        QVERIFY(board->worker != worker);
        QCOMPARE(board->firmware, std::optional<QString>("1.2.3"));
        if (listed && worker->thread_ends) {
            // Its port is free again at once: probed anew on the same tick.
            QCOMPARE(to_text(board->state), QString("identifying"));
            QCOMPARE(rig.workers.opens(A), 2);
        } else {
            // Reached when the port is no longer listed, or when it is listed but the silent
            // worker's thread still runs and keeps the port from being opened again.
            QCOMPARE(to_text(board->state), QString("disconnected"));
            QVERIFY(!board->port);
            QVERIFY(!board->worker);
            QCOMPARE(rig.workers.opens(A), 1);
        }
    }

    // The port comes back while the retired worker's thread still runs. It has to be skipped until
    // that thread ends, or a second worker would open the same device.
    void retired_worker_keeps_its_port_until_its_thread_ends()
    {
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S")};
        const auto worker = rig.adopt(A);
        worker->thread_ends = false;
        rig.ports = {};
        rig.tick();
        rig.ports = {test::exact_port(A, "S")};
        rig.take_lines();
        rig.tick();
        QCOMPARE(rig.take_lines().last(), QString("  skip /dev/ttyACM0: its retired worker is still winding down"));
        QCOMPARE(rig.workers.opens(A), 1);
        // Asked when retired, then once on every tick, never waiting.
        QCOMPARE(worker->close_calls, std::vector<double>({0.0, 0.0, 0.0}));
        // The two ticks so far made three close calls: one for the retirement plus one per tick.
        // The next tick makes the fourth, and the count then stays there because the worker has
        // been let go.
        worker->thread_ends = true;
        rig.tick();
        // Found ended, let go, and the port is probed on the same tick.
        QCOMPARE(worker->close_calls.size(), size_t(4));
        QCOMPARE(rig.workers.opens(A), 2);
        rig.tick();
        QCOMPARE(worker->close_calls.size(), size_t(4));
    }

    // Here the thread's end is not held back, so the first tick that sees the port again opens it,
    // with no tick spent skipping it.
    void retired_worker_already_ended_is_not_held()
    {
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S")};
        rig.adopt(A);
        rig.ports = {};
        rig.tick();
        rig.ports = {test::exact_port(A, "S")};
        rig.tick();
        QCOMPARE(rig.workers.opens(A), 2);
        QCOMPARE(rig.state("S"), QString("identifying"));
    }

    void unreachable_board_whose_port_went_away_data()
    {
        QTest::addColumn<bool>("silent");  // unresponsive, else unavailable
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("unresponsive, never confirmed") << true << false;
        QTest::newRow("unresponsive, confirmed") << true << true;
        QTest::newRow("unavailable, never confirmed") << false << false;
        QTest::newRow("unavailable, confirmed") << false << true;
    }
    // A board that was connected before is kept as disconnected when its port goes; a record that
    // only ever had a failed probe is dropped, leaving keys() empty.
    void unreachable_board_whose_port_went_away()
    {
        QFETCH(bool, silent);
        QFETCH(bool, confirmed);
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S")};
        if (confirmed) {
            rig.adopt(A);
            rig.unplug_for_a_tick();
        }
        // The order differs by case: a timeout needs an open worker to fail, so a tick comes
        // first, while a refusal must be in place before the tick that tries to open the port.
        if (silent) {
            rig.tick();
            rig.workers.last(A)->fail(at::CommandError::timeout("AT+CGMR", 3.0));
        } else {
            rig.workers.refuse(A, "busy");
        }
        rig.tick();
        QCOMPARE(rig.state("S"), QString(silent ? "unresponsive" : "unavailable"));
        rig.ports = {};
        rig.take_lines();
        rig.tick();
        QCOMPARE(rig.take_lines().mid(1, 1), QStringList{"  S on /dev/ttyACM0 went away while unreachable"});
        if (!confirmed) {
            QVERIFY(rig.keys().isEmpty());
            return;
        }
        QCOMPARE(rig.state("S"), QString("disconnected"));
        QVERIFY(!rig.board("S")->port);
        QVERIFY(!rig.board("S")->detail);
    }

    // The expected values are C++ literals, so a doubled backslash is a single one in the output:
    // the quote row expects '/dev/it\'s'. In the line break row the escape is \x0a, and the b
    // after it is the next character of the text.
    void quotes_device_paths_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/dev/ttyACM0" << "'/dev/ttyACM0'";
        QTest::newRow("quote") << "/dev/it's" << "'/dev/it\\'s'";
        QTest::newRow("backslash") << "COM\\3" << "'COM\\\\3'";
        QTest::newRow("line break") << "a\nb" << "'a\\x0ab'";
        QTest::newRow("bidirectional override") << QString("a\u202Eb") << "'a\\u202eb'";
    }
    void quotes_device_paths()
    {
        QFETCH(QString, text);
        QFETCH(QString, quoted);
        QCOMPARE(ostravel::quoted(text), quoted);
    }

    // Takes three ticks: the first opens the probes, the second takes in their outcomes, and the
    // third writes the line that shows them.
    void tick_line_lists_ports_rejections_and_probes()
    {
        SupervisorRig rig;
        rig.ports = {test::exact_port(C, "S3"), test::exact_port(B, "S2"), test::exact_port(A, "S1")};
        rig.tick();
        rig.workers.last(B)->connect();  // its "ATE0" answered, so its "ERROR" counts
        rig.workers.last(B)->answer({}, "ERROR");
        rig.workers.last(C)->fail(at::CommandError::timeout("AT+CGMR", 3.0));
        rig.tick();
        rig.take_lines();
        rig.tick();
        // B answered with an error and is rejected with None, C timed out and carries a number,
        // and A has done neither, so it is still among the probes.
        QCOMPARE(rig.take_lines().first(), QString("tick: ports=['/dev/ttyACM0', '/dev/ttyACM1', '/dev/ttyACM2'] "
                                                   "rejected={'/dev/ttyACM1': None, '/dev/ttyACM2': 1003.0} "
                                                   "probes=['/dev/ttyACM0']"));
    }

    // The listing's exception leaves tick() before records, present ports or the log's repeat
    // count change, so the supervisor carries on from its last good tick.
    void failed_listing_changes_nothing()
    {
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S"), test::exact_port(B, "T")};
        rig.adopt(A);
        rig.tick();
        rig.tick();  // the same block again: left out
        rig.take_lines();
        const auto before = rig.supervisor.present_ports();
        rig.ports = {};
        rig.listing_fails = true;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, rig.tick());
        QVERIFY(rig.take_lines().isEmpty());
        QCOMPARE(rig.supervisor.present_ports(), before);
        QCOMPARE(rig.state("S"), QString("connected"));
        QCOMPARE(rig.state("T"), QString("identifying"));
        // The left-out tick is still counted, the remembered block still the same.
        rig.listing_fails = false;
        rig.ports = before;
        rig.tick();
        QVERIFY(rig.take_lines().isEmpty());
        rig.ports = {test::exact_port(A, "S")};
        rig.tick();
        // The 2 counts the repeated tick before the failure and the one after it; the failed tick
        // adds nothing. B is still under probes although its port is gone, because the line shows
        // the probes as they stood when the tick began.
        QCOMPARE(rig.take_lines().first(),
                 QString("tick: ports=['/dev/ttyACM0'] rejected={} probes=['/dev/ttyACM1']"
                         "  (+2 identical ticks not logged)"));
    }

    void unchanged_ticks_are_left_out_with_a_heartbeat_data()
    {
        QTest::addColumn<double>("later");
        QTest::addColumn<bool>("written");
        QTest::newRow("59.9 s: left out") << 59.9 << false;
        QTest::newRow("60.0 s: written") << 60.0 << true;
    }
    void unchanged_ticks_are_left_out_with_a_heartbeat()
    {
        QFETCH(double, later);
        QFETCH(bool, written);
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S")};
        rig.adopt(A);
        rig.take_lines();
        rig.tick();
        const double written_at = rig.now;
        // The tick line and the skip line form one block, which is written or left out as a whole.
        QCOMPARE(rig.take_lines().size(), 2);
        for (int i = 1; i < 5; ++i) {
            rig.now = written_at + i;
            rig.tick();
        }
        QVERIFY(rig.take_lines().isEmpty());
        // The interval runs from the last written block, not from the last tick: at 60.0 s the
        // previous tick is only 56 s old, yet the block is due.
        rig.now = written_at + later;
        rig.tick();
        const QStringList expected{"tick: ports=['/dev/ttyACM0'] rejected={} probes=[]  (+4 identical ticks not logged)",
                                   "  skip /dev/ttyACM0: S is already connected"};
        QCOMPARE(rig.take_lines(), written ? expected : QStringList());
    }

    // A board keeps its place in the order while its record exists, even when disconnected. Only
    // dismissal removes the record, so a return after that goes to the end.
    void dismissal_and_readoption_order()
    {
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S1"), test::exact_port(B, "S2")};
        rig.adopt_listed();
        // The parentheses around the braced list are needed: the preprocessor would otherwise
        // split the macro's arguments at the comma between the braces.
        QCOMPARE(rig.keys(), QStringList({"S1", "S2"}));
        // dismiss() returns the reason for a refusal and an empty optional on success.
        QCOMPARE(rig.supervisor.dismiss("S1"),
                 std::optional<QString>("only a disconnected board can be dismissed, not connected"));
        QCOMPARE(rig.supervisor.dismiss("nobody"), std::optional<QString>("no board is known as nobody"));
        QCOMPARE(rig.keys(), QStringList({"S1", "S2"}));

        // Back without dismissal: the board keeps its place.
        rig.ports = {test::exact_port(B, "S2")};
        rig.tick();
        rig.ports = {test::exact_port(A, "S1"), test::exact_port(B, "S2")};
        rig.adopt(A);
        QCOMPARE(rig.keys(), QStringList({"S1", "S2"}));

        // Dismissed, then back: last.
        rig.ports = {test::exact_port(B, "S2")};
        rig.tick();
        QCOMPARE(rig.supervisor.dismiss("S1"), std::optional<QString>());
        QCOMPARE(rig.keys(), QStringList{"S2"});
        rig.ports = {test::exact_port(A, "S1"), test::exact_port(B, "S2")};
        rig.adopt(A);
        QCOMPARE(rig.keys(), QStringList({"S2", "S1"}));
        QCOMPARE(rig.state("S1"), QString("connected"));
    }

    // boards() hands out pointers to the supervisor's own records, not copies, so one taken while
    // a board is identifying shows connected after a later tick.
    void records_are_handed_out_live()
    {
        SupervisorRig rig;
        QVERIFY(rig.supervisor.boards().empty());
        QVERIFY(rig.supervisor.present_ports().empty());
        rig.ports = {test::exact_port(A, "S")};
        rig.tick();
        const auto held = rig.supervisor.boards().front();
        rig.answer_probe(A);
        rig.tick();
        QCOMPARE(to_text(held->state), QString("connected"));
        QCOMPARE(rig.supervisor.present_ports(), rig.ports);
    }

    void unclaimed_ports()
    {
        SupervisorRig rig;
        PortDescription bare = test::plain_port("B");
        PortDescription described = test::unknown_port("A", "SA");
        described.description = "";
        rig.ports = {bare, test::dfu_port("C", std::nullopt), described};
        // Listed afresh, before any tick.
        const std::vector<UnclaimedPort> expected{
            {"C", "", true, std::nullopt}, {"A", "", false, std::optional<QString>("SA")}, {"B", "", false, std::nullopt}};
        // Order counts here: listed as B, C, A, the ports come back with the DFU one first, then A
        // and B.
        QCOMPARE(rig.supervisor.unclaimed_ports(), expected);

        // Claimed by records in every state but DFU mode and disconnected.
        SupervisorRig claims;
        claims.ports = {test::exact_port("/p/connected", "S1"), test::exact_port("/p/identifying", "S2"),
                        test::exact_port("/p/unresponsive", "S3"), test::exact_port("/p/unavailable", "S4"),
                        test::exact_port("/p/updating", "S5"), test::dfu_port("/p/dfu", "S6")};
        // The refusal must precede the first tick, which opens the ports. S2 later gets neither an
        // answer nor a failure and so stays identifying.
        claims.workers.refuse("/p/unavailable", "busy");
        claims.tick();
        claims.answer_probe("/p/connected");
        claims.answer_probe("/p/updating");
        claims.workers.last("/p/unresponsive")->fail(at::CommandError::timeout("AT+CGMR", 3.0));
        claims.tick();
        QVERIFY(claims.supervisor.begin_update("S5"));
        claims.ports.push_back(test::exact_port("/p/new", "S7"));
        // Set before the tick that first sees /p/new; otherwise that tick would probe the port and
        // a record would claim it.
        claims.supervisor.hold_new_ports = true;
        claims.tick();
        QCOMPARE(claims.state("S6"), QString("in DFU mode"));
        const std::vector<UnclaimedPort> unclaimed{{"/p/dfu", "", true, std::optional<QString>("S6")},
                                                   {"/p/new", "", false, std::optional<QString>("S7")}};
        QCOMPARE(claims.supervisor.unclaimed_ports(), unclaimed);
    }
};

// Runs the slots under a QCoreApplication, without a GUI. The .moc include that follows is needed
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestSupervisorTick)
#include "tst_supervisor_tick.moc"
