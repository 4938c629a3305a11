// Source and board-wide operations carried out by the real runner and board worker on a fake
// board that applies them to its model: the created instance every later command addresses,
// a rebuilt split broadcast that keeps its sides, a board gone on the air since it was read,
// restarts that drop the port or never answer, a retry cut off by the restart its late first
// answer announced, a late save, and a passphrase that never reaches an outcome or the session
// record.
#include "ostravel/control/board_ops.h"
#include "ostravel/control/source_start.h"
#include "ostravel/status/vocabulary.h"
#include "support/record_file.h"
#include "support/runner_rig.h"
#include "support/status_fixtures.h"
#include "support/waiting.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// Passed to start_source() in every test here that starts a broadcast, and the same version text
// as in the FakeSourceOptions of the first two tests, so plan and fake agree.
const QString FIRMWARE = QStringLiteral("1.3.0");

// Decodes as UTF-8, so that a catalogue sentence holding a dash or another non-ASCII character
// compares equal to the QString in an outcome.
QString text(const char* sentence)
{
    return QString::fromUtf8(sentence);
}

// The commands the board received after its connection's own "ATE0".
QByteArrayList operation_commands(const FakeBoard& board)
{
    // Every "ATE0" goes, not just the first, so the expected lists do not depend on how often the
    // port was opened.
    QByteArrayList commands = board.commands();
    commands.removeAll("ATE0");
    return commands;
}

}  // namespace

// Each test declares its fake before its rig, so the rig is destroyed first and does not outlive
// the board it was built on. Outcomes are checked twice where it matters: in what the runner
// reports and in the commands or the model of the fake.
class TestSourceThroughRunner : public QObject
{
    Q_OBJECT
private slots:
    // The broadcast starts out as instance 0 and the fake numbers the created one 2. A plan that
    // kept the old number, or guessed the next one, would therefore show in the commands.
    void every_command_after_the_create_addresses_the_created_instance()
    {
        RestartingBoard fake(on_the_air(), FakeSourceOptions{"1.3.0", 2, {}});
        RunnerRig rig(fake);
        QVERIFY(rig.connect());
        BoardStatus status;
        read_through(status);
        // The status has to say that the broadcast is on the air: that is what makes the plan
        // delete and create. With a status read as idle, the plan opens with AT+PBSRCCONF=0
        // instead, as the test of a board gone on the air shows.
        status.broadcast_number = STREAMING_NUMBER;
        SourceConfig config("Hall A");
        config.languages[0] = "eng";

        QVERIFY(rig.run(start_source(config, rig.runner().instance(), status, FIRMWARE)));
        QVERIFY2(rig.runner().outcome()->ok, qPrintable(rig.runner().outcome()->display()));
        // Compared as a whole list because the order counts: the delete comes before the create,
        // and the start after all settings. The create carries no number, so the 2 in the later
        // commands can only come from its answer.
        QCOMPARE(operation_commands(fake.board()),
                 (QByteArrayList{"AT+PBSRCDEL=0", "AT+PBSRCCREATE", "AT+PBSRCCONF=2,\"NAME\",\"Hall A\"",
                                 "AT+PBGRPCONF=2,0,\"LANG\",\"eng\"", "AT+PBGRPCONF=2,0,\"NAME\",\"\"",
                                 "AT+PBSRCSTART=2"}));
        QCOMPARE(rig.runner().created_instance(), std::optional<int>(2));
        QCOMPARE(fake.model().state().instances.at(2).name, QByteArray("Hall A"));
        QCOMPARE(fake.model().state().instances.at(2).state, STREAMING_NUMBER);

        // The stop is built from the runner's instance, which must have moved from 0 to 2 by now;
        // otherwise it would address the deleted broadcast.
        QVERIFY(rig.run(stop_broadcast(rig.runner().instance())));
        QVERIFY2(rig.runner().outcome()->ok, qPrintable(rig.runner().outcome()->display()));
        QCOMPARE(operation_commands(fake.board()).last(), QByteArray("AT+PBSRCSTOP=2"));
        QCOMPARE(fake.model().state().instances.at(2).state, STOPPED_NUMBER);
    }

