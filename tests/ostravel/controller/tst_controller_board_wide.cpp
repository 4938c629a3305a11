// The controller's actions on a board as a whole: the order of their checks, their questions,
// what they change in the role memory and what their follow-ups record.
#include "support/controller_table.h"
#include "support/retry_states.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// Drives the controller's board-wide actions through a rig and checks what each leaves behind:
// questions asked, lines logged, commands sent, the runner's outcome and the role memory. An
// action checks its input, may ask the user, and then hands an operation to the board's runner;
// the worker's answer and the next update complete it and trigger its follow-up. Tests of
// follow-ups therefore answer the worker first and update before they compare. Steps that alter
// the rig are stored in the tables as functions and run later, when the row is tested.
RigStep firmware(const std::optional<QString>& version)
{
    return [version](BoardListRig& rig) { rig.record("a")->firmware = version; };
}

}  // namespace

// One large table covers the checks before an operation starts. The remaining tests cover question
// texts, the follow-ups of finished operations, dismissal and retries.
class TestControllerBoardWide : public QObject
{
    Q_OBJECT
private slots:
    void checks_data()
    {
        controller_columns();
        // The result of an action on a key without a row: no question, no log line, no change and
        // no command.
        const QString nothing = expected(0, "", 0, "", "-");
        // One character more than the 31 a board name may have.
        const QString long_name(32, u'n');
        // Key and text are captured by value, since the step runs after this function has
        // returned.
        const auto name = [](const QString& key, const QString& text) {
            return RigStep([key, text](BoardListRig& rig) { rig.controller.set_board_name(key, text); });
        };
        const auto usb = [](const QString& key, const QString& vendor, const QString& product) {
            return RigStep([=](BoardListRig& rig) { rig.controller.set_usb_id(key, vendor, product); });
        };
        const RigStep reset = [](BoardListRig& rig) { rig.controller.factory_reset("a"); };
        const RigStep restart = [](BoardListRig& rig) { rig.controller.reboot("a"); };
        // The save is left unanswered, so its operation still occupies the runner when the action
        // under test arrives.
        const RigStep busy = [](BoardListRig& rig) {
            joined_listener(rig);
            rig.controller.save("a");
        };
        const RigStep listener = [](BoardListRig& rig) { joined_listener(rig); };

        // The board name: trimmed, then checked; no row is looked up first.
        QTest::newRow("name: trimmed") << RigStep() << name("a", "  Desk  ") << "a" << true
                                       << expected(0, "Set the board name" + LOG_A, 1, "AT+BTDEVNAME=\"Desk\"", "-");
        QTest::newRow("name: only blanks is the empty name")
            << RigStep() << name("a", " \t ") << "a" << true
            << expected(0, "Set the board name" + LOG_A, 1, "AT+BTDEVNAME=\"\"", "-");
        // A refused name sends and logs nothing but still counts as one change, because the
        // refusal has to appear as the board's outcome.
        QTest::newRow("name: too long") << RigStep() << name("a", long_name) << "a" << true
                                        << expected(0, "", 1, "",
                                                   refused("Set the board name",
                                                           "the board name must be at most 31 characters"));
        QTest::newRow("name: a double quote")
            << RigStep() << name("a", "De\"sk") << "a" << true
            << expected(0, "", 1, "", refused("Set the board name", "the name cannot contain a double quote"));
        // The key z has no row, yet the refusal appears: the text is checked before the row is
        // looked up.
        QTest::newRow("name: no row, refused all the same")
            << RigStep() << name("z", long_name) << "z" << true
            << expected(0, "", 1, "", refused("Set the board name", "the board name must be at most 31 characters"));
        QTest::newRow("name: no row, a good name is dropped") << RigStep() << name("z", "Desk") << "z" << true
                                                              << nothing;

        // USB identifiers: floor, vendor, product, question, hand-over.
        QTest::newRow("usb: floor before the fields")
            << firmware("1.0.9") << usb("a", "", "zz") << "a" << true
            << expected(0, "", 1, "",
                       refused("Change the USB ID", "changing the USB ID needs firmware 1.1, and this board reports "
                                                    "1.0.9"));
        // "dev" cannot be compared with the floor, so the change is allowed. The product is typed
        // as 530b and sent as 530B.
        QTest::newRow("usb: an unreadable version passes")
            << firmware("dev") << usb("a", "1915", "530b") << "a" << true
            << expected(1, "Change the USB ID" + LOG_A, 1, "AT+USBID=1915,530B", "-");
        // A blank vendor gets its own wording, "enter the vendor ID", and the invalid product zz
        // is not mentioned because checking ends at the first problem.
        QTest::newRow("usb: only the vendor's problem")
            << RigStep() << usb("a", " ", "zz") << "a" << true
            << expected(0, "", 1, "", refused("Change the USB ID", "enter the vendor ID: 1 to 4 hexadecimal digits"));
        QTest::newRow("usb: a 0x prefix")
            << RigStep() << usb("a", "0x1915", "530A") << "a" << true
            << expected(0, "", 1, "",
                       refused("Change the USB ID", "the vendor ID must be 1 to 4 hexadecimal digits (0–9, A–F), "
                                                    "with no 0x prefix"));
        // The vendor is valid, so the five digits of 12345 are what gets refused.
        QTest::newRow("usb: the product's problem")
            << RigStep() << usb("a", "1915", "12345") << "a" << true
            << expected(0, "", 1, "",
                       refused("Change the USB ID", "the product ID must be 1 to 4 hexadecimal digits (0–9, A–F), "
                                                    "with no 0x prefix"));
        // Blanks around an identifier are removed and its letters are raised: " 1a2b " goes out as
        // 1A2B.
        QTest::newRow("usb: lower case between blanks")
            << RigStep() << usb("a", " 1a2b ", "c3d4") << "a" << true
            << expected(1, "Change the USB ID" + LOG_A, 1, "AT+USBID=1A2B,C3D4", "-");
        QTest::newRow("usb: declined") << RigStep() << usb("a", "1a2b", "c3d4") << "a" << false
                                       << expected(1, "", 0, "", "-");
        // Both identifiers are invalid, yet nothing is refused: unlike the board name, this action
        // needs the row before it checks the fields.
        QTest::newRow("usb: no row") << RigStep() << usb("z", "zz", "zz") << "z" << true << nothing;

        // Factory reset: question, then the membership and the role choice go, then hand-over.
        QTest::newRow("reset: declined keeps everything") << listener << reset << "a" << false
                                                          << expected(1, "", 0, "", "-", "listener* join=\"Hall\"");
        QTest::newRow("reset") << listener << reset << "a" << true
                               << expected(1, "Restore factory defaults" + LOG_A, 1, "AT+CONFDEF", "-");
        // The runner turns the reset away because the save is still running, so AT+CONFSAVE is the
        // one command sent. The log line is already written and the role and the join are already
        // forgotten, since both happen before the hand-over.
        QTest::newRow("reset while busy forgets all the same")
            << busy << reset << "a" << true
            << expected(1, "Restore factory defaults" + LOG_A, 1, "AT+CONFSAVE",
                       refused("Restore factory defaults", "Save the configuration is already running on this board"));
        QTest::newRow("reset: no row") << RigStep() << RigStep([](BoardListRig& rig) { rig.controller.factory_reset("z"); })
                                       << "z" << true << nothing;

        // Restart: question, then the membership goes and the role choice stays.
        QTest::newRow("restart") << listener << restart << "a" << true
                                 << expected(1, "Restart the board" + LOG_A, 1, "AT+REBOOT", "-", "listener* join=-");
        QTest::newRow("restart: declined") << listener << restart << "a" << false
                                           << expected(1, "", 0, "", "-", "listener* join=\"Hall\"");

        // Save and input: no question, no check.
        QTest::newRow("save") << listener << RigStep([](BoardListRig& rig) { rig.controller.save("a"); }) << "a"
                              << true
                              << expected(0, "Save the configuration" + LOG_A, 1, "AT+CONFSAVE", "-",
                                         "listener* join=\"Hall\"");
        // The input index goes into the command as it was given, 1 becoming AT+AUDDEVSET=1.
        QTest::newRow("input") << RigStep() << RigStep([](BoardListRig& rig) { rig.controller.set_input_source("a", 1); })
                               << "a" << true << expected(0, "Change the input source" + LOG_A, 1, "AT+AUDDEVSET=1", "-");
        QTest::newRow("input: no row")
            << RigStep() << RigStep([](BoardListRig& rig) { rig.controller.set_input_source("z", 1); }) << "z" << true
            << nothing;
    }
    // The shared runner of the controller tables does the fetching and comparing, so the row
    // layout must match the columns set by controller_columns().
    void checks() { run_controller_row(); }

