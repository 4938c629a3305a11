/*
 * Checks the values that carry a command's outcome from the code that runs it to the code that
 * waits for it. A CommandFuture starts pending, may be marked running, and ends with a Response,
 * with an absent value for silence, or with a CommandError. Its copies share one state, so one
 * thread can complete it while another watches. The remaining tests pin down what those values
 * say: when a response is ok, the wording of each error, and how seconds are written in messages.
 */
#include "ostravel/at/command.h"

#include <QtTest>

#include <thread>

using namespace ostravel::at;

class TestCommand : public QObject
{
    Q_OBJECT
private slots:
    void ok_only_for_exact_OK_data()
    {
        QTest::addColumn<QString>("final");
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << "OK" << true;
        QTest::newRow("ERROR") << "ERROR" << false;
        QTest::newRow("cme") << "+CME ERROR: 5" << false;
        QTest::newRow("bare cme") << "+CME ERROR:" << false;
        QTest::newRow("lower case") << "ok" << false;
        QTest::newRow("trailing blank") << "OK " << false;
    }
    void ok_only_for_exact_OK()
    {
        QFETCH(QString, final);
        QFETCH(bool, ok);
        // The outer parentheses keep the commas inside the braces from being read as separators
        // between the macro's arguments.
        QCOMPARE((Response{{"x"}, final}.ok()), ok);
    }

    void records_compare_every_field()
    {
        QVERIFY((Response{{"a"}, "OK"} == Response{{"a"}, "OK"}));
        QVERIFY((Response{{"a"}, "OK"} != Response{{"a"}, "ERROR"}));
        QVERIFY((Response{{"a"}, "OK"} != Response{{"b"}, "OK"}));
        QVERIFY((Silence{1, 2, 3} == Silence{1, 2, 3}));
        QVERIFY(!(Silence{1, 2, 3} == Silence{1, 2, 4}));
    }

    void error_messages_data()
    {
        // An index into the array in error_messages(), so the rows here and the entries there must
        // keep the same order.
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("reached_wire");
        using K = CommandError::Kind;
        QTest::newRow("timeout") << 0 << int(K::CommandTimeout) << "No response to AT+CGMR in 3.0s." << false;
        QTest::newRow("port failure with text") << 1 << int(K::BoardDisconnected) << "Input/output error" << true;
        // A null text is replaced by a general sentence, so the message is never blank. This row
        // also shows that reached_wire is false unless the caller says otherwise.
        QTest::newRow("port failure without text") << 2 << int(K::BoardDisconnected) << "The serial port failed." << false;
        QTest::newRow("death by port failure") << 3 << int(K::BoardDisconnected) << "The board disconnected." << false;
        QTest::newRow("closed") << 4 << int(K::CommandCancelled) << "The connection was closed." << false;
    }
    void error_messages()
    {
        QFETCH(int, which);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(bool, reached_wire);
        const CommandError errors[] = {
            CommandError::timeout("AT+CGMR", 3.0),     CommandError::disconnected("Input/output error", true),
            CommandError::disconnected(QString()),     CommandError::board_gone(),
            CommandError::cancelled(),
        };
        const CommandError& e = errors[which];
        QCOMPARE(int(e.kind), kind);
        QCOMPARE(e.message, message);
        QCOMPARE(e.reached_wire, reached_wire);
    }

