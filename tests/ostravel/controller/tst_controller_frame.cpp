// What every controller action shares: the hand-over with its log line, refusals, building for
// the runner's instance, and the callbacks it needs.
#include "support/board_list_rig.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// A one-step operation sending `command`, refused with "ERROR" and then offered for a retry.
OperationPtr one_step(const QString& command, bool retry_offered = false)
{
    // The command builder ignores the state it is handed and returns the captured text, so the
    // worker receives exactly `command`, "AT+GO" for instance. The capture is by value because the
    // builder lives on inside the shared Operation after this call returns.
    Step step("go", "going", "left", "unknown", [command](const OpState&) { return command; });
    step.retry_offered = retry_offered;
    return std::make_shared<const Operation>(Operation("Go", {step}));
}

}  // namespace

// The tests drive the controller through a rig with a board "a". A request goes in, the worker is
// answered by hand, and rig.update() lets that answer take effect before the log, the sent
// commands and the outcome are compared.
class TestControllerFrame : public QObject
{
    Q_OBJECT
private slots:
    void every_callback_is_required_data()
    {
        QTest::addColumn<int>("missing");
        QTest::newRow("confirm") << 0;
        QTest::newRow("log") << 1;
        QTest::newRow("changed") << 2;
    }
    // Starts from the rig's complete set of callbacks and clears a single one, so the exception
    // can be put down to that one. The constructor itself must throw; waiting until an action
    // needs the callback would be too late.
    void every_callback_is_required()
    {
        QFETCH(int, missing);
        BoardListRig rig;
        ControllerCallbacks callbacks = rig.callbacks();
        if (missing == 0)
            callbacks.confirm = nullptr;
        else if (missing == 1)
            callbacks.log = nullptr;
        else
            callbacks.changed = nullptr;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 FakeController(rig.devices, rig.runners, rig.supervision.supervisor, callbacks));
    }

    // The log line and the single change are the same whether the runner accepts the operation or
    // turns it away. Only the sent commands and the outcome tell the two apart.
    void hand_over_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("outcome");
        // "z" is never added to the rig, so there is no row to log, announce or send for. An
        // outcome of "-" stands for nothing to show, here and for an operation still waiting for
        // its answer.
        QTest::newRow("no row: nothing at all") << "z" << false << "" << 0 << "" << "-";
        QTest::newRow("handed over") << "a" << false << "Go — asked of a on /dev/ttya" << 1 << "AT+GO" << "-";
        QTest::newRow("busy: logged, refused by the runner")
            << "a" << true << "Go — asked of a on /dev/ttya" << 1 << "AT+BUSY"
            << "⚠ Go failed: Go is already running on this board — nothing was sent.";
    }
    void hand_over()
    {
        QFETCH(QString, key);
        QFETCH(bool, busy);
        QFETCH(QString, log);
        QFETCH(int, changes);
        QFETCH(QString, sent);
        QFETCH(QString, outcome);
        BoardListRig rig;
        rig.add("a");
        rig.update();
        // This first operation is left unanswered, which keeps the runner busy when the second one
        // arrives.
        if (busy)
            rig.controller.start_operation("a", one_step("AT+BUSY"));
        // Clears the log and the change count, so that both cover the second request alone. The
        // commands already sent stay recorded, which is why the busy row still expects "AT+BUSY"
        // and no "AT+GO".
        rig.quiet();
        rig.controller.start_operation(key, one_step("AT+GO"));
        QCOMPARE(rig.log.join(" | "), log);
        QCOMPARE(rig.changes, changes);
        QCOMPARE(rig.sent("a").join(" | "), sent);
        QCOMPARE(rig.outcome(key), outcome);
    }

    void follow_up_runs_on_success_only_data()
    {
        QTest::addColumn<QString>("final");
        QTest::addColumn<int>("runs");
        QTest::newRow("success") << "OK" << 1;
        QTest::newRow("failure") << "ERROR" << 0;
    }
    void follow_up_runs_on_success_only()
    {
        QFETCH(QString, final);
        QFETCH(int, runs);
        BoardListRig rig;
        rig.add("a");
        rig.update();
        int ran = 0;
        rig.controller.start_operation("a", one_step("AT+GO"), [&ran] { ++ran; });
        rig.worker("a")->answer({}, final);
        rig.update();
        // The second update has no new answer to take in. A follow-up that ran again on it would
        // make the count 2 instead of 1.
        rig.update();
        QCOMPARE(ran, runs);
    }

    // The offer belongs to the failed Go. Once a later request is refused, the outcome speaks of
    // that request, so an offer left standing would no longer match the message beside it.
    void a_refusal_withdraws_the_retry_offer()
    {
        BoardListRig rig;
        rig.add("a");
        rig.update();
        rig.controller.start_operation("a", one_step("AT+GO", true));
        rig.worker("a")->answer({}, "ERROR");
        rig.update();
        QVERIFY(rig.runner("a")->retry_offered());
        // The double quote inside the name has the request refused before anything is sent, so the
        // offer is withdrawn by the refusal itself and not by a new operation starting.
        rig.controller.set_board_name("a", "Na\"me");
        QVERIFY(!rig.runner("a")->retry_offered());
        QCOMPARE(rig.outcome("a"),
                 QStringLiteral("⚠ Set the board name failed: the name cannot contain a double quote — nothing was sent."));
    }

    void building_for_the_created_instance()
    {
        BoardListRig rig;
        rig.add("a");
        rig.update();
        // The board's poller follows instance 2; an operation of the runner then creates 5.
        rig.runners.learn_instances({{"a", 2}});
        rig.controller.stop("a");
        // The stop has to end first, or the runner would still be busy when the role change is
        // asked for.
        rig.finish("a");
        rig.controller.set_role("a", "source");
        rig.worker("a")->answer({});
        rig.update();
        rig.worker("a")->answer({});
        rig.update();
        // The created number, 5, differs from the learned 2 on purpose: a stop still built for the
        // old instance would show up as AT+PBSRCSTOP=2 at the end of the list.
        rig.worker("a")->answer({"+PBSRCCREATE: 5"});
        rig.update();
        QVERIFY(!rig.runner("a")->busy());
        rig.controller.stop("a");
        const QStringList sent = rig.sent("a");
        // Instance 2 is used up to and including the delete, and 5 from the create's answer on.
        QCOMPARE(sent.first(), QStringLiteral("AT+PBSRCSTOP=2"));
        QCOMPARE(sent.mid(1, 2), (QStringList{"AT+PBSNKSTOP", "AT+PBSRCDEL=2"}));
        QCOMPARE(sent.last(), QStringLiteral("AT+PBSRCSTOP=5"));
    }

    void each_log_line_names_the_port_of_its_request()
    {
        BoardListRig rig;
        auto record = rig.add("a");
        rig.update();
        rig.controller.save("a");
        rig.finish("a");
        // There is no rig.update() between this change and the second save, so the new port in the
        // log shows that it is read when the request is made.
        record->port = QStringLiteral("/dev/ttyACM7");
        rig.controller.save("a");
        QCOMPARE(rig.log, (QStringList{"Save the configuration — asked of a on /dev/ttya",
                                       "Save the configuration — asked of a on /dev/ttyACM7"}));
    }

    void the_hand_over_looks_the_row_up_after_the_question()
    {
        // The question lets the window tick; the board leaves the list meanwhile.
        BoardListRig rig;
        // Kept aside because the row is gone by the time the worker's submissions are checked.
        const auto worker = rig.add("a")->worker;
        rig.update();
        ControllerCallbacks callbacks = rig.callbacks();
        // The answer is yes although the board has just left, so the empty log and the empty
        // submissions come from the missing row and not from a declined question.
        callbacks.confirm = [&rig](const QString&) {
            rig.remove("a");
            rig.update();
            return true;
        };
        FakeController controller(rig.devices, rig.runners, rig.supervision.supervisor, callbacks);
        // Gives the role memory a join to lose; without it the last check would pass whatever the
        // reboot did.
        rig.devices.roles().record_join("a", "Hall");
        controller.reboot("a");
        QVERIFY(rig.log.isEmpty());
        QCOMPARE(rig.changes, 0);
        QVERIFY(worker->submitted.empty());
        // What the request implied for the role memory is done all the same.
        QCOMPARE(rig.devices.roles().joined_to("a"), std::nullopt);
    }
};

// No window is needed, so the test runs on a core application. The class is declared in this .cpp,
// and its generated .moc has to be included here for Q_OBJECT to link.
QTEST_GUILESS_MAIN(TestControllerFrame)
#include "tst_controller_frame.moc"
