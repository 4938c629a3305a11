// What the board list tells the role memory on every update: the listener role set back below
// the listener floor, and the roles boards show by their sink and source states.
#include "support/board_list_rig.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

// Puts one board in a rig, runs the board list's update and compares what comes out: the role
// memory, the board's row and the lines the list logs. Firmware versions, remembered roles and
// status readings go in before update(), and the results are read back through roles(), row(),
// outcome() and list_lines. Two table-driven tests cover the firmware floor and the sink and
// source states, and a last test covers how a state word is quoted. Each test function builds its
// own rig, so no role carries over from one row to the next.
class TestBoardObservations : public QObject
{
    Q_OBJECT
private slots:
    // The floor is 1.2: 1.1.0 and 1.1.9 fall below it and lose the listener role, while 1.2.0
    // meets it and keeps the role. A version that cannot be read, or none at all, gives nothing to
    // compare, so the role stays.
    void floor_revert_data()
    {
        QTest::addColumn<std::optional<QString>>("firmware");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("reverted");
        QTest::newRow("below the floor") << std::optional<QString>("1.1.0") << true << true;
        QTest::newRow("below the floor, disconnected") << std::optional<QString>("1.1.9") << false << true;
        QTest::newRow("at the floor") << std::optional<QString>("1.2.0") << true << false;
        QTest::newRow("unreadable version") << std::optional<QString>("v-next") << true << false;
        QTest::newRow("no version") << std::optional<QString>() << true << false;
    }
    void floor_revert()
    {
        QFETCH(std::optional<QString>, firmware);
        QFETCH(bool, connected);
        QFETCH(bool, reverted);
        BoardListRig rig;
        auto record = rig.add("a", firmware);
        // The board loses its worker together with its state, and the revert is still expected: it
        // changes the role memory and needs no connection.
        if (!connected) {
            record->state = BoardState::Disconnected;
            record->worker = nullptr;
        }
        // Recording a join is enough to make the board a listener; the rows that are not reverted
        // read LISTENER without any set_role() call.
        rig.devices.roles().record_join("a", "Hall");
        rig.update();
        QCOMPARE(rig.devices.roles().role("a"), reverted ? QString(SOURCE) : QString(LISTENER));
        QCOMPARE(rig.row("a")->is_listener(), !reverted);
        // *firmware is read in the reverted branch alone, so a new row with reverted set must
        // carry a version.
        const QString expected =
            reverted ? "⚠ Keep the Sink role failed: the sink role needs firmware 1.2, and this board reports "
                           + *firmware + ", so the role is back to Source — nothing was sent."
                     : QStringLiteral("-");
        QCOMPARE(rig.outcome("a"), expected);
        // The refusal reaches the user as the runner's outcome, so the list must not log it as
        // well.
        QVERIFY(rig.list_lines.isEmpty());
        QVERIFY(rig.sent("a").isEmpty());
        // Once: the role is Source now, so later updates refuse nothing more.
        const OutcomePtr first = rig.runner("a")->outcome();
        rig.update();
        rig.update();
        // Comparing the outcome itself rather than its text catches a second refusal that happens
        // to use the same words.
        QCOMPARE(rig.runner("a")->outcome(), first);
    }