    // The texts are compared in full, because they tell the user what will be lost and whether a
    // save is needed. The identifiers are typed in lower case and shown as 1A2B:C3D4, the form
    // that would be sent.
    void questions_data()
    {
        QTest::addColumn<RigStep>("action");
        QTest::addColumn<QString>("question");
        QTest::newRow("usb") << RigStep([](BoardListRig& rig) { rig.controller.set_usb_id("a", "1a2b", "c3d4"); })
                             << "Change the USB ID of Desk ZB (a) to 1A2B:C3D4?\n\nThe board stores it at once — no "
                                "Save is needed — and uses it from its next restart. Until then its USB ID stays as it "
                                "is. Factory defaults… puts 1915:530A back.";
        QTest::newRow("reset") << RigStep([](BoardListRig& rig) { rig.controller.factory_reset("a"); })
                               << "Restore Desk ZB (a) to factory defaults?\n\nThe broadcast name and every other "
                                  "setting on it are discarded, along with anything set here and not saved. The board "
                                  "restarts: it disappears from this list and comes back by itself.\n\nThe defaults "
                                  "are kept through a power cycle; no Save is needed.";
        QTest::newRow("restart") << RigStep([](BoardListRig& rig) { rig.controller.reboot("a"); })
                                 << "Restart Desk ZB (a)?\n\nThe board stops what it is doing: a running broadcast "
                                    "ends, and anything listening to it loses the audio. Anything changed here and not "
                                    "saved is lost — the board comes back with its saved settings.\n\nIt disappears "
                                    "from this list and returns by itself; there is no need to unplug it.";
    }
    void questions()
    {
        QFETCH(RigStep, action);
        QFETCH(QString, question);
        BoardListRig rig;
        rig.add("a");
        // The device name has to be read before the action, as the question names the board by it
        // and adds the key in brackets.
        rig.status("a").device_name = value("Desk ZB");
        rig.update();
        // Declining ends the action at the question, so no command is involved in this test.
        rig.answers = {false};
        action(rig);
        QCOMPARE(rig.questions, QStringList{question});
    }