    // Deleting an instance loses the sides its subgroups held, so the plan has to send them again
    // to the new one, taking them from the status.
    void a_rebuilt_split_broadcast_is_sent_the_sides_it_held()
    {
        FakeBoardState state;
        FakeInstance& held = state.instances[0];
        held.state = STREAMING_NUMBER;
        // Right (2) comes first and left (1) second, on purpose against the order of the numbers:
        // sides handed out by position would come out swapped.
        held.subgroups = {FakeSubgroup{QByteArray("eng"), AUD_SRC_RIGHT, std::nullopt, {2}},
                          FakeSubgroup{QByteArray("deu"), AUD_SRC_LEFT, std::nullopt, {1}}};
        RestartingBoard fake(state, FakeSourceOptions{"1.3.0", 1, {}});
        RunnerRig rig(fake);
        QVERIFY(rig.connect());
        BoardStatus status;
        split_read_through(status);
        status.broadcast_number = STREAMING_NUMBER;
        // The plan sees the status and not the fake's model, so the status must be given the same
        // sides as the instance above.
        status.streams[0].channel_value = AUD_SRC_RIGHT;
        status.streams[1].channel_value = AUD_SRC_LEFT;
        SourceConfig config("Hall A");
        config.languages = {"eng", "deu"};

        QVERIFY(rig.run(start_source(config, 0, status, FIRMWARE)));
        QVERIFY2(rig.runner().outcome()->ok, qPrintable(rig.runner().outcome()->display()));
        const QByteArrayList sent = operation_commands(fake.board());
        // Looked up one by one, since only the commands that carry a side matter here. In "1,0,0"
        // the numbers are the created instance 1, its subgroup 0 and that subgroup's stream 0.
        for (const QByteArray& carried : QByteArrayList{"AT+PBGRPCONF=1,0,\"AUD_SRC\",2", "AT+PBSTRMCONF=1,0,0,\"LOC\",2",
                                          "AT+PBGRPCONF=1,1,\"AUD_SRC\",1", "AT+PBSTRMCONF=1,1,0,\"LOC\",1"})
            QVERIFY2(sent.contains(carried), carried.constData());
        // The model is checked besides the commands, because it shows that the board applied them
        // and that each side stayed with its own language.
        const FakeInstance rebuilt = fake.model().state().instances.at(1);
        QCOMPARE(rebuilt.subgroups.size(), size_t(2));
        QCOMPARE(rebuilt.subgroups[0].channel, AUD_SRC_RIGHT);
        QCOMPARE(rebuilt.subgroups[0].locations, std::vector<qint64>{2});
        QCOMPARE(rebuilt.subgroups[1].channel, AUD_SRC_LEFT);
        QCOMPARE(rebuilt.subgroups[1].locations, std::vector<qint64>{1});
        QCOMPARE(rebuilt.subgroups[1].lang, std::optional<QByteArray>("deu"));
    }

    // A restarting board can take its port away before any OK gets out, so for this command a
    // disconnect after sending counts as success.
    void a_restart_whose_port_drops_after_sending_succeeds()
    {
        RestartingBoard fake;
        RunnerRig rig(fake);
        QVERIFY(rig.connect());
        // Set up before the run, so that the reply is already in place when the command arrives.
        fake.board().once("AT+REBOOT", Reply::hang_up());
        QVERIFY(rig.run(reboot()));
        const OutcomePtr outcome = rig.runner().outcome();
        QVERIFY2(outcome->ok, qPrintable(outcome->display()));
        QCOMPARE(outcome->message, text(strings::RESTART_DONE));
        QVERIFY(rig.runner().awaiting_restart());
        // The hang-up was a scripted reply, so the test brings the board back itself; where the
        // fake carries out the restart, await_return() is enough.
        fake.replug();
        QVERIFY(rig.await_return());
        QCOMPARE(fake.returns(), 1);
    }

    void a_restart_answered_before_the_board_goes_comes_back_under_its_serial_data()
    {
        // The look of the rig, after the answer, at which the board hangs up; 0 leaves the
        // hang-up to the board, whenever its thread gets to it.
        QTest::addColumn<int>("hang_up_at");
        QTest::newRow("when the board goes") << 0;
        // Looks 1 to 3 put the hang-up at fixed points of the rig's wait, which thread timing
        // alone would hit only by chance.
        for (int look = 1; look <= 3; ++look)
            QTest::addRow("at look %d", look) << look;
    }

