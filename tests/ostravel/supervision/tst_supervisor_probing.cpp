/*
 * Follows a probe from the opening of a port to the verdict on it: adopted, rejected for good,
 * rejected until a later time, or abandoned. A first tick opens the port and submits "AT+CGMR",
 * settle() or the rig then plays the board's part, and the next tick judges the result. The tests
 * read the verdict from the log lines, the board record and the worker's close_calls. Time is the
 * rig's own clock, so waiting times are checked by setting rig.now, and the order of tick, answer
 * and tick matters throughout.
 */
#include "support/metatypes.h"
#include "support/supervisor_rig.h"

#include <QtTest>

using namespace ostravel;
using ostravel::test::SupervisorRig;

namespace {

const QString A = QStringLiteral("/dev/ttyACM0");
const QString B = QStringLiteral("/dev/ttyACM1");

// Settles the probe on `worker` as a row of the outcome table says.
void settle(test::FakeWorker& worker, const QString& how)
{
    // connect() stands for a finished "ATE0" and answer() for the reply to "AT+CGMR". The cases
    // differ in which of the two happen. A text that matches no case leaves the probe unsettled.
    if (how == u"ok") {
        worker.connect();
        worker.answer({"+CGMR: \"1.2.3\"", "build 7"});
    } else if (how == u"error") {
        worker.connect();
        worker.answer({}, "ERROR");
    } else if (how == u"cme") {
        worker.connect();
        // A proper information line followed by an error as the final result: the error must win.
        worker.answer({"+CGMR: 1.0"}, "+CME ERROR: 5");
    } else if (how == u"ok without lines") {
        worker.connect();
        worker.answer({});
    } else if (how == u"timeout") {
        worker.connect();
        worker.fail(at::CommandError::timeout("AT+CGMR", IDENTIFY_TIMEOUT));
    } else if (how == u"unresponsive") {
        // The worker gives up while the query is still open, so the log shows cgmr_done=False.
        worker.state_now = at::WorkerState::Unresponsive;
    } else if (how == u"disconnected") {
        worker.fail(at::CommandError::disconnected("gone", true));
    } else if (how == u"cancelled") {
        worker.fail(at::CommandError::cancelled());
    } else if (how == u"never ATE0") {
        // The answer is a real board's, but connect() was not called, so the worker must not be
        // adopted on the strength of it.
        worker.answer({"+CGMR: \"1.2.3\""});
    } else if (how.startsWith(u"ATE0 timed out, then ")) {
        // The late answer of "ATE0" settles "AT+CGMR": "OK" alone, or whatever the board says.
        worker.state_now = at::WorkerState::Unresponsive;
        if (how.endsWith(u"OK"))
            worker.answer({});
        else
            worker.answer({}, "ERROR");
    }
}

}  // namespace

class TestSupervisorProbing : public QObject
{
    Q_OBJECT
private slots:
    void judges_the_answer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("concluding");  // the lines of the tick that judges
        QTest::addColumn<QStringList>("after");       // the lines of the tick after it
        QTest::addColumn<QString>("state");
        // The header shows how things stood when the tick began, so it still lists the probe that
        // this same tick concludes.
        const QString tick_probe = "tick: ports=['/dev/ttyACM0'] rejected={} probes=['/dev/ttyACM0']";
        // "None" as the retry time means that the port is not asked again while it stays plugged
        // in.
        const QString not_a_board = "  reject /dev/ttyACM0: answered, not a board; silences=0 retry_at=None";
        const QString skipped_for_good = "  skip /dev/ttyACM0: rejected (retry at None)";
        const QStringList rejected_for_good{"tick: ports=['/dev/ttyACM0'] rejected={'/dev/ttyACM0': None} probes=[]",
                                            "  skip /dev/ttyACM0: rejected (retry at None)"};
        // The rig's clock stands at 1000.0 and the first wait is 3 s, hence 1003.0. The port is
        // rejected and then skipped for that rejection within one tick.
        const QStringList silent_rejection{"  reject /dev/ttyACM0: silent; silences=1 retry_at=1003.0",
                                           "  skip /dev/ttyACM0: rejected (retry at 1003.0)"};
        const QStringList rejected_for_now{
            "tick: ports=['/dev/ttyACM0'] rejected={'/dev/ttyACM0': 1003.0} probes=[]",
            "  skip /dev/ttyACM0: rejected (retry at 1003.0)"};
        const QString done_line = "  probe /dev/ttyACM0: worker=connected cgmr_done=True";

