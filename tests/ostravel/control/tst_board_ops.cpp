/*
 * Checks the operations that the board_ops builders return, without a runner or a board: nothing
 * is sent. One table renders each operation's steps as text from its start state and compares them
 * with the expected title, flags, notes and rereads. The other tests pick single steps and hand
 * them made-up responses, to see which answers a step accepts, what it says about a refusal and
 * what it stores in the operation's state. Steps are picked by position, so their order in a
 * builder is part of what is tested.
 */
#include "ostravel/control/board_ops.h"
#include "support/metatypes.h"

#include <QtTest>

using namespace ostravel;

// Lets the test table carry an OperationPtr in a QVariant, which addColumn and QFETCH need. The
// macro specializes a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ostravel::OperationPtr)

namespace {

// Turns a UTF-8 sentence constant into the QString that operations and steps hold, so the two can
// be compared.
QString text(const char* sentence)
{
    return QString::fromUtf8(sentence);
}

// Every step as "<key>: <command> (<timeout>)", built against the start state.
QStringList described(const Operation& operation)
{
    // No step's answer is absorbed between the commands, so each one shows the values the
    // operation starts with. The delete step of make_source(0) comes out as "Delete: AT+PBSRCDEL=0
    // (2)".
    QStringList out;
    for (const Step& step : operation.steps)
        out << step.key + ": " + step.command(operation.state) + " (" + QString::number(step.timeout) + ")";
    return out;
}

// saves, changes, self_persists, expects_restart, gives_name as five letters.
QString flags(const Operation& operation)
{
    // The order of this list fixes the meaning of each letter in the table. "nyynn", for example,
    // means that only changes and self_persists are set.
    QString out;
    for (const bool flag : {operation.saves, operation.changes, operation.self_persists, operation.expects_restart,
                            operation.gives_name})
        out += flag ? QLatin1Char('y') : QLatin1Char('n');
    return out;
}

}  // namespace

class TestBoardOps : public QObject
{
    Q_OBJECT
private slots:
    void operations_data()
    {
        // Each row must give its values in the order of these columns, and operations() fetches
        // them by the same names.
        QTest::addColumn<OperationPtr>("operation");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QString>("done_note");
        QTest::addColumn<QString>("note");
        QTest::addColumn<Rereads>("rereads");
        QTest::newRow("stop, defaults") << stop_broadcast() << "Stop the broadcast" << QStringList{"Stop: AT+PBSRCSTOP=0 (2)"}
                                        << "nynnn" << "" << "" << REREADS_NOTHING;
        // The 3 must turn up in the command, while the row above shows that stop_broadcast()
        // without an argument uses 0.
        QTest::newRow("stop on the way to Sink")
            << stop_for_sink_switch(3) << "Switch to Sink"
            << QStringList{"Stop: AT+PBSRCSTOP=3 (2)"} << "nynnn" << "" << "" << REREADS_NOTHING;
        QTest::newRow("restart") << reboot() << "Restart the board" << QStringList{"Restart: AT+REBOOT (5)"} << "nnnyn"
                                 << text(strings::RESTART_DONE) << "" << REREADS_NOTHING;
        QTest::newRow("factory reset") << factory_reset() << "Restore factory defaults"
                                       << QStringList{"Reset: AT+CONFDEF (5)"} << "nyyyn"
                                       << text(strings::FACTORY_RESET_DONE) << "" << REREADS_EVERYTHING;
        QTest::newRow("save") << save_configuration() << "Save the configuration" << QStringList{"Save: AT+CONFSAVE (2)"}
                              << "yynnn" << "" << "" << REREADS_NOTHING;
        QTest::newRow("make source") << make_source(0) << "Make this board a source"
                                     << QStringList{"Leave: AT+PBSNKSTOP (10)", "Delete: AT+PBSRCDEL=0 (2)",
                                                    "Create: AT+PBSRCCREATE (2)"}
                                     << "nynnn" << "" << text(strings::MAKE_SOURCE_NOTE) << REREADS_CONFIGURATION;
        QTest::newRow("input") << set_input_source(2) << "Change the input source"
                               << QStringList{"Set input: AT+AUDDEVSET=2 (2)"} << "nynnn" << "" << "" << REREADS_INPUT;
        // Both numbers are written as four upper-case hexadecimal digits, padded with zeros: 0x1F
        // becomes 001F and 0xABC becomes 0ABC, in the command and in the note alike.
        QTest::newRow("USB ID") << set_usb_id(0x1F, 0xABC) << "Change the USB ID"
                                << QStringList{"Set USB ID: AT+USBID=001F,0ABC (2)"} << "nyynn"
                                << "The board has stored 001F:0ABC and uses it from its next restart; until then its "
                                   "USB ID stays as it is."
                                << "" << REREADS_USB_ID;
        // The blanks around the name must arrive inside the quotes unchanged, as the builder does
        // not trim.
        QTest::newRow("board name, sent untrimmed") << set_board_name(" Desk ") << "Set the board name"
                                                    << QStringList{"Set board name: AT+BTDEVNAME=\" Desk \" (2)"}
                                                    << "nyynn" << "" << "" << REREADS_NAME;
    }
    void operations()
    {
        QFETCH(OperationPtr, operation);
        QFETCH(QString, title);
        QFETCH(QStringList, steps);
        QFETCH(QString, flags);
        QFETCH(QString, done_note);
        QFETCH(QString, note);
        QFETCH(Rereads, rereads);
        QCOMPARE(operation->title, title);
        QCOMPARE(described(*operation), steps);
        // The fetched variable flags hides the function of the same name, so the call needs the
        // leading colons.
        QCOMPARE(::flags(*operation), flags);
        QCOMPARE(operation->done_note, done_note);
        QCOMPARE(operation->note, note);
        QCOMPARE(operation->rereads, rereads);
    }

