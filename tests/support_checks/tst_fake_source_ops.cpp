/*
 * Feeds AT command lines to a simulated board and compares what comes back as text. Most tests
 * need no port: they build a FakeBoardModel, attach a FakeSourceOps to it and call model.answer()
 * directly, using the FakeSourceOps to set conditions or read results. The model keeps its state
 * between commands, so the order in which a test sends them matters. The last test takes the
 * longer path, through BoardWorker and a device that goes away and returns.
 */
#include "support/fake_source_ops.h"
#include "support/restarting_board.h"
#include "support/waiting.h"

#include "ostravel/at/worker.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// What the board writes for `reply`, line ends shown as "|", a hang-up as "<hang-up>".
QByteArray written(const std::optional<Reply>& reply)
{
    // No reply at all differs from a reply without actions, which would come out as an empty
    // string.
    if (!reply)
        return "(passed on)";
    QByteArray out;
    // Actions are joined in order, so a comparison also fails when a hang-up comes before the
    // answer's bytes.
    for (const BoardAction& a : reply->actions)
        out += a.kind == BoardAction::Kind::HangUp ? QByteArray("<hang-up>") : a.bytes;
    // Only a full CR LF pair becomes "|"; a lone CR or LF stays in the text and breaks the match.
    return out.replace("\r\n", "|");
}

}  // namespace