    // The OK arrives while the port is still open, so the runner must not take that old port for
    // the returned board. The serial is what ties the returned board to the one that left.
    void a_restart_answered_before_the_board_goes_comes_back_under_its_serial()
    {
        QFETCH(int, hang_up_at);
        FakeSourceOptions options;
        // Only row 0 lets the fake hang up by itself; in the other rows the hook below does it,
        // and the two must not both act.
        options.restart_hangs_up = hang_up_at == 0;
        RestartingBoard fake({}, options);
        const QString serial = *fake.board().port_info().serial;
        RunnerRig rig(fake);
        QVERIFY(rig.connect());
        // Stored first, so that the empty value checked after the reset shows it was cleared and
        // not merely never set.
        rig.runner().note_usb_id_stored(UsbIds{0x1234, 0x5678}, UsbIds{0x1915, 0x530A});
        QVERIFY(rig.run(factory_reset()));
        QVERIFY2(rig.runner().outcome()->ok, qPrintable(rig.runner().outcome()->display()));
        QCOMPARE(rig.runner().outcome()->message, text(strings::FACTORY_RESET_DONE));
        QCOMPARE(rig.runner().usb_id_stored(), std::optional<UsbIds>());
        int looks = 0;
        // True from the start in row 0: the hook counts from 1, so it never matches 0 and would
        // never set it.
        bool hung_up = hang_up_at == 0;
        rig.before_each_look([&] {
            if (++looks != hang_up_at)
                return;
            // Held by reference, so that the wait below watches the board that is leaving,
            // whatever fake.board() gives later.
            FakeBoard& going = fake.board();
            going.hang_up();
            // Waits up to 3000 ms for the hang-up to be recorded, so the look that follows finds
            // the port gone.
            hung_up = wait_until([&] { return going.hung_up_at().has_value(); }, 3000);
        });
        QVERIFY(rig.await_return());
        // Fails if the hang-up timed out, and also if the wait ended before the chosen look was
        // reached, which would leave the row untested.
        QVERIFY(hung_up);
        QCOMPARE(fake.returns(), 1);
        QCOMPARE(*fake.board().port_info().serial, serial);
    }