    void observations_data()
    {
        // The board "a" with a status; "memory" is what the role memory held before the update.
        QTest::addColumn<QString>("memory");        // "", "source", "listener" or "observed"
        QTest::addColumn<int>("sink");              // listener state number, -1 unread
        QTest::addColumn<QString>("source_id");     // reported with it; "" for none
        QTest::addColumn<int>("broadcast");         // broadcast state number, -1 unread
        QTest::addColumn<QString>("condition");     // "", "floored", "paused", "disconnected"
        QTest::addColumn<QString>("role");          // after the update; '*' when chosen
        QTest::addColumn<QString>("line");          // the listener line after it, "-" for none
        QTest::addColumn<QStringList>("log");

        const QString unjoined = QStringLiteral("Not joined to a broadcast");
        QTest::newRow("a sync shows a listener")
            << "" << 2 << "0A1B2C" << 0 << "" << "listener*" << "Joined on the board to source 0A1B2C"
            << QStringList{"a reports a listener sync to source 0A1B2C — shown as a listener"};
        // State 5 is a search: the status does hold the id 0A1B2C, yet neither the log nor the
        // listener line may name it, because no sync to that source exists yet.
        QTest::newRow("a search shows a listener of an unknown source")
            << "" << 5 << "0A1B2C" << 0 << "" << "listener*" << "Joined on the board"
            << QStringList{"a reports a listener sync to source unknown — shown as a listener"};
        QTest::newRow("a sync on a chosen listener logs nothing")
            << "listener" << 2 << "0A1B2C" << 0 << "" << "listener*" << "Joined on the board to source 0A1B2C"
            << QStringList{};
        QTest::newRow("a sync never overrides a chosen Source")
            << "source" << 2 << "0A1B2C" << 0 << "" << "source*" << "-" << QStringList{};
        // The role reads "source" without a '*': the sync in state 2 was ignored, so nothing was
        // chosen.
        QTest::newRow("paused boards are not observed") << "" << 2 << "0A1B2C" << 0 << "paused" << "source" << "-"
                                                        << QStringList{};
        QTest::newRow("disconnected boards are not observed")
            << "" << 2 << "0A1B2C" << 0 << "disconnected" << "source" << "-" << QStringList{};
        QTest::newRow("a floored sink state is not read") << "" << 2 << "0A1B2C" << 0 << "floored" << "source"
                                                          << "-" << QStringList{};
        // The memory starts with an observed sync to X. Sink state 0 drops that source, but the
        // listener role that came with it stays chosen.
        QTest::newRow("an idle sink drops the observation")
            << "observed" << 0 << "" << 0 << "" << "listener*" << unjoined << QStringList{};
        // An unread state is no sign that the sync has ended, so X stays, unlike in the idle row
        // before.
        QTest::newRow("an unread sink keeps it") << "observed" << -1 << "" << 0 << "" << "listener*"
                                                 << "Joined on the board to source X" << QStringList{};
        // An idle sink with broadcast state 2 contradicts the remembered role. The result has no
        // '*': the listener choice is dropped, not replaced by a chosen Source.
        QTest::newRow("a listener broadcasting is shown as a source")
            << "listener" << 0 << "" << 2 << "" << "source" << "-"
            << QStringList{"a answers the source state 'STREAMING' under a remembered listener role — shown as a "
                           "source"};
        QTest::newRow("a listener starting a broadcast, sink floored")
            << "listener" << -1 << "" << 1 << "floored" << "source" << "-"
            << QStringList{"a answers the source state 'STARTING' under a remembered listener role — shown as a "
                           "source"};
        // Broadcast state 2 again, but here the sink reports a sync, and that outweighs the
        // broadcast.
        QTest::newRow("a synced listener with a broadcast stays")
            << "listener" << 2 << "0A1B2C" << 2 << "" << "listener*" << "Joined on the board to source 0A1B2C"
            << QStringList{};
        QTest::newRow("a Source broadcasting stays") << "" << 0 << "" << 2 << "" << "source" << "-" << QStringList{};
        QTest::newRow("a listener broadcast idle stays") << "listener" << 0 << "" << 0 << "" << "listener*"
                                                         << unjoined << QStringList{};
    }
    void observations()
    {
        QFETCH(QString, memory);
        QFETCH(int, sink);
        QFETCH(QString, source_id);
        QFETCH(int, broadcast);
        QFETCH(QString, condition);
        QFETCH(QString, role);
        QFETCH(QString, line);
        QFETCH(QStringList, log);
        BoardListRig rig;
        auto record = rig.add("a");
        Roles& roles = rig.devices.roles();
        if (memory == u"source")
            roles.set_role("a", SOURCE);
        else if (memory == u"listener")
            roles.set_role("a", LISTENER);
        else if (memory == u"observed")
            roles.observe_sync("a", QStringLiteral("X"));
        BoardStatus& s = rig.status("a");
        // A negative number leaves the reading untouched, which is how the table expresses a state
        // that was not read.
        if (sink >= 0)
            sink_state(s, sink, source_id.isEmpty() ? std::nullopt : std::optional<QString>(source_id));
        if (broadcast >= 0)
            broadcast_state(s, broadcast);
        // The condition comes after the readings on purpose: the sink state is present in the
        // status, and the update has to ignore it.
        if (condition == u"floored")
            s.sink_state_floored = true;
        else if (condition == u"paused")
            rig.paused.insert("a");
        else if (condition == u"disconnected")
            record->state = BoardState::Disconnected;
        rig.update();
        // The '*' separates a role held by choice from the same role as a mere default, which
        // role() alone would not show.
        QCOMPARE(roles.role("a") + (roles.chosen("a") ? "*" : ""), role);
        QCOMPARE(rig.row("a")->listening.value_or("-"), line);
        // The whole list is compared, so an extra line fails as surely as a missing one.
        QCOMPARE(rig.list_lines, log);
    }

    // The word holds a single quote, so the log line has to switch to double quotes around it; the
    // other source states are logged in single quotes.
    void a_quoted_state_keeps_its_quote()
    {
        BoardListRig rig;
        rig.add("a");
        rig.devices.roles().set_role("a", LISTENER);
        BoardStatus& s = rig.status("a");
        s.broadcast = value("it's STREAMING");
        // The number 2 accompanies the odd word, as in the STREAMING row of the table, while the
        // log repeats the word as it was read.
        s.broadcast_number = 2;
        rig.update();
        QCOMPARE(rig.list_lines, QStringList{"a answers the source state \"it's STREAMING\" under a remembered "
                                             "listener role — shown as a source"});
    }
};

// Supplies main() with a core application and no GUI. The moc include after it is needed because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestBoardObservations)
#include "tst_board_observations.moc"