// Each test, and each row of answers(), builds its own model, so nothing carries over and any of
// them can run alone.
class TestFakeSourceOps : public QObject
{
    Q_OBJECT
private slots:
    // Each row sends its commands in order to a fresh board holding instance 0 (idle) and
    // compares every answer.
    void answers_data()
    {
        // Column names and types must match the QFETCH lines in answers(), or the test aborts.
        QTest::addColumn<QByteArray>("firmware");
        QTest::addColumn<QByteArrayList>("commands");
        QTest::addColumn<QByteArrayList>("answers");
        const QByteArray v130("1.3.0");
        // Instance 0 is taken, so the new one gets 1; the state query then proves that it exists.
        QTest::newRow("create takes the lowest free number")
            << v130 << QByteArrayList{"AT+PBSRCCREATE", "AT+PBSRCSTATE=1"}
            << QByteArrayList{"+PBSRCCREATE: 1|OK|", "+PBSRCSTATE: 1,0,\"IDLE\"|OK|"};
        QTest::newRow("delete, then nothing to delete")
            << v130 << QByteArrayList{"AT+PBSRCDEL=0", "AT+PBSRCDEL=0", "AT+PBSRCSTATE=0"}
            << QByteArrayList{"OK|", "+CME ERROR: 22|", "+CME ERROR: 22|"};
        // The same command sets with a value and reads without one. The identifier goes in bare
        // but comes back in quotes.
        QTest::newRow("name, preset, code, identifier")
            << v130
            << QByteArrayList{"AT+PBSRCCONF=0,\"NAME\",\"Hall A\"", "AT+PBSRCCONF=0,\"PRESET\",5",
                              "AT+PBSRCCONF=0,\"CODE\",\"secret\"", "AT+PBSRCCONF=0,\"ID\",00A1B2",
                              "AT+PBSRCCONF=0,\"NAME\"", "AT+PBSRCCONF=0,\"PRESET\"", "AT+PBSRCCONF=0,\"CODE\"",
                              "AT+PBSRCCONF=0,\"ID\""}
            << QByteArrayList{"OK|", "OK|", "OK|", "OK|", "+PBSRCCONF: 0,\"NAME\",\"Hall A\"|OK|",
                              "+PBSRCCONF: 0,\"PRESET\",5|OK|", "+PBSRCCONF: 0,\"CODE\",\"secret\"|OK|",
                              "+PBSRCCONF: 0,\"ID\",\"00A1B2\"|OK|"};
        // Numbers count from 0, so subgroup 1 is the second of two. It is given one stream, so
        // stream 0 is accepted and stream 1 gets error 37.
        QTest::newRow("split layout")
            << v130
            << QByteArrayList{"AT+PBSRCCONF=0,\"SUBGROUPS\",2", "AT+PBGRPCONF=0,1,\"STREAMS\",1",
                              "AT+PBGRPCONF=0,1,\"AUD_SRC\",2", "AT+PBSTRMCONF=0,1,0,\"LOC\",2",
                              "AT+PBGRPCONF=0,1,\"LANG\",\"deu\"", "AT+PBGRPCONF=0,1,\"AUD_SRC\"",
                              "AT+PBSTRMCONF=0,1,0,\"LOC\"", "AT+PBSTRMCONF=0,1,1,\"LOC\",1"}
            << QByteArrayList{"OK|", "OK|", "OK|", "OK|", "OK|", "+PBGRPCONF: 0,1,\"AUD_SRC\",2|OK|",
                              "+PBSTRMCONF: 0,1,0,\"LOC\",2|OK|", "+CME ERROR: 37|"};
        // A running instance refuses a new name with 13. Stopping leaves state 3, not the idle 0,
        // and instance 4 was never made, hence 22.
        QTest::newRow("start and stop, twice each")
            << v130
            << QByteArrayList{"AT+PBSRCSTART=0", "AT+PBSRCSTART=0", "AT+PBSRCCONF=0,\"NAME\",\"x\"", "AT+PBSRCSTOP=0",
                              "AT+PBSRCSTOP=0", "AT+PBSRCSTATE=0", "AT+PBSRCSTOP=4"}
            << QByteArrayList{"OK|", "+CME ERROR: 120|", "+CME ERROR: 13|", "OK|", "+CME ERROR: 120|",
                              "+PBSRCSTATE: 0,3,\"STOPPED\"|OK|", "+CME ERROR: 22|"};
        // A missing instance also answers 22, so the accepted NAME at the end shows that instance
        // 0 is there and the tags were refused.
        QTest::newRow("firmware 1.0.9 predates its tags")
            << QByteArray("1.0.9")
            << QByteArrayList{"AT+PBGRPCONF=0,0,\"LANG\",\"eng\"", "AT+PBSRCCONF=0,\"ID\",00A1B2",
                              "AT+PBSRCCONF=0,\"CODE\",\"\"", "AT+PBSRCCONF=0,\"SUBGROUPS\",1",
                              "AT+USBID=1915,530A", "AT+PBSRCCONF=0,\"NAME\",\"Hall A\""}
            << QByteArrayList{"+CME ERROR: 22|", "+CME ERROR: 22|", "+CME ERROR: 22|", "+CME ERROR: 22|",
                              "+CME ERROR: 22|", "OK|"};
        // SUBGROUPS itself is known here: 2 is refused but 1 accepted.
        QTest::newRow("firmware 1.2.1 predates names, 24 kHz and the second stream")
            << QByteArray("1.2.1")
            << QByteArrayList{"AT+PBGRPCONF=0,0,\"NAME\",\"Main\"", "AT+PBSRCCONF=0,\"PRESET\",4",
                              "AT+PBSRCCONF=0,\"SUBGROUPS\",2", "AT+PBSRCCONF=0,\"SUBGROUPS\",1",
                              "AT+PBGRPCONF=0,0,\"LANG\",\"eng\""}
            << QByteArrayList{"+CME ERROR: 22|", "+CME ERROR: 22|", "+CME ERROR: 22|", "OK|", "OK|"};
        // The USB ID query still gives the old pair after a successful set; a new pair shows only
        // after a restart, as restart_comes_back_with_what_was_saved() checks.
        QTest::newRow("board name, input, USB ID")
            << v130
            << QByteArrayList{"AT+BTDEVNAME=\"Desk\"", "AT+BTDEVNAME?", "AT+AUDDEVSET=1", "AT+AUDDEVSET?",
                              "AT+AUDDEVSET=7", "AT+USBID=001F,0ABC", "AT+USBID?"}
            << QByteArrayList{"OK|", "+BTDEVNAME: \"Desk\"|OK|", "OK|", "+AUDDEVSET: 1|OK|", "+CME ERROR: 22|",
                              "OK|", "+USBID: 1915,530A|OK|"};
        QTest::newRow("restart and reset answer, then hang up")
            << v130 << QByteArrayList{"AT+REBOOT", "AT+CONFDEF"} << QByteArrayList{"OK|<hang-up>", "OK|<hang-up>"};
    }
    void answers()
    {
        QFETCH(QByteArray, firmware);
        QFETCH(QByteArrayList, commands);
        QFETCH(QByteArrayList, answers);
        FakeBoardModel model;
        // Declared after the model it is given, so it is destroyed first.
        FakeSourceOps ops(model, FakeSourceOptions{firmware, std::nullopt, {}});
        QByteArrayList got;
        for (const QByteArray& command : commands)
            got << written(model.answer(command));
        QCOMPARE(got, answers);
    }