    // A restart or factory reset answered only after its time-out, and Retry asked as soon as
    // that failure shows: the retry's command waits for the late answer, and the board restarts
    // on the command it took the first time before the retry's is written. The outcome says what
    // that answer told, never that the board is unchanged; the board comes back restarted once.
    void a_retry_cut_off_by_the_restart_it_waited_for_tells_the_truth_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("answered");  // the late OK comes before the board goes
        QTest::addColumn<QString>("shown");
        QTest::newRow("reset, its OK then the hang-up")
            << true << true
            << "Restore factory defaults: done. Nothing was sent this time: the board had taken the AT+CONFDEF sent "
               "before, which it answered with OK after its time-out. " + text(strings::FACTORY_RESET_DONE);
        QTest::newRow("restart, its OK then the hang-up")
            << false << true
            << "Restart the board: done. Nothing was sent this time: the board had taken the AT+REBOOT sent before, "
               "which it answered with OK after its time-out. " + text(strings::RESTART_DONE);
        // Without the OK, a disconnect cannot tell whether the earlier command was taken, so the
        // text says "may have" and reports a failure; with the OK it can say "done".
        QTest::newRow("reset, the hang-up alone")
            << true << false
            << QString::fromUtf8("\u26a0 Restore factory defaults failed at Reset: the board disconnected \u2014 nothing "
                                 "was sent this time, and the AT+CONFDEF sent before was never answered, so the board "
                                 "may have taken it.");
        QTest::newRow("restart, the hang-up alone")
            << false << false
            << QString::fromUtf8("\u26a0 Restart the board failed at Restart: the board disconnected \u2014 nothing was "
                                 "sent this time, and the AT+REBOOT sent before was never answered, so the board may "
                                 "have taken it.");
    }
    void a_retry_cut_off_by_the_restart_it_waited_for_tells_the_truth()
    {
        QFETCH(bool, reset);
        QFETCH(bool, answered);
        QFETCH(QString, shown);
        FakeBoardState initial;
        // Differs from the factory name below, so the name at the end tells a reset ("ZB310") from
        // a plain restart ("Bench 4").
        initial.device_name = "Bench 4";
        FakeSourceOptions options;
        options.factory.device_name = "ZB310";
        options.restart_gate = "late";  // the answer comes once the retry is under way
        options.restart_answered = answered;
        RestartingBoard fake(initial, options);
        // Taken before the restart, because both the release and the command count must reach the
        // board that received the first command.
        FakeBoard& first = fake.board();
        RunnerRig rig(fake);
        QVERIFY(rig.connect());
        // The operation the panel runs, with a time-out short enough to wait out quickly.
        Operation quick = reset ? *factory_reset() : *reboot();
        // Set on a copy, so the operation returned by factory_reset() or reboot() keeps its own
        // time-out.
        quick.steps.front().timeout = 1.0;
        QVERIFY(rig.run(std::make_shared<const Operation>(quick)));
        // Confirms that the first try ran out of time with the gate still closed; otherwise the
        // retry would have no late answer to wait for.
        QCOMPARE(rig.runner().outcome()->message, text(strings::NO_ANSWER));
        // The first look starts the retry; by the second its command is with the worker.
        int looks = 0;
        rig.before_each_look([&] {
            if (++looks == 2)
                first.release("late");
        });
        QVERIFY(rig.retry());
        // Cleared because await_return() makes looks of its own and the hook belongs to the retry
        // alone.
        rig.before_each_look({});
        QCOMPARE(rig.runner().outcome()->display(), shown);
        // Only an OK tells the runner that a restart is under way; after a bare hang-up it does
        // not expect one, although the board still returns.
        QCOMPARE(rig.runner().awaiting_restart(), answered);
        QVERIFY(rig.await_return());
        QCOMPARE(fake.returns(), 1);
        QCOMPARE(fake.ops().restarts(), 1);
        // One command and one restart in all: the retry's own command was never written.
        QCOMPARE(first.commands().count(reset ? "AT+CONFDEF" : "AT+REBOOT"), 1);
        QCOMPARE(fake.model().state().device_name, QByteArray(reset ? "ZB310" : "Bench 4"));
    }

    // Unlike a dropped port, silence on an open port proves nothing, so the outcome fails, offers
    // a retry and asks for everything to be read again.
    void a_restart_met_with_silence_leaves_its_effect_unknown()
    {
        RestartingBoard fake;
        RunnerRig rig(fake);
        QVERIFY(rig.connect());
        fake.board().once("AT+REBOOT", Reply::silent());
        const double started = monotonic_seconds();
        // The run's limit of 8000 has to outlast the command's time-out, or the rig would give up
        // before the runner reports.
        QVERIFY(rig.run(reboot(), 8000));
        const double took = monotonic_seconds() - started;
        const OutcomePtr outcome = rig.runner().outcome();
        QVERIFY(!outcome->ok);
        // Shows that the full time-out was waited out and the failure did not come at once; 0.1
        // allows for small timing differences.
        QVERIFY2(took >= RESTART_COMMAND_TIMEOUT - 0.1, qPrintable(QString::number(took)));
        QCOMPARE(outcome->step, std::optional<QString>("Restart"));
        QCOMPARE(outcome->message, text(strings::NO_ANSWER));
        QCOMPARE(outcome->left_behind, std::optional<QString>(text(strings::UNKNOWN_RESTART)));
        QVERIFY(outcome->retry_offered);
        QCOMPARE(rig.runner().rereads(), std::optional<Rereads>(REREADS_EVERYTHING));
        QVERIFY(!rig.runner().awaiting_restart());
    }

    // The board went on the air after it was read idle, as an earlier start answered too late
    // leaves it: it refuses the plan's first change, and the outcome does not call the
    // broadcast unchanged.
    void a_board_gone_on_the_air_since_it_was_read_is_not_called_unchanged()
    {
        RestartingBoard fake(on_the_air());
        RunnerRig rig(fake);
        QVERIFY(rig.connect());
        BoardStatus status;
        read_through(status);
        SourceConfig config("Hall A");
        config.languages[0] = "eng";
        QVERIFY(rig.run(start_source(config, rig.runner().instance(), status, FIRMWARE)));
        // A single command: the status said idle, so there is no delete or create, and the plan
        // stops at its first refusal.
        QCOMPARE(operation_commands(fake.board()), QByteArrayList{"AT+PBSRCCONF=0,\"NAME\",\"Hall A\""});
        QCOMPARE(rig.runner().outcome()->display(),
                 QString::fromUtf8("\u26a0 Start the broadcast failed at Configure (AT+PBSRCCONF=0,\"NAME\",\"Hall A\"): The "
                                   "board refused that in its current state. (EACCES 13) \u2014 the broadcast may be on "
                                   "the air, and neither this setting nor the ones after it were applied."));
        QCOMPARE(fake.model().state().instances.at(0).state, STREAMING_NUMBER);
    }

    // The OK comes 3000 ms late, past the command's time-out, so the settings may well be saved
    // although the run failed; the outcome calls the effect unknown.
    void a_save_answered_too_late_fails_with_a_retry()
    {
        RestartingBoard fake;
        RunnerRig rig(fake);
        QVERIFY(rig.connect());
        fake.board().once("AT+CONFSAVE", Reply::ok().late(3000));
        QVERIFY(rig.run(save_configuration(), 6000));
        const OutcomePtr outcome = rig.runner().outcome();
        QVERIFY(!outcome->ok);
        QCOMPARE(outcome->message, text(strings::NO_ANSWER));
        QCOMPARE(outcome->left_behind, std::optional<QString>(text(strings::UNKNOWN_SAVE)));
        QVERIFY(outcome->retry_offered);
        QVERIFY(rig.runner().retry_offered());
    }

    // Runs the same start twice, once refused at the passphrase and once accepted, since a failure
    // and a success build their texts differently.
    void a_passphrase_reaches_neither_an_outcome_nor_the_record()
    {
        testing::use_utc_local_time();
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("session.log");
        // 16 characters long, which is the number the "<redacted:16>" marker must show.
        const QString secret = "Tr0ub4dor&3xyzzy";
        {
            // The record and the rig that shares it live in this inner block, so both are gone
            // before the file is read back below.
            auto record = std::make_shared<SessionLog>(path);
            RestartingBoard fake;
            RunnerRig rig(fake, record);
            QVERIFY(rig.connect());
            BoardStatus status;
            read_through(status);
            SourceConfig config("Hall A");
            config.languages[0] = "eng";
            config.encrypted = true;
            config.code = secret;
            // The board has to get the passphrase in clear; this is the exact command the fake
            // receives, used to script its reply and to count it.
            const QByteArray code_command = "AT+PBSRCCONF=0,\"CODE\",\"" + secret.toUtf8() + "\"";

            fake.board().once(code_command, Reply::cme("12"));
            QVERIFY(rig.run(start_source(config, 0, status, FIRMWARE)));
            const OutcomePtr refused = rig.runner().outcome();
            QVERIFY(!refused->ok);
            QCOMPARE(refused->step, std::optional<QString>("Configure"));
            // The optional is tested first, as reading an empty one would be undefined. The marker
            // shows that the command is still quoted, only without its passphrase.
            QVERIFY(refused->command && refused->command->contains("<redacted:16>"));
            QVERIFY(!refused->display().contains(secret));

            QVERIFY(rig.run(start_source(config, 0, status, FIRMWARE)));
            QVERIFY2(rig.runner().outcome()->ok, qPrintable(rig.runner().outcome()->display()));
            QVERIFY(!rig.runner().outcome()->display().contains(secret));
            QCOMPARE(fake.model().state().instances.at(0).code, secret.toUtf8());
            // Two sendings, one refused and one accepted, prove that the passphrase really went
            // out in both runs, so its absence elsewhere means something.
            QVERIFY(operation_commands(fake.board()).count(code_command) == 2);
        }
        const QByteArray written = testing::read_bytes(path);
        // Shows that the command was recorded at all; an empty file would pass the next check too.
        QVERIFY(written.contains("<redacted:16>"));
        QVERIFY(!written.contains(secret.toUtf8()));
    }
};

// Runs the slots under a QCoreApplication, without a GUI. The .moc include is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestSourceThroughRunner)
#include "tst_source_through_runner.moc"
