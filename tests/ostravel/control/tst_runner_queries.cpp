// What the window reads of a runner: refusals, the close warning, the instance it addresses
// and the USB identifier note.
#include "runner_bench.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::testing;

namespace {

// Puts a runner into a given situation through a test bench and compares what it then answers:
// whether it is busy, why it would refuse a request, what closing the window would leave behind,
// which instance it addresses and which USB identifiers are noted as stored. The bench plays the
// board. An answer to a command or a change of channel reaches the runner on a pass, so the tests
// act, pass, then query. Each test function builds its own bench, so nothing carries over between
// rows.
const QString READING = "the board is being read \u2014 the controls unlock when the read completes";

}  // namespace

class TestRunnerQueries : public QObject
{
    Q_OBJECT
private slots:
    void an_idle_runner()
    {
        RunnerBench b;
        b.pass();
        QVERIFY(!b.runner.busy());
        QVERIFY(!b.runner.progress());
        QVERIFY(!b.runner.interruption_warning("Bench 1"));
        QVERIFY(!b.runner.refusal(b.board()));
    }

    void control_refusal_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("busy");
        // 0 hands over no status at all, while 2 hands over one that is not refreshing; neither
        // may block the controls.
        QTest::addColumn<int>("status");  // 0 none, 1 refreshing, 2 read
        QTest::addColumn<QString>("expected");  // empty: none
        QTest::newRow("idle, no status") << "connected" << false << 0 << "";
        QTest::newRow("idle, being read") << "connected" << false << 1 << READING;
        QTest::newRow("idle, read") << "connected" << false << 2 << "";
        // The board is also being read in this row, yet the text is about the running operation:
        // that reason takes precedence.
        QTest::newRow("busy wins over the read") << "connected" << true << 1 << "Set up is already running on this board";
        QTest::newRow("busy wins over the state") << "unresponsive" << true << 0 << "Set up is already running on this board";
        QTest::newRow("unreachable wins over the read") << "in DFU mode" << false << 1 << "the board is in DFU mode";
    }
    void control_refusal()
    {
        QFETCH(QString, state);
        QFETCH(bool, busy);
        QFETCH(int, status);
        QFETCH(QString, expected);
        RunnerBench b;
        // Started before the row's state is set, while the board still counts as connected,
        // because refusal gives a reason for the other states used here.
        if (busy)
            QVERIFY(b.start(three_steps()));
        b.state = state;
        BoardStatus board_status;
        board_status.refreshing = status == 1;
        const auto refusal = b.runner.control_refusal(b.board(), status == 0 ? nullptr : &board_status);
        QCOMPARE(refusal.value_or(QString()), expected);
        // Plain refusal knows nothing of the read. In the row "idle, being read" control_refusal
        // gives a text, but this one must stay empty: not busy, and connected.
        QCOMPARE(b.runner.refusal(b.board()).has_value(), busy || state != "connected");
    }

    void interruption_warning_data()
    {
        QTest::addColumn<bool>("changes");
        QTest::addColumn<bool>("two_skips");
        // How many commands are answered with OK before the question is asked; with 0 the first
        // command is still out.
        QTest::addColumn<int>("answered");
        QTest::addColumn<QString>("expected");
        const QString first = "Set up is still running on Bench 1. It carries on while this question is open.\n\n"
                              "Closing stops it partway: the command in flight is never confirmed, the steps after it "
                              "are not sent, and nothing reports the state the board is left in. If it stops at the "
                              "step it has reached now, the likely result is: ";
        const QString last = "Set up is still running on Bench 1.\n\nIts last command is already sent. If you close "
                             "now, nothing confirms that it took effect, or reports it if the board refuses.";
        QTest::newRow("names the next step's left-behind text") << true << false << 0 << first + "left by two.";
        // With one out and two skipping, the next command to be sent would be three, so its text
        // is the one quoted.
        QTest::newRow("the step after next when the next skips") << true << true << 0 << first + "left by three.";
        // The first step's answer makes the third skip: the working state decides.
        QTest::newRow("every later step skips") << true << false << 1 << last;
        // The operation is running here too, but with changes false there is nothing to warn
        // about.
        QTest::newRow("an operation that changes nothing") << false << false << 0 << "";
    }
    void interruption_warning()
    {
        QFETCH(bool, changes);
        QFETCH(bool, two_skips);
        QFETCH(int, answered);
        QFETCH(QString, expected);
        RunnerBench b;
        Step one = plain_step("one", "AT+ONE");
        // Runs on the answer to one and leaves a mark in the operation's state, which the skip
        // test of three reads later.
        one.absorb = [](const at::Response&, OpState& s) -> std::optional<QString> {
            s.set("skip three", true);
            return std::nullopt;
        };
        Step two = plain_step("two", "AT+TWO");
        two.skip = [two_skips](const OpState&) { return two_skips; };
        Step three = plain_step("three", "AT+THREE");
        three.skip = [](const OpState& s) { return s.contains("skip three"); };
        Operation op("Set up", {one, two, three});
        op.changes = changes;
        QVERIFY(b.start(std::make_shared<const Operation>(op)));
        // With answered at 1, this takes in the OK to one, which sets the mark; two is then out
        // and three will skip, so no later command remains.
        for (int i = 0; i < answered; ++i)
            b.ok_and_pass();
        QVERIFY(b.runner.busy());
        QCOMPARE(b.runner.interruption_warning("Bench 1").value_or(QString()), expected);
    }

    void retry_is_not_offered_while_running()
    {
        RunnerBench b;
        QVERIFY(b.start(three_steps()));
        b.channel->time_out();
        b.pass();
        QVERIFY(b.runner.retry_offered());
        // Starting another operation withdraws the offer while that one is out, so a retry cannot
        // be asked for in the middle of it.
        QVERIFY(b.runner.start(b.board(), operation_of("Other", {plain_step("o", "AT+O")})));
        QVERIFY(!b.runner.retry_offered());
    }

    void instance_follows_the_poller_until_one_is_created()
    {
        RunnerBench b;
        // The first pass that sees a channel resets the instance, so it has to come before the
        // value is set.
        b.pass();
        b.runner.set_firmware_instance(1);
        QCOMPARE(b.runner.instance(), 1);
        Step create = plain_step("create", "AT+CREATE");
        create.absorb = [](const at::Response&, OpState& s) -> std::optional<QString> {
            // The runner takes the created instance from this key of the operation's state.
            s.set("created", 6);
            return std::nullopt;
        };
        QVERIFY(b.start(operation_of("Create", {create})));
        b.ok_and_pass();
        // The poller's value is still recorded, as 2, but no longer decides the instance
        // addressed, which stays at the created 6.
        b.runner.set_firmware_instance(2);
        QCOMPARE(b.runner.instance(), 6);
        QCOMPARE(b.runner.firmware_instance(), 2);
    }

    void usb_identifier_notes()
    {
        RunnerBench b;
        b.pass();
        const UsbIds a{0x1915, 0x530a}, second{0x1234, 0x0001}, third{0x1234, 0x0002};
        // The first argument is the pair stored, the second the pair the board presents. This call
        // also fixes a as the first pair read.
        b.runner.note_usb_id_stored(second, a);
        QCOMPARE(*b.runner.usb_id_stored(), second);
        b.runner.note_usb_id_stored(a, second);  // storing what it presents now clears the note
        QVERIFY(!b.runner.usb_id_stored());
        b.runner.note_usb_id_stored(third, second);  // still compared with the first pair read
        QCOMPARE(*b.runner.usb_id_stored(), third);
        // No pair is given, but the remembered a still serves for the comparison, so the note is
        // cleared.
        b.runner.note_usb_id_stored(a, std::nullopt);
        QVERIFY(!b.runner.usb_id_stored());
        // A new connection forgets the first pair read; otherwise storing a below would match it
        // and leave no note.
        b.reconnect();
        b.pass();
        b.runner.note_usb_id_stored(a, std::nullopt);  // a series without a pair read
        QCOMPARE(*b.runner.usb_id_stored(), a);
    }
};

QTEST_GUILESS_MAIN(TestRunnerQueries)
#include "tst_runner_queries.moc"