        // Ports are gone through after the adoption, so the new board's port is already skipped as
        // connected on the same tick.
        QTest::newRow("adopted") << "ok"
                                 << QStringList{tick_probe, done_line, "  CONNECTED SN1 on /dev/ttyACM0 (fw 1.2.3)",
                                                "  skip /dev/ttyACM0: SN1 is already connected"}
                                 << QStringList{"tick: ports=['/dev/ttyACM0'] rejected={} probes=[]",
                                                "  skip /dev/ttyACM0: SN1 is already connected"}
                                 << QString("connected");
        QTest::newRow("ERROR") << "error" << QStringList{tick_probe, done_line, not_a_board, skipped_for_good} << rejected_for_good
                               << QString("(none)");
        QTest::newRow("+CME ERROR") << "cme" << QStringList{tick_probe, done_line, not_a_board, skipped_for_good} << rejected_for_good
                                    << QString("(none)");
        // A bare "OK" may have answered a command an earlier program left owed: asked again later.
        QTest::newRow("OK without lines")
            << "ok without lines"
            << QStringList{tick_probe, done_line,
                           "  /dev/ttyACM0 answered AT+CGMR with a bare OK, perhaps an earlier command's; probing "
                           "again (1 of 2)",
                           "  reject /dev/ttyACM0: bare OK; silences=0 retry_at=1003.0",
                           "  skip /dev/ttyACM0: rejected (retry at 1003.0)"}
            << rejected_for_now << QString("unresponsive");
        // A cancelled query is not counted as silence: the port is rejected for good, even though
        // the worker never finished connecting.
        QTest::newRow("cancelled") << "cancelled"
                                   << QStringList{tick_probe, "  probe /dev/ttyACM0: worker=connecting cgmr_done=True",
                                                  not_a_board, skipped_for_good}
                                   << rejected_for_good << QString("(none)");
        QTest::newRow("time-out") << "timeout" << QStringList{tick_probe, done_line} + silent_rejection
                                  << rejected_for_now << QString("unresponsive");
        // The verdict does not wait for "AT+CGMR" to settle once the worker is unresponsive.
        QTest::newRow("worker unresponsive before the answer")
            << "unresponsive"
            << QStringList{tick_probe, "  probe /dev/ttyACM0: worker=unresponsive cgmr_done=False"} + silent_rejection
            << rejected_for_now << QString("unresponsive");
        // Losing the connection says nothing about what the device is, so no rejection is noted.
        // The port is still listed and gets a new probe on the same tick, which the following tick
        // finds unanswered.
        QTest::newRow("disconnected mid-probe: abandoned, probed again at once")
            << "disconnected"
            << QStringList{tick_probe, "  probe /dev/ttyACM0: worker=connecting cgmr_done=True",
                           "  abandon /dev/ttyACM0: the port vanished mid-probe",
                           "  probing /dev/ttyACM0 (tier 0, key SN1)"}
            << QStringList{tick_probe, "  probe /dev/ttyACM0: worker=connecting cgmr_done=False",
                           "  skip /dev/ttyACM0: a probe is already open on it"}
            << QString("identifying");
        // Even a board's own answer counts as silence here, so the port is asked again later
        // instead of being rejected for good.
        QTest::newRow("answered without a finished ATE0")
            << "never ATE0"
            << QStringList{tick_probe, "  probe /dev/ttyACM0: worker=connecting cgmr_done=True",
                           "  /dev/ttyACM0 answered AT+CGMR but never ATE0; not adopting this worker"}
                + silent_rejection
            << rejected_for_now << QString("unresponsive");
        // Without a finished "ATE0" no answer is judged on its content: the port counts as silent.
        const QStringList late_ate0{tick_probe, "  probe /dev/ttyACM0: worker=unresponsive cgmr_done=True",
                                    "  /dev/ttyACM0 answered AT+CGMR but never ATE0; not adopting this worker"};
        QTest::newRow("ATE0 answered late: its OK is taken for the answer")
            << "ATE0 timed out, then OK" << late_ate0 + silent_rejection << rejected_for_now << QString("unresponsive");
        QTest::newRow("ATE0 answered late: an ERROR is taken for the answer")
            << "ATE0 timed out, then ERROR" << late_ate0 + silent_rejection << rejected_for_now
            << QString("unresponsive");
    }
    void judges_the_answer()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, concluding);
        QFETCH(QStringList, after);
        QFETCH(QString, state);
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "SN1")};
        rig.tick();
        QCOMPARE(rig.take_lines(), QStringList({"tick: ports=['/dev/ttyACM0'] rejected={} probes=[]",
                                                "  probing /dev/ttyACM0 (tier 0, key SN1)"}));
        QCOMPARE(rig.state("SN1"), QString("identifying"));
        const auto worker = rig.workers.last(A);
        // The query is submitted as soon as the port is opened, with a time-out of 3 s, before
        // "ATE0" has finished.
        QCOMPARE(worker->submitted, (std::vector<std::pair<QString, double>>{{"AT+CGMR", 3.0}}));
        settle(*worker, how);
        rig.tick();
        QCOMPARE(rig.take_lines(), concluding);
        QCOMPARE(rig.state("SN1"), state);
        const bool adopted = how == u"ok";
        // An adopted worker passes to the board and stays open; with any other outcome the probe
        // has to let it go.
        QCOMPARE(worker->close_calls.empty(), adopted);
        QCOMPARE(rig.adopted, adopted ? QStringList{A} : QStringList{});
        // The clock has not moved, so a port rejected until 1003.0 must still be skipped.
        rig.tick();
        QCOMPARE(rig.take_lines(), after);
    }

    void adoption_fills_the_record()
    {
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "SN1")};
        rig.tick();
        const auto worker = rig.workers.last(A);
        worker->connect();
        worker->answer({"+CGMR: \"v1.4.0-rc1\"", "+CGMR: sdk 2.6", "built today"});
        rig.tick();
        const auto board = rig.board("SN1");
        QCOMPARE(board->port, std::optional<QString>(A));
        QCOMPARE(board->serial, std::optional<QString>("SN1"));
        QVERIFY(board->stable_identity);
        // The version comes from the first line, although the second has the same prefix. The
        // detail below keeps all three lines.
        QCOMPARE(board->firmware, std::optional<QString>("v1.4.0-rc1"));
        QCOMPARE(board->firmware_detail, QStringList({"+CGMR: \"v1.4.0-rc1\"", "+CGMR: sdk 2.6", "built today"}));
        QVERIFY(board->confirmed);
        QCOMPARE(board->worker, worker);
        QVERIFY(!board->detail);
    }

    void backs_off_silent_ports_data()
    {
        QTest::addColumn<PortDescription>("port");
        QTest::addColumn<QString>("how");
        // The waits grow to 30 s and stay there for ports that look like a board. An unknown port
        // is given up after its second silence.
        QTest::addColumn<QList<double>>("waits");  // after each silent probe; -1: never again
        QTest::addColumn<QString>("state");
        QTest::newRow("exact, timing out") << test::exact_port(A, "S") << "timeout"
                                           << QList<double>{3, 6, 15, 30, 30} << QString("unresponsive");
        QTest::newRow("named, unresponsive") << test::named_port(A, "S") << "unresponsive"
                                             << QList<double>{3, 6, 15, 30, 30, 30}
                                             << QString("unresponsive");
        QTest::newRow("unknown: one retry") << test::unknown_port(A, "S") << "timeout" << QList<double>{3, -1}
                                            << QString("(none)");
    }
    void backs_off_silent_ports()
    {
        QFETCH(PortDescription, port);
        QFETCH(QString, how);
        QFETCH(QList<double>, waits);
        QFETCH(QString, state);
        SupervisorRig rig;
        rig.ports = {port};
        // Each round opens a probe, lets it fail, has the next tick judge it, and then moves the
        // clock to the retry time for the next round.
        for (int i = 0; i < waits.size(); ++i) {
            rig.tick();
            QCOMPARE(rig.workers.opens(A), i + 1);
            settle(*rig.workers.last(A), how);
            // Separates the moment of opening from that of the verdict. The wait counts from the
            // verdict: opened at 1000.0 and judged at 1000.25, the port is due again at 1003.25.
            rig.now += 0.25;
            const double failed_at = rig.now;
            rig.take_lines();
            rig.tick();
            const QString retry = waits[i] < 0 ? QStringLiteral("None") : at::seconds_text(failed_at + waits[i]);
            QVERIFY2(rig.take_lines().contains("  reject /dev/ttyACM0: silent; silences=" + QString::number(i + 1)
                                               + " retry_at=" + retry),
                     qPrintable(retry));
            // An unknown port shows no record, as it may be no board at all.
            QCOMPARE(rig.state("S"), state);
            if (waits[i] < 0) {
                // An hour is far beyond the longest wait, so a port that is still skipped now has
                // really been given up.
                rig.now += 3600;
                rig.tick();
                QVERIFY(rig.take_lines().contains("  skip /dev/ttyACM0: rejected (retry at None)"));
                QCOMPARE(rig.workers.opens(A), i + 1);
                // Unplugged and plugged again: the port is new.
                rig.ports = {};
                rig.tick();
                rig.ports = {port};
                rig.tick();
                QCOMPARE(rig.workers.opens(A), i + 2);
                return;
            }
            // Just short of the retry time the port must still be skipped, without a new open.
            rig.now = failed_at + waits[i] - 0.1;
            rig.tick();
            QVERIFY(rig.take_lines().contains("  skip /dev/ttyACM0: rejected (retry at " + retry + ")"));
            QCOMPARE(rig.workers.opens(A), i + 1);
            // Set to the exact retry time: the next round's first tick has to open the port, so
            // the limit itself counts as due.
            rig.now = failed_at + waits[i];
        }
    }

    // A bare "OK" to the query is asked about again twice, as if the port had been silent, and
    // then taken for an answer that is not a board's; a port unplugged in between starts over.
    void a_bare_ok_is_asked_about_again_twice_data()
    {
        QTest::addColumn<PortDescription>("port");
        QTest::addColumn<bool>("unplugged_between");
        QTest::addColumn<QString>("state");  // while waiting for the next probe
        QTest::newRow("exact") << test::exact_port(A, "S") << false << QString("unresponsive");
        QTest::newRow("unknown") << test::unknown_port(A, "S") << false << QString("(none)");
        QTest::newRow("unplugged after the second") << test::exact_port(A, "S") << true << QString("unresponsive");
    }
    void a_bare_ok_is_asked_about_again_twice()
    {
        QFETCH(PortDescription, port);
        QFETCH(bool, unplugged_between);
        QFETCH(QString, state);
        SupervisorRig rig;
        rig.ports = {port};
        // One full round: a tick to open the probe, the bare "OK", and a tick to judge it. It
        // returns the lines of the verdict.
        const auto bare_ok = [&] {
            rig.tick();
            settle(*rig.workers.last(A), "ok without lines");
            rig.take_lines();
            rig.tick();
            const QStringList lines = rig.take_lines();
            // Keeps the note on the bare "OK" and the rejection, joined into one string so that a
            // single comparison covers their order and the absence of a note.
            return lines.filter(QRegularExpression("^  (reject|/dev/ttyACM0 answered)")).join(" | ");
        };
        const QString asked = "  /dev/ttyACM0 answered AT+CGMR with a bare OK, perhaps an earlier command's; probing again ";
        // The retry times use the same steps as for silence, 1000 + 3 and then 1003 + 6, but
        // silences stays 0 because the port did answer.
        QCOMPARE(bare_ok(), asked + "(1 of 2) |   reject /dev/ttyACM0: bare OK; silences=0 retry_at=1003.0");
        QCOMPARE(rig.state("S"), state);
        rig.now = 1003.0;
        QCOMPARE(bare_ok(), asked + "(2 of 2) |   reject /dev/ttyACM0: bare OK; silences=0 retry_at=1009.0");
        QCOMPARE(rig.state("S"), state);
        rig.now = 1009.0;
        if (unplugged_between) {
            // Unplugging forgets the earlier answers: the count is back at 1 of 2 and the wait at
            // 3 s, giving 1009 + 3 = 1012.
            rig.unplug_for_a_tick();
            QCOMPARE(bare_ok(), asked + "(1 of 2) |   reject /dev/ttyACM0: bare OK; silences=0 retry_at=1012.0");
            return;
        }
        // The third bare "OK" is taken at its word, and the record is removed with the final
        // rejection.
        QCOMPARE(bare_ok(), QString("  reject /dev/ttyACM0: answered, not a board; silences=0 retry_at=None"));
        QCOMPARE(rig.state("S"), QString("(none)"));
        rig.now = 5000.0;
        rig.tick();
        // Three probes in all: the first and the two repeats. Long after the last retry time there
        // is still no fourth.
        QCOMPARE(rig.workers.opens(A), 3);
    }

    void vanished_port_abandons_the_probe_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("never confirmed: the record goes") << false;
        QTest::newRow("confirmed: the record stays disconnected") << true;
    }
    void vanished_port_abandons_the_probe()
    {
        QFETCH(bool, confirmed);
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S")};
        if (confirmed) {
            rig.adopt(A);
            // Leaves a confirmed but disconnected record; the tick after it probes the board
            // again, so the port vanishes in the middle of that second probe.
            rig.unplug_for_a_tick();
            rig.tick();
            QCOMPARE(rig.state("S"), QString("identifying"));
        } else {
            rig.tick();
        }
        // The answer is in, yet the port is gone: abandoned, not adopted.
        const auto worker = rig.answer_probe(A);
        rig.ports = {};
        rig.take_lines();
        rig.tick();
        // The probe line shows a connected worker and a finished query, so everything needed for
        // an adoption was there. The missing port is what decides.
        QCOMPARE(rig.take_lines(), QStringList({"tick: ports=[] rejected={} probes=['/dev/ttyACM0']",
                                                "  probe /dev/ttyACM0: worker=connected cgmr_done=True",
                                                "  abandon /dev/ttyACM0: the port vanished mid-probe"}));
        QCOMPARE(worker->close_calls, std::vector<double>{0.0});
        // A confirmed board is remembered as disconnected, whereas a record that existed for the
        // probe alone is removed.
        QCOMPARE(rig.state("S"), QString(confirmed ? "disconnected" : "(none)"));
        if (confirmed) {
            QVERIFY(!rig.board("S")->port);
            QVERIFY(!rig.board("S")->worker);
        }
    }

    void a_let_go_probe_worker_holds_its_port_until_its_thread_ends_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("abandoned mid-probe") << "disconnected";
        QTest::newRow("answered, not a board") << "error";
    }
    void a_let_go_probe_worker_holds_its_port_until_its_thread_ends()
    {
        QFETCH(QString, how);
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S")};
        rig.tick();
        const auto worker = rig.workers.last(A);
        // Has to be set before the probe is settled, because the tick that judges it also lets the
        // worker go and looks at the port again.
        worker->thread_ends = false;
        settle(*worker, how);
        rig.take_lines();
        rig.tick();
        // Without the running thread the first row would be probed again at once and the second
        // skipped as rejected. The old worker may still have the port open, so this reason comes
        // before both.
        QVERIFY(rig.take_lines().contains("  skip /dev/ttyACM0: its retired worker is still winding down"));
        QCOMPARE(rig.workers.opens(A), 1);
        // Collected at shut-down like any retired worker.
        rig.supervisor.close();
        // False because the thread never ends. The worker of a failed probe is thus still known to
        // the supervisor and given the full 0.5 s.
        QVERIFY(!rig.supervisor.wait_closed(0.5));
        QCOMPARE(worker->close_calls.back(), 0.5);
    }

    void two_ports_of_one_serial()
    {
        SupervisorRig rig;
        // Listed in reverse to show that ports are taken in order of their path: A is probed and B
        // has to wait.
        rig.ports = {test::exact_port(B, "S"), test::exact_port(A, "S")};
        rig.tick();
        QCOMPARE(rig.take_lines(), QStringList({"tick: ports=['/dev/ttyACM0', '/dev/ttyACM1'] rejected={} probes=[]",
                                                "  probing /dev/ttyACM0 (tier 0, key S)",
                                                "  skip /dev/ttyACM1: another port of S is already being probed"}));
        // Once A is adopted, B is skipped for another reason, the connected board, and is still
        // never opened.
        rig.answer_probe(A);
        rig.tick();
        QVERIFY(rig.take_lines().contains("  skip /dev/ttyACM1: S is already connected"));
        QCOMPARE(rig.workers.attempts, QStringList{A});
        QCOMPARE(rig.keys(), QStringList{"S"});
    }

    void unknown_ports_one_at_a_time()
    {
        const QString u1 = "/dev/ttyUSB1", u2 = "/dev/ttyUSB2", u3 = "/dev/ttyUSB3";
        SupervisorRig rig;
        // Listed out of order again. Without a serial number each of these ports has its own path
        // as its key.
        rig.ports = {test::unknown_port(u3), test::unknown_port(u1), test::unknown_port(u2)};
        rig.workers.refuse(u1, "Device or resource busy");
        rig.tick();
        // The first fails to open; the next is probed on the same tick; no record shows.
        QCOMPARE(rig.workers.attempts, QStringList({u1, u2}));
        // A refused port with a known identity shows as "unavailable"; an unknown one leaves no
        // record, neither when refused nor while being probed.
        QVERIFY(rig.keys().isEmpty());
        QVERIFY(rig.take_lines().contains("  open /dev/ttyUSB1 FAILED: Device or resource busy"));
        rig.tick();
        // While the probe on u2 is open no other unknown port is tried, not even u1, whose open
        // failed.
        QCOMPARE(rig.workers.attempts, QStringList({u1, u2}));
        settle(*rig.workers.last(u2), "error");
        rig.tick();
        // The verdict on u2 frees the place within the same tick. u1 is tried again and still
        // refused, so u3 gets its turn; a failed open does not use up the place.
        QCOMPARE(rig.workers.attempts, QStringList({u1, u2, u1, u3}));
        rig.answer_probe(u3);
        rig.tick();
        // Adopted straight from no record.
        QCOMPARE(rig.keys(), QStringList{"port:/dev/ttyUSB3"});
        QCOMPARE(rig.state("port:/dev/ttyUSB3"), QString("connected"));
        QVERIFY(!rig.board("port:/dev/ttyUSB3")->serial);
        QVERIFY(!rig.board("port:/dev/ttyUSB3")->stable_identity);
    }

    void hold_and_ports_never_probed()
    {
        SupervisorRig rig;
        // One port that is not a USB device, one in DFU mode and one that is fit to be probed.
        rig.ports = {test::plain_port("/dev/ttyS0"), test::dfu_port("/dev/ttyACM5", "D"), test::exact_port(A, "S")};
        // The hold stops new probes but not the matching of DFU ports: D still appears on the held
        // tick.
        rig.supervisor.hold_new_ports = true;
        rig.tick();
        QCOMPARE(rig.take_lines(),
                 QStringList({"tick: ports=['/dev/ttyACM0', '/dev/ttyACM5', '/dev/ttyS0'] rejected={} probes=[]",
                              "  D appeared in DFU mode on /dev/ttyACM5",
                              "  hold: an update is waiting for a DFU-mode port; probing nothing new"}));
        rig.supervisor.hold_new_ports = false;
        rig.tick();
        // With the hold lifted each port gets its own line. D is not reported again, because its
        // state has not changed.
        QCOMPARE(rig.take_lines(),
                 QStringList({"tick: ports=['/dev/ttyACM0', '/dev/ttyACM5', '/dev/ttyS0'] rejected={} probes=[]",
                              "  probing /dev/ttyACM0 (tier 0, key S)",
                              "  skip /dev/ttyACM5: a board in DFU mode is never AT-probed",
                              "  skip /dev/ttyS0: not a USB device, so not a board"}));
        QCOMPARE(rig.workers.attempts, QStringList{A});
    }

    void a_known_board_probed_again_data()
    {
        // The board was adopted once and comes back on the same path. The rows vary the identity
        // of the port and the way the new probe fails.
        QTest::addColumn<PortDescription>("port");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("has_port");
        QTest::newRow("answers wrongly: disconnected") << test::exact_port(A, "S") << "error" << "disconnected" << false;
        QTest::newRow("silent: unresponsive on its port") << test::exact_port(A, "S") << "timeout" << "unresponsive"
                                                          << true;
        // An unknown identity does not prove that the known board is back, so its failed probe
        // must leave the record untouched.
        QTest::newRow("unknown tier silent: record as it was") << test::unknown_port(A, "S") << "timeout"
                                                                << "disconnected" << false;
        QTest::newRow("unknown tier answering wrongly: record as it was") << test::unknown_port(A, "S") << "error"
                                                                     << "disconnected" << false;
    }
    void a_known_board_probed_again()
    {
        QFETCH(PortDescription, port);
        QFETCH(QString, how);
        QFETCH(QString, state);
        QFETCH(bool, has_port);
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S")};
        rig.adopt(A);
        rig.ports = {};
        rig.tick();
        QCOMPARE(rig.state("S"), QString("disconnected"));
        // The same board comes back, perhaps with other identifiers.
        rig.ports = {port};
        rig.tick();
        // The record changes to "identifying" for a recognised port alone; during the probe of an
        // unknown one it stays "disconnected".
        const bool unknown = port_tier(port) == UNKNOWN_PORT;
        QCOMPARE(rig.state("S"), QString(unknown ? "disconnected" : "identifying"));
        settle(*rig.workers.last(A), how);
        rig.tick();
        QCOMPARE(rig.state("S"), state);
        // A silent board keeps its port, as it is still expected there and will be asked again. In
        // the other rows the record has none.
        QCOMPARE(rig.board("S")->port.has_value(), has_port);
        QVERIFY(!rig.board("S")->worker);
        // The version from the first adoption outlives a failed probe, whichever way it failed.
        QCOMPARE(rig.board("S")->firmware, std::optional<QString>("1.2.3"));
    }
};

QTEST_GUILESS_MAIN(TestSupervisorProbing)
#include "tst_supervisor_probing.moc"