    void seconds_text_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 2.0 << "2.0";
        QTest::newRow("half") << 0.5 << "0.5";
        QTest::newRow("ten") << 10.0 << "10.0";
        QTest::newRow("read slice") << 0.05 << "0.05";
        // The sum is not exactly 0.3, and the text has as many digits as it takes to read back the
        // same double.
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("exponent") << 1e-7 << "1e-07";
        // A clock reading is often large; it stays in decimal, as a plain number of seconds.
        QTest::newRow("large whole clock reading") << 100000.0 << "100000.0";
        QTest::newRow("large clock reading with a fraction") << 200000.5 << "200000.5";
        QTest::newRow("small but not tiny") << 0.0001 << "0.0001";
        // This row and the next fix the upper switch to exponent form: 1e15 is still decimal, 1e16
        // is not. At the low end 0.0001 stays decimal and 1.5e-5 does not.
        QTest::newRow("largest decimal") << 1e15 << "1000000000000000.0";
        QTest::newRow("huge") << 1e16 << "1e+16";
        QTest::newRow("tiny") << 1.5e-5 << "1.5e-05";
        QTest::newRow("negative") << -100000.0 << "-100000.0";
    }
    void seconds_text()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        // The full qualification is needed because the slot of the same name hides the function
        // inside this class.
        QCOMPARE(ostravel::at::seconds_text(seconds), text);
    }

    // The first completion wins; later ones change nothing and report nothing.
    void first_completion_wins_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("fail then resolve") << "fail" << "resolve";
        QTest::newRow("resolve then fail") << "resolve" << "fail";
        QTest::newRow("resolve twice") << "resolve" << "resolve2";
        QTest::newRow("cancel then resolve") << "cancel" << "resolve";
        QTest::newRow("cancel then fail") << "cancel" << "fail";
        // Marking a future running succeeds without completing it, so here the refused cancel must
        // leave it not done, with no value and no error.
        QTest::newRow("running then cancel") << "running" << "cancel";
    }
    void first_completion_wins()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        const auto apply = [](CommandFuture& f, const QString& op) {
            if (op == "fail")
                return f.fail(CommandError::timeout("AT", 1.0));
            if (op == "resolve")
                return f.resolve(Response{{"one"}, "OK"});
            if (op == "resolve2")
                return f.resolve(Response{{"two"}, "ERROR"});
            if (op == "running")
                return f.set_running();
            return f.cancel();
        };
        CommandFuture f;
        QVERIFY(apply(f, first));
        // The state is copied before the second operation, so that a call which returns false but
        // still changes something is caught.
        const bool done_before = f.done();
        const auto value_before = f.value();
        const auto error_before = f.error();
        QVERIFY(!apply(f, second));
        QCOMPARE(f.done(), done_before);
        QCOMPARE(f.value(), value_before);
        QCOMPARE(f.error().has_value(), error_before.has_value());
        if (error_before)
            QCOMPARE(f.error().value().message, error_before->message);
    }

    void states_of_a_future()
    {
        CommandFuture pending;
        QVERIFY(!pending.done() && !pending.failed() && !pending.value() && !pending.error());

        CommandFuture silent;
        // Silence is a successful completion: the future is done and not failed, though it holds
        // no response.
        QVERIFY(silent.resolve(std::nullopt));
        QVERIFY(silent.done() && !silent.failed());
        QVERIFY(!silent.value().has_value());  // absent, not an empty Response
        QVERIFY(!silent.error());

        CommandFuture cancelled;
        QVERIFY(cancelled.cancel());
        // Cancelling again still reports true, unlike a cancel after a result or once the command
        // is running.
        QVERIFY(cancelled.cancel());
        QVERIFY(cancelled.done() && cancelled.cancelled() && cancelled.failed());
        // Code about to run the command learns from this refusal that it was cancelled first.
        QVERIFY(!cancelled.set_running());
        QVERIFY(cancelled.error().value().is(CommandError::Kind::CommandCancelled));

        CommandFuture running;
        QVERIFY(running.set_running());
        QVERIFY(!running.done());
        QVERIFY(!running.cancel());
        // A running command can still end with the cancelled error, but cancelled() stays false:
        // it tells of a cancel() that took effect, not of the kind of error.
        QVERIFY(running.fail(CommandError::cancelled()));
        QVERIFY(!running.cancelled() && running.failed());
    }

    void copies_share_one_state_and_commands_do_not()
    {
        CommandFuture a;
        CommandFuture b;
        // The copy is made before the completion, so seeing it done afterwards proves shared state
        // and not a copied result.
        const CommandFuture a2 = a;
        QVERIFY(a.same_as(a2));
        QVERIFY(!a.same_as(b));
        a.resolve(Response{{}, "OK"});
        QVERIFY(a2.done());
        QVERIFY(!b.done());
    }

    void completion_on_another_thread_is_seen_whole()
    {
        CommandFuture f;
        // The worker completes its own copy of the future, and the lambda is mutable because
        // captured copies are otherwise const.
        std::thread worker([f]() mutable {
            QStringList lines;
            for (int i = 0; i < 100; ++i)
                lines << QString::number(i);
            f.resolve(Response{lines, "OK"});
        });
        QTRY_VERIFY_WITH_TIMEOUT(f.done(), 5000);
        // The value is read before the join, so it is the completion itself, not the end of the
        // thread, that must make all 100 lines visible here.
        QCOMPARE(f.value().value().lines.size(), 100);
        worker.join();
    }
};

QTEST_GUILESS_MAIN(TestCommand)
#include "tst_command.moc"
