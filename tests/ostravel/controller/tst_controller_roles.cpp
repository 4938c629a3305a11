// Switching a board's role, scanning and exploring through the controller.
#include "support/controller_table.h"
#include "support/metatypes.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

const QString SCAN = QStringLiteral("AT+PBSNKSCAN=5");
// The ID, the address and the closing 1,0 repeat what scanned() has the board report; the 0 that
// follows the ID in that report is not passed on.
const QString EXPLORE = QStringLiteral("AT+PBSNKEXPLORE=1A2B3C,\"C0:11:22:33:44:55\",1,0");

// Fixes the first argument of expected() at 0 for this table and puts the change count first, so a
// row reads as changes, log, sent, outcome, memory.
QString effects(int changes, const QString& log, const QString& sent, const QString& outcome, const QString& memory)
{
    return expected(0, log, changes, sent, outcome, memory);
}

// The board heard "Hall A" (1A2B3C, with its address) on its last scan.
void scanned(BoardListRig& rig)
{
    // The row must exist before the scan is asked for, and the second update takes the results in
    // before a later explore looks for them. The scan stays among the sent commands, so rows using
    // this setup expect SCAN first.
    rig.update();
    rig.controller.scan("a");
    rig.worker("a")->answer({"+PBSNKSCAN: \"Hall A\",1A2B3C,0,C0:11:22:33:44:55,1,0"});
    rig.update();
}

RigStep steps(std::initializer_list<RigStep> parts)
{
    // The parts are copied into a vector that the returned step owns, because the array behind an
    // initializer_list is gone once the calling expression ends. They run in the order given, so
    // later parts build on earlier ones.
    std::vector<RigStep> all(parts);
    return [all](BoardListRig& rig) {
        for (const RigStep& part : all)
            part(rig);
    };
}

RigStep role(const QString& key, const QString& to)
{
    return [key, to](BoardListRig& rig) { rig.controller.set_role(key, to); };
}

RigStep explore(const QString& key)
{
    // "Any name" is not the "Hall A" that was heard, so a match has to come from the ID 1A2B3C. No
    // address is given here either; the one in EXPLORE must come from the scan's result.
    return [key](BoardListRig& rig) { rig.controller.explore(key, Broadcast("Any name", "1A2B3C")); };
}

}  // namespace

