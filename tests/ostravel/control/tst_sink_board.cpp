// Listener operations run by the real runner through a board worker against a fake board: the
// start in each firmware form as the board receives it, the start's answers, and the scan's
// listening windows.
#include "ostravel/control/scan.h"
#include "ostravel/control/sink_ops.h"
#include "ostravel/strings.h"
#include "sink_board_bench.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;
using namespace ostravel::testing;

namespace {

// The name and the identifier both turn up in the expected commands, the name in the scanned-name
// form and the identifier in the forms that address the broadcast by it.
const Broadcast HALL_A("Hall A", "1A2B3C", true, QString("C0:11:22:33:44:55"), QString("1"), QString("0"));

// A listening window that ends in OK after the given lines. An empty list is therefore a window
// that heard nothing, not a failed one.
Reply heard(const QByteArrayList& lines)
{
    return Reply::ok(lines);
}

QStringList names(const std::vector<Broadcast>& found)
{
    QStringList out;
    for (const Broadcast& b : found)
        out << b.name;
    return out;
}

}  // namespace

// Each slot builds its own bench, so scripted windows and recorded commands do not carry over
// between rows. Within one slot the command list grows across runs, which is why two scans in a
// row show two commands.
class TestSinkBoard : public QObject
{
    Q_OBJECT
private slots:
    void a_start_reaches_the_board_as_written_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("typed");  // "-": the picked broadcast
        QTest::addColumn<QByteArrayList>("commands");
        QTest::addColumn<int>("form");
        // The side and the language go out after the stop and before the start.
        QTest::newRow("current firmware, by identifier")
            << "1.3.0" << "-"
            << QByteArrayList{"AT+PBSNKSTOP", "AT+PBSNKCONF=\"LOC\",1", "AT+PBSNKCONF=\"LANG\",\"eng\"",
                              "AT+PBSNKSTART=1A2B3C,\"secret12\""}
            << int(SinkJoin::Form::ById);
        // The same configuration as in the row above, yet its side and language are not sent. The
        // delete takes their place, and the identifier moves to the end of the start, behind the
        // passphrase.
        QTest::newRow("1.2.1: delete, no side or language, by scanned name")
            << "1.2.1" << "-"
            << QByteArrayList{"AT+PBSNKSTOP", "AT+PBSRCDEL=0", "AT+PBSNKSTART=\"Hall A\",\"secret12\",1A2B3C"}
            << int(SinkJoin::Form::ByName);
        // The 1 after the name is the exact flag set in the test body. This form carries no
        // identifier, since a typed name does not come from the picked broadcast.
        QTest::newRow("typed name")
            << "1.2.2" << "Hall"
            << QByteArrayList{"AT+PBSNKSTOP", "AT+PBSNKCONF=\"LOC\",1", "AT+PBSNKCONF=\"LANG\",\"eng\"",
                              "AT+PBSNKSTART=\"Hall\",1,\"secret12\""}
            << int(SinkJoin::Form::ByTypedName);
    }
    void a_start_reaches_the_board_as_written()
    {
        QFETCH(QString, firmware);
        QFETCH(QString, typed);
        QFETCH(QByteArrayList, commands);
        QFETCH(int, form);
        SinkBoardBench bench;
        QVERIFY2(bench.board.board().is_open(), qPrintable(bench.board.board().error()));
        QVERIFY(bench.rig.connect());
        SinkConfig config(HALL_A);
        config.location = 1;
        config.language = "eng";
        config.code = "secret12";
        config.exact = true;
        // Setting the name is what makes the start go by typed name; left unset, the picked
        // broadcast is used.
        if (typed != "-")
            config.name = typed;
        // The 0 is the source instance, which returns in AT+PBSRCDEL=0. The null pointer stands
        // for having no board status.
        QVERIFY(bench.run(start_sink(config, 0, nullptr, firmware)));
        QCOMPARE(bench.commands(), commands);
        // Checks the raw bytes too, since the command must arrive whole and be ended by a carriage
        // return.
        QVERIFY(bench.board.board().received_bytes().contains(commands.back() + "\r"));
        QCOMPARE(bench.runner().outcome()->display(),
                 QString("Start the sink: done. ") + strings::SINK_SEARCH_STARTED);
        // The board read the start in the form it was meant in, passphrase included.
        const auto joins = bench.sink.joins();
        QCOMPARE(joins.size(), size_t(1));
        QCOMPARE(int(joins[0].form), form);
        QCOMPARE(joins[0].code, std::optional<QString>("secret12"));
        QVERIFY(bench.sink.listening());
        // Source instance 0 is gone only where the delete was sent; the two newer sequences leave
        // it in place.
        QCOMPARE(bench.board.model().state().instances.count(0), size_t(firmware == "1.2.1" ? 0 : 1));
    }

    void the_board_answers_the_start_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("listening");
        // 19 is an error code by form but means that the search has begun, so it counts as done
        // just as OK does.
        QTest::newRow("searching") << QByteArray("19") << true << true;
        QTest::newRow("found at once") << QByteArray("OK") << true << true;
        QTest::newRow("keeps its source") << QByteArray("120") << false << false;
        QTest::newRow("refused in its state") << QByteArray("13") << false << false;
    }
    void the_board_answers_the_start()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, ok);
        QFETCH(bool, listening);
        SinkBoardBench bench;
        QVERIFY(bench.rig.connect());
        // The answer has to be set before the run, because the start is sent and answered inside
        // it.
        bench.sink.set_start_answer(answer);
        QVERIFY(bench.run(start_sink(SinkConfig(HALL_A), 0, nullptr, QString("1.3.0"))));
        QCOMPARE(bench.runner().outcome()->ok, ok);
        // Retry is offered exactly when the start failed.
        QCOMPARE(bench.runner().outcome()->retry_offered, !ok);
        QCOMPARE(bench.sink.listening(), listening);
        // Stopping a listening board ends its listening; a stopped one answers 120, also done.
        QVERIFY(bench.run(stop_sink()));
        QVERIFY(bench.runner().outcome()->ok);
        QVERIFY(!bench.sink.listening());
    }

    void a_silent_first_window_gets_exactly_one_more_data()
    {
        QTest::addColumn<QByteArrayList>("second");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("second window hears")
            << QByteArrayList{"+PBSNKSCAN: \"Hall A\",1A2B3C,0"} << QStringList{"Hall A"};
        QTest::newRow("second window silent too") << QByteArrayList{} << QStringList{};
    }
    void a_silent_first_window_gets_exactly_one_more()
    {
        QFETCH(QByteArrayList, second);
        QFETCH(QStringList, found);
        SinkBoardBench bench;
        QVERIFY(bench.rig.connect());
        // The window is not empty, but its line is no scan answer. What makes a window silent is
        // that no broadcast was read from it, not that no line came.
        bench.sink.add_scan_window(heard({"+PBSNKSTATE: unrelated"}));
        bench.sink.add_scan_window(heard(second));
        bench.sink.add_scan_window(heard({"+PBSNKSCAN: Third,0C"}));  // must never be asked for
        QVERIFY(bench.run(scan_for_broadcasts()));
        // Hearing nothing in both windows is still a successful scan with an empty result.
        QVERIFY(bench.runner().outcome()->ok);
        QCOMPARE(bench.commands(), (QByteArrayList{"AT+PBSNKSCAN=5", "AT+PBSNKSCAN=5"}));
        QCOMPARE(names(bench.runner().found()), found);
        // The scan counts as made even when the list is empty, and two windows add up to one scan,
        // not two.
        QVERIFY(bench.runner().scanned());
        QCOMPARE(bench.runner().scans(), 1);
    }

    void a_window_that_hears_ends_the_scan()
    {
        SinkBoardBench bench;
        QVERIFY(bench.rig.connect());
        // Three answers but two identifiers: the second 0A line is dropped and its name with it,
        // leaving Hall and Aula.
        bench.sink.add_scan_window(heard({"+PBSNKSCAN: Hall,0A", "+PBSNKSCAN: Hall again,0A", "+PBSNKSCAN: Aula,0B"}));
        QVERIFY(bench.run(scan_for_broadcasts()));
        // One command only, since the first window already gave a broadcast.
        QCOMPARE(bench.commands(), QByteArrayList{"AT+PBSNKSCAN=5"});
        QCOMPARE(names(bench.runner().found()), (QStringList{"Hall", "Aula"}));
        QCOMPARE(bench.runner().scans(), 1);
    }

    void a_failed_scan_keeps_the_old_list()
    {
        SinkBoardBench bench;
        QVERIFY(bench.rig.connect());
        // The first scan fills the list, so the failed one after it has something to lose.
        bench.sink.add_scan_window(heard({"+PBSNKSCAN: Hall,0A"}));
        QVERIFY(bench.run(scan_for_broadcasts()));
        // An error ends the scan at once. It is not treated as silence, which would have led to
        // another window.
        bench.sink.add_scan_window(Reply::cme("16"));
        QVERIFY(bench.run(scan_for_broadcasts()));
        const Outcome& outcome = *bench.runner().outcome();
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.step, std::optional<QString>("Scan"));
        QCOMPARE(outcome.left_behind, std::optional<QString>("nothing on the board was changed"));
        QCOMPARE(names(bench.runner().found()), QStringList{"Hall"});
        // Still 1 after two runs: a failed scan leaves the count as well as the list untouched.
        QCOMPARE(bench.runner().scans(), 1);
        QCOMPARE(bench.commands(), (QByteArrayList{"AT+PBSNKSCAN=5", "AT+PBSNKSCAN=5"}));  // no second window
        // Scanning changes nothing on the board, so nothing is waiting to be saved.
        QVERIFY(!bench.runner().unsaved());
    }
};

// The class name must match the one above, and the moc file included below carries the name of
// this source file.
QTEST_GUILESS_MAIN(TestSinkBoard)
#include "tst_sink_board.moc"