    void stop_names_the_missing_broadcast()
    {
        const OperationPtr operation = stop_broadcast();
        const Step& stop = operation->steps.front();
        QCOMPARE(stop.doing, text(strings::DOING_STOP));
        QCOMPARE(stop.already_met, std::optional<QString>(text(strings::MET_STOP)));
        // The key 22 is the number in "+CME ERROR: 22". The {code} mark is still unfilled in the
        // stored sentence.
        QCOMPARE(stop.refusals, (std::map<int, QString>{{22, "there is no broadcast on the board to stop {code}"}}));
        QCOMPARE(stop.left_behind_for, (std::map<int, QString>{{22, text(strings::NO_BROADCAST_HELD)}}));
        // The step has a sentence for being already met, yet a plain stop must not count error 120
        // as success.
        QCOMPARE(stop.accepts(at::Response{{}, "+CME ERROR: 120"}), false);
    }

    // A plain Stop fails on the board's word that there is nothing to stop; the stop on the way
    // to the Sink role takes it as done, as only a broadcast left on the air defeats the switch.
    // Which of the two it is comes from its builder: no title is passed in to decide it.
    void a_stop_on_the_way_to_sink_takes_nothing_left_to_stop_data()
    {
        QTest::addColumn<bool>("switching");
        QTest::addColumn<QString>("final");
        QTest::addColumn<bool>("accepted");
        // Both builders get the same six answers. Where the last value is switching itself, the
        // answer is accepted on the way to Sink and refused for a plain stop; that holds for 120
        // and 22 only.
        for (const bool switching : {false, true}) {
            const QByteArray name = switching ? "to Sink: " : "stop: ";
            QTest::newRow(name + "stopped") << switching << "OK" << true;
            QTest::newRow(name + "already stopped") << switching << "+CME ERROR: 120" << switching;
            QTest::newRow(name + "no broadcast") << switching << "+CME ERROR: 22" << switching;
            QTest::newRow(name + "refused in this state") << switching << "+CME ERROR: 13" << false;
            QTest::newRow(name + "busy") << switching << "+CME ERROR: 16" << false;
            QTest::newRow(name + "a bare error") << switching << "ERROR" << false;
        }
    }
    void a_stop_on_the_way_to_sink_takes_nothing_left_to_stop()
    {
        QFETCH(bool, switching);
        QFETCH(QString, final);
        QFETCH(bool, accepted);
        // Both builders get the same instance, so a difference in what is accepted can come only
        // from the choice of builder.
        const OperationPtr operation = switching ? stop_for_sink_switch(3) : stop_broadcast(3);
        QCOMPARE(operation->title, text(switching ? strings::OP_SWITCH_TO_LISTENER : strings::OP_STOP));
        QCOMPARE(operation->steps.front().accepts(at::Response{{}, final}), accepted);
    }