// The checks table looks at what a request does at once: change count, log line, commands, outcome
// and role memory. The two tests after it carry operations to their end, since a role may be
// remembered differently after the board has answered.
class TestControllerRoles : public QObject
{
    Q_OBJECT
private slots:
    // A row holds the setup, the request, the board's key and the expected effects. Commands sent
    // by the setup still count in the expected list, such as AT+CONFSAVE or the scan, but its log
    // lines and changes do not.
    void checks_data()
    {
        controller_columns();
        // An untouched board reads as plain "source". The star appears in the rows where a role
        // has been set, so "source" and "source*" are different expectations.
        const QString source = QStringLiteral("source join=-");
        const QString listener = QStringLiteral("listener* join=-");
        const QString joined = QStringLiteral("listener* join=\"Hall\"");
        const RigStep idle = [](BoardListRig& rig) { broadcast_state(rig.status("a"), IDLE_NUMBER); };
        const RigStep streaming = [](BoardListRig& rig) { broadcast_state(rig.status("a"), STREAMING_NUMBER); };
        const RigStep old = [](BoardListRig& rig) { rig.record("a")->firmware = QStringLiteral("1.1.0"); };
        // The save is never answered, so the runner stays occupied and AT+CONFSAVE is the one
        // command these rows find sent.
        const RigStep busy = [](BoardListRig& rig) { rig.controller.save("a"); };
        const RigStep join = [](BoardListRig& rig) { joined_listener(rig); };
        const QString switching = QStringLiteral("Switch to Sink");
        // The shared tail of the firmware refusals; each row puts the name of the feature in
        // front. The board reports 1.1.0, which is below the required 1.2.
        const QString floor = QStringLiteral(" needs firmware 1.2, and this board reports 1.1.0");

        // The role is remembered for a key that has no board, and the change is still announced
        // once, though there is nothing to log or send.
        QTest::newRow("to Sink: no row changes the memory only")
            << RigStep() << role("z", "listener") << "z" << true << effects(1, "", "", "-", "listener* join=-");
        // Three obstacles hold at once: old firmware, a running broadcast and a busy runner. The
        // refusal names the firmware, which fixes the order of the checks.
        QTest::newRow("to Sink: the floor first")
            << steps({old, streaming, busy}) << role("a", "listener") << "a" << true
            << effects(1, "", "AT+CONFSAVE", refused(switching, "the sink role" + floor), source);
        // "?" cannot be compared with 1.2, and an unknown version is not held against the board.
        QTest::newRow("to Sink: an unread version passes")
            << steps({idle, [](BoardListRig& rig) { rig.record("a")->firmware = QStringLiteral("?"); }})
            << role("a", "listener") << "a" << true << effects(1, "", "", "-", listener);
        // The refusal comes before the hand-over, so there is no log line, and the role stays as
        // it was. Going the other way, a busy runner is found out only after the line is logged.
        QTest::newRow("to Sink: busy")
            << steps({streaming, busy}) << role("a", "listener") << "a" << true
            << effects(1, "", "AT+CONFSAVE",
                       refused(switching, "Save the configuration is already running on this board"), source);
        // A read in progress refuses the switch even though a streaming state is already at hand,
        // as that state may be about to be replaced.
        QTest::newRow("to Sink: being read")
            << steps({streaming, [](BoardListRig& rig) { rig.status("a").refreshing = true; }})
            << role("a", "listener") << "a" << true
            << effects(1, "", "",
                       refused(switching, QString::fromUtf8(strings::READING_THE_BOARD)), source);
        QTest::newRow("to Sink: not connected")
            << RigStep([](BoardListRig& rig) { rig.record("a")->state = BoardState::Unresponsive; })
            << role("a", "listener") << "a" << true
            << effects(1, "", "", refused(switching, "the board is unresponsive"), source);
        // With nothing on the air there is nothing to stop, so the role changes in memory without
        // a command or a log line.
        QTest::newRow("to Sink: an idle Source changes at once") << idle << role("a", "listener") << "a" << true
                                                                 << effects(1, "", "", "-", listener);
        // Unread counts like idle here: a stop is sent for a Source that was read as streaming,
        // not on suspicion. Exploring is stricter and refuses an unread Source.
        QTest::newRow("to Sink: state unread changes at once") << RigStep() << role("a", "listener") << "a" << true
                                                               << effects(1, "", "", "-", listener);
        // Asking for the role the board already has must not cost it the join: "Hall" is still
        // remembered afterwards.
        QTest::newRow("to Sink: already a listener") << join << role("a", "listener") << "a" << true
                                                     << effects(1, "", "", "-", joined);
        // The memory still says source because the stop has just been sent. The role turns when
        // the board answers OK, which role_follow_ups() plays through.
        QTest::newRow("to Sink: a broadcasting Source stops first")
            << streaming << role("a", "listener") << "a" << true
            << effects(1, switching + LOG_A, "AT+PBSRCSTOP=0", "-", source);

        // The join is forgotten as soon as the request is made, while the role stays listener
        // until the operation has succeeded.
        QTest::newRow("to Source: the join goes first")
            << join << role("a", "source") << "a" << true
            << effects(1, "Make this board a source" + LOG_A, "AT+PBSNKSTOP", "-", listener);
        // The request is logged and then refused by the runner, yet the join is already gone. The
        // lost join is expected here and is not restored by the refusal.
        QTest::newRow("to Source: busy, the join gone all the same")
            << steps({join, busy}) << role("a", "source") << "a" << true
            << effects(1, "Make this board a source" + LOG_A, "AT+CONFSAVE",
                       refused("Make this board a source", "Save the configuration is already running on this board"),
                       listener);
        // Without a row the join is dropped quietly: no change is announced and the role stays
        // listener. The switch to Sink for a missing row does announce one.
        QTest::newRow("to Source: no row forgets the join only")
            << RigStep([](BoardListRig& rig) { joined_listener(rig, "z"); }) << role("z", "source") << "z" << true
            << effects(0, "", "", "-", listener);

        QTest::newRow("scan: the floor") << old << RigStep([](BoardListRig& rig) { rig.controller.scan("a"); }) << "a"
                                         << true
                                         << effects(1, "", "", refused("Scan for broadcasts", "the broadcast scan" + floor),
                                                    source);
        // A running broadcast does not stand in the way of a scan, though it does refuse an
        // explore.
        QTest::newRow("scan: a Source may scan") << streaming << RigStep([](BoardListRig& rig) { rig.controller.scan("a"); })
                                                 << "a" << true
                                                 << effects(1, "Scan for broadcasts" + LOG_A, SCAN, "-", source);
        QTest::newRow("scan: no row") << RigStep() << RigStep([](BoardListRig& rig) { rig.controller.scan("z"); })
                                      << "z" << true << effects(0, "", "", "-", source);

        const QString exploring = QStringLiteral("Explore a broadcast");
        QTest::newRow("explore: no row") << RigStep() << explore("z") << "z" << true << effects(0, "", "", "-", source);
        // No scan was made in this setup, so the ID is unknown as well; the message is
        // nevertheless about the firmware, which is checked first.
        QTest::newRow("explore: the floor before the scan")
            << old << explore("a") << "a" << true
            << effects(1, "", "", refused(exploring, "the broadcast inspection" + floor), source);
        // The idle state rules out the Source checks as the cause, leaving the missing scan result
        // as the reason for the refusal.
        QTest::newRow("explore: not heard") << idle << explore("a") << "a" << true
                                            << effects(1, "", "",
                                                       refused(exploring, "that broadcast is not among the last scan's "
                                                                          "results; check the selection or scan again"),
                                                       source);
        // The scan has found the broadcast, so only the state is missing. It was never filled in,
        // and the explore is refused instead of being tried on a guess.
        QTest::newRow("explore: a Source whose state is unread")
            << RigStep(scanned) << explore("a") << "a" << true
            << effects(1, "", SCAN, refused(exploring, QString::fromUtf8(strings::EXPLORE_STATE_UNREAD)), source);
        QTest::newRow("explore: a broadcasting Source")
            << steps({streaming, scanned}) << explore("a") << "a" << true
            << effects(1, "", SCAN, refused(exploring, QString::fromUtf8(strings::EXPLORE_WHILE_BROADCASTING)),
                       source);
        QTest::newRow("explore: an idle Source") << steps({idle, scanned}) << explore("a") << "a" << true
                                                 << effects(1, exploring + LOG_A, SCAN + " | " + EXPLORE, "-", source);
        // The checks on a Source's broadcast state are not applied to a listener, and exploring
        // leaves its join in place.
        QTest::newRow("explore: a listener skips the Source checks")
            << steps({join, scanned}) << explore("a") << "a" << true
            << effects(1, exploring + LOG_A, SCAN + " | " + EXPLORE, "-", joined);
        // Differs from the row above by the sink state alone. It is set last, so it is what the
        // controller finds when the explore is asked for.
        QTest::newRow("explore: a synced listener")
            << steps({join, scanned, [](BoardListRig& rig) { sink_state(rig.status("a"), STREAMING_NUMBER); }}) << explore("a") << "a"
            << true
            << effects(1, "", SCAN, refused(exploring, QString::fromUtf8(strings::EXPLORE_WHILE_LISTENING)), joined);
    }
    void checks() { run_controller_row(); }