    void a_set_created_number_is_reported_and_made()
    {
        FakeBoardModel model;
        FakeSourceOps ops(model);
        // The lowest free number would be 1, so getting 2 can only come from this setting.
        ops.set_created_number(2);
        QCOMPARE(written(model.answer("AT+PBSRCCREATE")), QByteArray("+PBSRCCREATE: 2|OK|"));
        QCOMPARE(model.state().instances.count(2), size_t(1));
    }

    void storage_unavailable_refuses_save_and_usb_id()
    {
        FakeBoardModel model;
        FakeSourceOps ops(model);
        ops.set_storage_available(false);
        QCOMPARE(written(model.answer("AT+CONFSAVE")), QByteArray("+CME ERROR: 13|"));
        QCOMPARE(written(model.answer("AT+USBID=1,2")), QByteArray("+CME ERROR: 13|"));
        // A refused USB ID must leave nothing stored.
        QVERIFY(!ops.stored_usb_id());
    }

    void restart_comes_back_with_what_was_saved()
    {
        FakeBoardModel model;
        FakeSourceOps ops(model);
        model.answer("AT+PBSRCCONF=0,\"NAME\",\"Saved\"");
        model.answer("AT+CONFSAVE");
        // Set after the save, so the restart must drop it. The USB ID below also follows the save
        // yet survives, because it is stored without AT+CONFSAVE.
        model.answer("AT+PBSRCCONF=0,\"NAME\",\"Unsaved\"");
        model.answer("AT+USBID=1234,ABCD");
        model.answer("AT+REBOOT");
        QCOMPARE(model.state().instances.at(0).name, QByteArray("Saved"));
        QCOMPARE(model.state().vid, 0x1234);
        QCOMPARE(model.state().pid, 0xABCD);
        model.answer("AT+CONFDEF");
        QCOMPARE(model.state().instances.at(0).name, FakeInstance{}.name);
        QCOMPARE(model.state().vid, 0x1915);
        // AT+REBOOT and AT+CONFDEF count as one restart each.
        QCOMPARE(ops.restarts(), 2);
    }

    void a_restart_returns_under_the_same_serial()
    {
        RestartingBoard restarting;
        // A copy, because board() describes a different device after the restart.
        const FakePortInfo before = restarting.board().port_info();
        auto worker = at::BoardWorker::open(restarting.board().device());
        QVERIFY(wait_until([&] { return worker->state() == at::WorkerState::Connected; }, 3000));
        at::CommandFuture reboot = worker->submit("AT+REBOOT", 5.0);
        QVERIFY(wait_until([&] { return reboot.done(); }, 3000));
        // value() is tested first, so an empty result fails the check instead of being
        // dereferenced.
        QVERIFY(reboot.value() && reboot.value()->ok());
        // The board hangs up once its answer is read, and is back at the next look.
        QVERIFY(wait_until([&] { return restarting.board().device() != before.device; }, 3000));
        // Taken only once the device path has changed, so it refers to the board that came back.
        FakeBoard& back = restarting.board();
        QCOMPARE(restarting.returns(), 1);
        // The path changes over a restart and the serial does not, so only the serial can tell
        // that it is the same board.
        QCOMPARE(back.port_info().serial, before.serial);
        QVERIFY(back.device() != before.device);
        // The first worker was opened on the old path, so the returned board needs a new one.
        auto again = at::BoardWorker::open(back.device());
        at::CommandFuture name = again->submit("AT+BTDEVNAME?", 2.0);
        QVERIFY(wait_until([&] { return name.done(); }, 3000));
        QVERIFY(name.value());
        // The closing OK is not among the lines.
        QCOMPARE(name.value()->lines, QStringList{"+BTDEVNAME: \"ZB310\""});
        again->close(1.0);
        worker->close(1.0);
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestFakeSourceOps)
#include "tst_fake_source_ops.moc"