    void save_and_usb_id_name_the_unavailable_storage()
    {
        // Both operations write to the board's storage, so error 13 must give the same sentence
        // for either.
        for (const OperationPtr& operation : {save_configuration(), set_usb_id(1, 2)}) {
            const Step& step = operation->steps.front();
            QCOMPARE(step.refusals, (std::map<int, QString>{{13, text(strings::SAVE_STORAGE_UNAVAILABLE)}}));
        }
        QCOMPARE(set_usb_id(1, 2)->steps.front().doing, QString("storing the USB ID 0001:0002"));
    }

    void make_source_takes_any_answer_to_leaving()
    {
        const OperationPtr operation = make_source(4);
        const Step& leave = operation->steps[0];
        const Step& clear = operation->steps[1];
        const Step& create = operation->steps[2];
        QVERIFY(leave.accepts(at::Response{{}, "ERROR"}));
        QVERIFY(leave.accepts(at::Response{{}, "+CME ERROR: 13"}));
        // Error 22 means that no broadcast is held, which is what clearing is meant to reach, so
        // it passes. Error 13 does not, although the leave step before it takes even that.
        QVERIFY(clear.accepts(at::Response{{}, "+CME ERROR: 22"}));
        QVERIFY(!clear.accepts(at::Response{{}, "+CME ERROR: 13"}));
        QCOMPARE(clear.doing, text(strings::DOING_CLEAR));
        QCOMPARE(create.doing, text(strings::DOING_CREATE_SOURCE));
        // Only the last step offers a retry; the next check makes sure that leaving and clearing
        // do not.
        QVERIFY(create.retry_offered);
        QVERIFY(!leave.retry_offered && !clear.retry_offered);
        QCOMPARE(create.unreadable,
                 std::optional<QString>(strings::fill(text(strings::UNREADABLE_CREATE_SOURCE),
                                                      {{"remedy", text(strings::POWER_CYCLE_CLEARS)}})));
        // The operation is shared and const, so absorb() writes into a copy of its state.
        OpState state = operation->state;
        // An empty result means that absorb() found nothing to complain about. Both state entries
        // then hold the 5 from the board's answer, not the 4 given to the builder.
        QCOMPARE(create.absorb(at::Response{{"+PBSRCCREATE: 5"}, "OK"}, state), std::optional<QString>());
        QCOMPARE(state.get<int>("instance"), 5);
        QCOMPARE(state.get<int>("created"), 5);
    }

    void input_progress_names_the_device_data()
    {
        QTest::addColumn<std::optional<QString>>("device");
        QTest::addColumn<QString>("doing");
        // A missing name and an empty one both fall back to the device number.
        QTest::newRow("no device") << std::optional<QString>() << "switching the input to device 2";
        QTest::newRow("empty device") << std::optional<QString>(QString()) << "switching the input to device 2";
        QTest::newRow("named") << std::optional<QString>("I2S") << "switching the input to I2S";
        // The name comes from the board, so the direction override and the CR must show as visible
        // escapes. Its "{index}" must stay as it is and not be filled in like a placeholder of the
        // sentence.
        QTest::newRow("board text made safe")
            << std::optional<QString>(QStringLiteral("Mic\u202e\r{index}")) << "switching the input to Mic\\u202e\\x0d{index}";
    }
    void input_progress_names_the_device()
    {
        QFETCH(std::optional<QString>, device);
        QFETCH(QString, doing);
        const OperationPtr operation = set_input_source(2, device);
        QCOMPARE(operation->steps.front().doing, doing);
        // The name changes only the progress sentence; the command still selects the device by
        // number.
        QCOMPARE(operation->steps.front().command(operation->state), QString("AT+AUDDEVSET=2"));
    }
};

QTEST_GUILESS_MAIN(TestBoardOps)
#include "tst_board_ops.moc"