    // The name holds a right-to-left override and a line break. Printed raw, the first could
    // reorder the text after it and the second would split the question, so both must appear as
    // visible escapes.
    void a_device_name_is_shown_safely_in_questions()
    {
        BoardListRig rig;
        rig.add("a");
        rig.status("a").device_name = value(QString::fromUtf8("Desk\u202e\nB"));
        rig.update();
        rig.answers = {false};
        rig.controller.reboot("a");
        // Taking the text up to the first line break also tests the escaping: a raw break in the
        // name would cut the line off before "B (a)?".
        QCOMPARE(rig.questions.value(0).section(u'\n', 0, 0), QStringLiteral("Restart Desk\\u202e\\x0aB (a)?"));
    }

    void save_follow_up_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("after_reconnection");
        // A successful save marks the join as saved, so it survives the new worker and is shown as
        // carried.
        QTest::newRow("saved") << "OK" << "listener* join=\"Hall\" carried";
        // After an ERROR the join remains unsaved and the reconnection drops it; the chosen role
        // stays in both rows.
        QTest::newRow("refused") << "ERROR" << "listener* join=-";
    }
    void save_follow_up()
    {
        QFETCH(QString, answer);
        QFETCH(QString, after_reconnection);
        BoardListRig rig;
        auto record = rig.add("a");
        // The row must have seen its first worker before the new one arrives, otherwise the new
        // worker would not count as a reconnection.
        rig.update();
        rig.devices.roles().record_join("a", "Hall");
        rig.controller.save("a");
        rig.worker("a")->answer({}, answer);
        // The follow-up runs when this update takes in the answer, so it must come before the
        // worker is replaced.
        rig.update();
        QVERIFY(!rig.runner("a")->busy());
        record->worker = std::make_shared<FakeWorker>("/dev/ttya");
        rig.update();
        QCOMPARE(rig.memory("a"), after_reconnection);
    }

    // The runner notes a stored pair only while it differs from the pair the board had before the
    // first write.
    void usb_id_follow_ups()
    {
        BoardListRig rig;
        rig.add("a");
        rig.status("a").usb_ids = UsbIds{0x1915, 0x530A};
        rig.update();
        rig.controller.set_usb_id("a", "1a2b", "c3d4");
        rig.finish("a");
        // 1A2B:C3D4 differs from the starting pair 1915:530A, so it is noted.
        QCOMPARE(rig.runner("a")->usb_id_stored(), (UsbIds{0x1A2B, 0xC3D4}));
        // The status has read the stored pair meanwhile; the pair from before the first write counts.
        rig.status("a").usb_ids = UsbIds{0x1A2B, 0xC3D4};
        // Writing 1915:530A brings the starting pair back, so nothing is left to note. Compared
        // with the latest reading, 1A2B:C3D4, it would wrongly look like another change.
        rig.controller.set_usb_id("a", "1915", "530a");
        rig.finish("a");
        QCOMPARE(rig.runner("a")->usb_id_stored(), std::nullopt);
        // A refused write notes nothing.
        rig.controller.set_usb_id("a", "1111", "2222");
        rig.worker("a")->answer({}, "ERROR");
        rig.update();
        QCOMPARE(rig.runner("a")->usb_id_stored(), std::nullopt);
    }

    // A refused dismissal must leave the memory as it was and count no change; an accepted one
    // forgets both role and join and counts one.
    void dismiss_data()
    {
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("memory");
        QTest::addColumn<int>("changes");
        QTest::newRow("a disconnected board") << true << "" << "source join=-" << 1;
        QTest::newRow("a connected board is refused")
            << false << "only a disconnected board can be dismissed, not connected" << "listener* join=\"Hall\"" << 0;
    }
    void dismiss()
    {
        QFETCH(bool, unplugged);
        QFETCH(QString, refusal);
        QFETCH(QString, memory);
        QFETCH(int, changes);
        BoardListRig rig;
        SupervisorRig& sup = rig.supervision;
        // The board is listed under its serial number, SN1, and not under its port path.
        sup.ports = {exact_port("/dev/ttyACM0", QStringLiteral("SN1"))};
        sup.adopt("/dev/ttyACM0");
        QCOMPARE(sup.keys(), QStringList{"SN1"});
        if (unplugged) {
            // Removing the port is not enough by itself; the supervisor notices it at the next
            // tick and marks the board disconnected.
            sup.ports.clear();
            sup.tick();
            QCOMPARE(to_text(sup.board("SN1")->state), QStringLiteral("disconnected"));
        }
        joined_listener(rig, "SN1");
        const auto answer = rig.controller.dismiss("SN1");
        // No answer means the dismissal went through, which the table writes as an empty refusal.
        QCOMPARE(answer.value_or(QString()), refusal);
        QCOMPARE(rig.memory("SN1"), memory);
        QCOMPARE(rig.changes, changes);
        // The supervisor must drop the board exactly when it was unplugged; a refused dismissal
        // keeps it.
        QCOMPARE(sup.keys().isEmpty(), unplugged);
    }

    void retry_data()
    {
        // A failed operation that gives the broadcast name "Hall A" is on offer for a retry.
        QTest::addColumn<QString>("holder");   // which board reads as holding "Hall A": "", "a", "b"
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("sent");     // the commands "a" has been sent, in order
        QTest::addColumn<QString>("outcome");
        const QString failed = QStringLiteral("⚠ Start the broadcast failed at go (AT+GO): the board rejected the "
                                              "command.");
        QTest::newRow("nobody holds it") << "" << true << "AT+GO AT+GO" << "-";
        // A board that already holds the name does not conflict with itself, so the retry goes
        // out.
        QTest::newRow("the board itself holds it") << "a" << true << "AT+GO AT+GO" << "-";
        // Another board holds the name, so the second AT+GO is not sent. The message keeps the
        // failed step and its ending, "left", beside the new reason.
        QTest::newRow("another board holds it")
            << "b" << true << "AT+GO"
            << "⚠ Start the broadcast failed at go (AT+GO): Desk ZB (b) is already broadcasting that name — give one "
               "of them another — nothing was sent this time — from the attempt that failed: left.";
        QTest::newRow("nothing on offer") << "" << false << "" << "-";
    }
    void retry()
    {
        QFETCH(QString, holder);
        QFETCH(bool, offered);
        QFETCH(QString, sent);
        QFETCH(QString, outcome);
        BoardListRig rig;
        rig.add("a");
        rig.add("b");
        rig.status("a");
        rig.status("b").device_name = value("Desk ZB");
        // The conflict is judged by the name last read from each board, so this field is enough to
        // make the holder.
        if (!holder.isEmpty())
            rig.status(holder).name_last_read = QStringLiteral("Hall A");
        rig.update();
        if (offered) {
            // Of the step's texts, "left" is what the outcome reports after a rejection and
            // "unknown" what it reports after no answer.
            Step go("go", "going", "left", "unknown", [](const OpState&) { return QStringLiteral("AT+GO"); });
            // The first attempt is rejected with ERROR, and this flag puts the step on offer again
            // after that.
            go.retry_offered = true;
            Operation op(QString::fromUtf8(strings::OP_START_BROADCAST), {go});
            // This flag and the NAME value together give the runner its retry_name(), which the
            // controller compares with the names of the other boards.
            op.gives_name = true;
            op.state.set("NAME", QStringLiteral("Hall A"));
            rig.runner("a")->start(record_link(*rig.record("a")), std::make_shared<const Operation>(std::move(op)));
            rig.worker("a")->answer({}, "ERROR");
            rig.update();
            QVERIFY(rig.runner("a")->retry_offered());
            QCOMPARE(rig.runner("a")->retry_name(), QStringLiteral("Hall A"));
        }
        // Clears the log and the change count left by the preparation, while the commands already
        // sent stay recorded; that is why the expected text begins with the first AT+GO.
        rig.quiet();
        rig.controller.retry("a");
        QCOMPARE(rig.sent("a").join(' '), sent);
        // The request counts as one change even when nothing is on offer.
        QCOMPARE(rig.changes, 1);
        QVERIFY(rig.log.isEmpty());
        if (outcome != u"-")
            QCOMPARE(rig.outcome("a"), outcome);
        // The offer stays only when the retry was held back because of b; a retry that started has
        // used it up.
        QCOMPARE(rig.runner("a")->retry_offered(), offered && holder == u"b");
    }

    // An attempt went unanswered; by the time the user asks for the retry the board reports a
    // state. A retry of what the operation's own control refuses in that state sends nothing and
    // says why; the offer stays for the state to change.
    void retry_in_a_state_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("listener");
        QTest::addColumn<StatusSetup>("state");
        QTest::addColumn<QString>("reason");
        // The rows come from a shared table that pairs an operation's title, the role and a status
        // with the reason for refusal, empty when the retry may go ahead.
        for (const RetryState& row : retry_states())
            QTest::newRow(row.row) << row.title << row.listener << row.status << row.reason;
    }
    void retry_in_a_state()
    {
        QFETCH(QString, title);
        QFETCH(bool, listener);
        QFETCH(StatusSetup, state);
        QFETCH(QString, reason);
        BoardListRig rig;
        rig.add("a");
        if (listener)
            rig.devices.roles().set_role("a", LISTENER);
        rig.update();
        // The step carries no retry flag of its own; the offer comes from the timeout that
        // follows.
        Step go("go", "going", "left", "unknown", [](const OpState&) { return QStringLiteral("AT+GO"); });
        rig.runner("a")->start(record_link(*rig.record("a")),
                               std::make_shared<const Operation>(Operation(title, {go})));
        rig.worker("a")->fail(at::CommandError::timeout("AT+GO", 2.0));
        rig.update();
        QVERIFY(rig.runner("a")->retry_offered());
        // The status is set after the timeout, so the refusal has to come from the board's state
        // at the time of the retry and not from the one at the first attempt.
        state(rig.status("a"));
        rig.update();
        rig.quiet();

        rig.controller.retry("a");
        QCOMPARE(rig.changes, 1);
        // No reason means the same command goes out a second time and the runner is busy waiting
        // for its answer.
        if (reason.isEmpty()) {
            QCOMPARE(rig.sent("a"), (QStringList{"AT+GO", "AT+GO"}));
            QVERIFY(rig.runner("a")->busy());
            return;
        }
        QCOMPARE(rig.sent("a"), QStringList{"AT+GO"});
        // The message joins the failed step, the new reason and the step's ending for an
        // unanswered command, "unknown".
        QCOMPARE(rig.outcome("a"), "\u26a0 " + title + " failed at go (AT+GO): " + reason
                                       + " \u2014 nothing was sent this time \u2014 from the attempt that failed: unknown.");
        QVERIFY(rig.runner("a")->retry_offered());
    }
};

// Runs the slots under a core application, with no display needed, as the questions are answered
// by the rig and not by real dialogs.
QTEST_GUILESS_MAIN(TestControllerBoardWide)
#include "tst_controller_board_wide.moc"