    // `final` closes the answer to every command of the operation, so "ERROR" makes it fail at its
    // first step.
    void role_follow_ups_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("final");
        QTest::addColumn<QString>("memory");
        QTest::newRow("to Sink, stopped") << "listener" << "OK" << "listener* join=-";
        QTest::newRow("to Sink, the stop refused") << "listener" << "ERROR" << "source join=-";
        QTest::newRow("to Source, made") << "source" << "OK" << "source* join=-";
        // The board started out joined to "Hall". The refusal leaves it a listener, but without
        // the join, which went when the request was made.
        QTest::newRow("to Source, refused") << "source" << "ERROR" << "listener* join=-";
    }
    void role_follow_ups()
    {
        QFETCH(QString, to);
        QFETCH(QString, final);
        QFETCH(QString, memory);
        BoardListRig rig;
        rig.add("a");
        // Each direction needs a start that gives the runner something to do. An idle Source would
        // become a listener at once, with no operation to follow.
        if (to == u"listener")
            broadcast_state(rig.status("a"), STREAMING_NUMBER);
        else
            joined_listener(rig);
        rig.update();
        rig.controller.set_role("a", to);
        // Taken after the request, so its own announcement is left out and the difference covers
        // what the answers bring about.
        const int before = rig.changes;
        // What the status poller does when the operation's pause ends: the broadcast state read
        // before it is forgotten and read again.
        rig.status("a").broadcast = Reading();
        rig.status("a").broadcast_number.reset();
        // The same reply goes to every command, so the loop need not know which step it is
        // answering; the create finds its instance number, 0, in it. Ten rounds bound the loop,
        // and an operation that never ends fails the check below instead of hanging the test.
        for (int i = 0; i < 10 && rig.runner("a")->busy(); ++i) {
            rig.worker("a")->answer({"+PBSRCCREATE: 0"}, final);
            rig.update();
        }
        QVERIFY(!rig.runner("a")->busy());
        QCOMPARE(rig.memory("a"), memory);
        // Becoming a Sink announces itself; the runner's ending is the window's to show.
        QCOMPARE(rig.changes - before, to == u"listener" && final == u"OK" ? 1 : 0);
    }

    // The stop of a streaming Source went unanswered; the board is read again and the user asks
    // for the retry. The switch to Sink takes the board's answer that nothing is left on the air
    // as done, whatever the read says; a plain Stop is declined on the read, or fails on the
    // board's word that it was already stopped.
    void a_retried_stop_data()
    {
        QTest::addColumn<bool>("switching");
        QTest::addColumn<StatusSetup>("read");  // what the board is read to report meanwhile
        QTest::addColumn<QString>("answer");    // the board's answer to the stop sent again; "" none
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("memory");
        const StatusSetup stopped = [](BoardStatus& s) { broadcast_state(s, STOPPED_NUMBER); };
        const StatusSetup streaming = [](BoardStatus& s) { broadcast_state(s, STREAMING_NUMBER); };
        const QString done = QStringLiteral("Switch to Sink: done.");
        const QString listener = QStringLiteral("listener* join=-");
        const QString source = QStringLiteral("source join=-");
        const QString switch_failed = QStringLiteral("⚠ Switch to Sink failed at Stop (AT+PBSRCSTOP=0): ");
        const QString stop_failed = QStringLiteral("⚠ Stop the broadcast failed at Stop (AT+PBSRCSTOP=0): ");
        // Answer 120 says the board is already in that state. For the switch this is the goal
        // reached, so it ends as done and the role turns.
        QTest::newRow("to Sink: read stopped, already stopped") << true << stopped << "+CME ERROR: 120" << done
                                                                << listener;
        // The read still claims a running broadcast, but the board's own answer to the stop
        // outweighs it.
        QTest::newRow("to Sink: read on the air, already stopped")
            << true << streaming << "+CME ERROR: 120" << done << listener;
        QTest::newRow("to Sink: read without a broadcast, none to stop")
            << true << StatusSetup(absent_instance) << "+CME ERROR: 22" << done << listener;
        QTest::newRow("to Sink: stopped by the retry") << true << streaming << "OK" << done << listener;
        // Answer 13 is a refusal and says nothing about the broadcast having ended, so the role
        // must stay source.
        QTest::newRow("to Sink: refused")
            << true << streaming << "+CME ERROR: 13"
            << switch_failed + "The board refused that in its current state. (EACCES 13) — the broadcast is still "
                               "running."
            << source;
        // The read alone does not complete the switch. The stop is sent again although the board
        // was read as stopped, and a bare ERROR gives no proof that the air is clear.
        QTest::newRow("to Sink: a bare error")
            << true << stopped << "ERROR"
            << switch_failed + "The board rejected the command — the broadcast is still running." << source;
        // With an empty answer nothing goes out a second time. The outcome gives the reason for
        // declining and keeps the note from the first attempt, whose result was never learned.
        QTest::newRow("stop: read stopped, declined")
            << false << stopped << ""
            << stop_failed + "the board reports the broadcast is already stopped — nothing was sent this time — from "
                             "the attempt that failed: the stop was sent but never answered, so the broadcast may "
                             "or may not still be running."
            << source;
        // The same read and the same answer 120 that complete the switch to Sink count as a
        // failure for a plain stop.
        QTest::newRow("stop: read on the air, already stopped")
            << false << streaming << "+CME ERROR: 120"
            << stop_failed + "The board is already in that state. (EALREADY 120) — the broadcast is already stopped."
            << source;
    }
    void a_retried_stop()
    {
        QFETCH(bool, switching);
        QFETCH(StatusSetup, read);
        QFETCH(QString, answer);
        QFETCH(QString, outcome);
        QFETCH(QString, memory);
        BoardListRig rig;
        rig.add("a");
        // Both requests need a running broadcast, so that either of them sends AT+PBSRCSTOP=0 as
        // its first command.
        broadcast_state(rig.status("a"), STREAMING_NUMBER);
        rig.update();
        if (switching)
            rig.controller.set_role("a", LISTENER);
        else
            rig.controller.stop("a");
        // A timeout instead of an answer leaves open whether the stop took effect, and that is the
        // situation in which the retry is offered.
        rig.worker("a")->fail(at::CommandError::timeout("AT+PBSRCSTOP=0", 2.0));
        rig.update();
        QVERIFY(rig.runner("a")->retry_offered());
        // The whole status is replaced before the row's read is applied, so nothing of the earlier
        // streaming state can leak into the decision on the retry.
        rig.status("a") = BoardStatus();
        read(rig.status("a"));
        rig.update();

        rig.controller.retry("a");
        // One stop means the retry was declined before sending, two that it reached the worker.
        const QStringList sent = answer.isEmpty() ? QStringList{"AT+PBSRCSTOP=0"}
                                                  : QStringList{"AT+PBSRCSTOP=0", "AT+PBSRCSTOP=0"};
        QCOMPARE(rig.sent("a"), sent);
        // A declined retry leaves no command waiting, so there is nothing to answer.
        if (!answer.isEmpty())
            rig.worker("a")->answer({}, answer);
        rig.update();
        QVERIFY(!rig.runner("a")->busy());
        QCOMPARE(rig.outcome("a"), outcome);
        QCOMPARE(rig.memory("a"), memory);
        // The list row must agree with the role memory: a switch that failed may not show the
        // board as a listener.
        QCOMPARE(rig.row("a")->is_listener(), memory.startsWith(u"listener"));
    }
};

QTEST_GUILESS_MAIN(TestControllerRoles)
#include "tst_controller_roles.moc"
