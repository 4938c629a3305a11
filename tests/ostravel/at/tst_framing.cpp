/*
 * Checks how read_response cuts a stream of port reads into lines and when it stops reading. A
 * ScriptedPort plays back fixed chunks and counts the read calls, so a case can check both what
 * landed in ReadResult and how much input was consumed. Qt Test calls the slot ending in _data
 * first and then runs its partner once per row, so column names and types must match the QFETCH
 * lines. The other slots cover a failing port and the number of calls to the stop test.
 */
#include "ostravel/at/framing.h"
#include "ostravel/at/serial_io.h"
#include "support/scripted_port.h"

#include <QtTest>

using namespace ostravel::at;
using ostravel::test::ScriptedPort;

class TestFraming : public QObject
{
    Q_OBJECT
private slots:
    // Each row is a sequence of port reads. The wait ends when the script runs out (standing in
    // for the deadline, which is tested at the same point), so a final line without a line end
    // never completes the answer.
    void read_response_data()
    {
        QTest::addColumn<QByteArrayList>("reads");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QByteArray>("final");  // empty: absent
        QTest::addColumn<QByteArray>("unframed");
        QTest::addColumn<int>("reads_used");

        // The CR alone completes the line, so "OK" is final after one read and the LF is never
        // fetched.
        QTest::newRow("CR then LF in the next read")
            << QByteArrayList{"OK\r", "\n"} << QByteArrayList{"OK"} << QByteArray("OK") << QByteArray() << 1;
        QTest::newRow("CR LF split between lines")
            << QByteArrayList{"+X: 1\r", "\nOK\r\n"} << QByteArrayList{"+X: 1", "OK"} << QByteArray("OK")
            << QByteArray() << 2;
        // What follows the final line goes to unframed as raw bytes, its CR LF still in place; the
        // read "more" stays in the port.
        QTest::newRow("lines after the final line are handed back")
            << QByteArrayList{"AT+X\r\n+X: 1\r\nOK\r\nlate\r\npar", "more"}
            << QByteArrayList{"AT+X", "+X: 1", "OK"} << QByteArray("OK") << QByteArray("late\r\npar") << 1;
        QTest::newRow("every kind of line end")
            << QByteArrayList{"a\rb\nc\r\n\r\n\n\rERROR\n"} << QByteArrayList{"a", "b", "c", "ERROR"}
            << QByteArray("ERROR") << QByteArray() << 1;
        QTest::newRow("byte by byte")
            << QByteArrayList{"O", "K", "\r", "\n"} << QByteArrayList{"OK"} << QByteArray("OK") << QByteArray() << 3;
        // The bytes 0xC3 and 0xA9 come in different reads and must meet again in one line, so
        // nothing may be decoded read by read.
        QTest::newRow("two-byte character split across reads")
            << QByteArrayList{"+N: caf\xc3", "\xa9\r\nOK\r\n"} << QByteArrayList{"+N: caf\xc3\xa9", "OK"}
            << QByteArray("OK") << QByteArray() << 2;
        QTest::newRow("error line ends the answer")
            << QByteArrayList{"+CME ERROR: 22\r\n", "OK\r\n"} << QByteArrayList{"+CME ERROR: 22"}
            << QByteArray("+CME ERROR: 22") << QByteArray() << 1;
        // When the wait ends, the unfinished tail is still added to lines, but final stays absent.
        QTest::newRow("OK without a line end does not count")
            << QByteArrayList{"+X: 1\r\nOK"} << QByteArrayList{"+X: 1", "OK"} << QByteArray() << QByteArray() << 1;
        QTest::newRow("blank and separator lines")
            << QByteArrayList{" \t \r\n", "a\x1f\r\n", "b\xc2\xa0\r\n"}
            << QByteArrayList{"a", "b\xc2\xa0"} << QByteArray() << QByteArray() << 3;
        QTest::newRow("lowercase ok is not final")
            << QByteArrayList{"ok\r\n"} << QByteArrayList{"ok"} << QByteArray() << QByteArray() << 1;
        QTest::newRow("truncated character left in the tail")
            << QByteArrayList{"ab\xe2\x82"} << QByteArrayList{"ab\xe2\x82"} << QByteArray() << QByteArray() << 1;
        // One read is expected even here, because the stop test passed by read_response() holds
        // off until a read was made.
        QTest::newRow("nothing at all") << QByteArrayList{} << QByteArrayList{} << QByteArray() << QByteArray() << 1;
        QByteArray burst;
        for (int i = 0; i < 300; ++i)
            burst += "+EVT: " + QByteArray::number(i) + "\r\n";
        // The lines column stays empty because the test body checks this row by its tag. The read
        // count is a division rounded up: the burst has 10*9 + 90*10 + 200*11 = 3190 bytes, and
        // the 4 stands for "OK\r\n".
        QTest::newRow("burst longer than one read")
            << QByteArrayList{burst + "OK\r\n"} << QByteArrayList{} << QByteArray("OK") << QByteArray()
            << int((burst.size() + 4 + READ_CHUNK - 1) / READ_CHUNK);
    }
    void read_response()
    {
        QFETCH(QByteArrayList, reads);
        QFETCH(QByteArrayList, lines);
        QFETCH(QByteArray, final);
        QFETCH(QByteArray, unframed);
        QFETCH(int, reads_used);
        ScriptedPort port(reads);
        ReadResult result;
        // The qualified name is needed because the slot read_response() hides the function inside
        // this class. The 60 s time-out leaves the end of the wait to the script, not the clock.
        ostravel::at::read_response(port, result, 60.0, [&] { return port.read_calls() > 0 && port.exhausted(); });
        if (QByteArray(QTest::currentDataTag()) == "burst longer than one read") {
            QCOMPARE(result.lines.size(), size_t(301));
            QCOMPARE(result.lines.front(), QByteArray("+EVT: 0"));
            QCOMPARE(result.lines.at(299), QByteArray("+EVT: 299"));
        } else {
            QCOMPARE(QByteArrayList(result.lines.begin(), result.lines.end()), lines);
        }
        QCOMPARE(result.final.has_value(), !final.isEmpty());
        if (result.final)
            QCOMPARE(*result.final, final);
        QCOMPARE(result.unframed, unframed);
        QCOMPARE(port.read_calls(), reads_used);
    }

    void nothing_is_read_without_time_or_when_stopped_data()
    {
        QTest::addColumn<double>("timeout");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("zero time-out") << 0.0 << false;
        QTest::newRow("negative time-out") << -1.0 << false;
        QTest::newRow("stop test true from the start") << 5.0 << true;
    }
    void nothing_is_read_without_time_or_when_stopped()
    {
        QFETCH(double, timeout);
        QFETCH(bool, stopped);
        ScriptedPort port({"OK\r\n"});
        ReadResult result;
        ostravel::at::read_response(port, result, timeout, [&] { return stopped; });
        // An answer lies ready in the script, so a count of 0 shows that the time and the stop
        // test are looked at before the first read.
        QCOMPARE(port.read_calls(), 0);
        QVERIFY(result.lines.empty());
        QVERIFY(!result.final);
    }

    // The result is filled in place, so the complete line survives the exception. The unfinished
    // "+Y: pa" goes to unframed here, whereas a wait that merely ends puts its tail into lines.
    void port_failure_keeps_what_was_read()
    {
        ScriptedPort port({"+X: 1\r\n+Y: pa", ScriptedPort::FAIL});
        ReadResult result;
        QVERIFY_THROWS_EXCEPTION(SerialError, ostravel::at::read_response(port, result, 60.0));
        QCOMPARE(QByteArrayList(result.lines.begin(), result.lines.end()), QByteArrayList{"+X: 1"});
        QVERIFY(!result.final);
        QCOMPARE(result.unframed, QByteArray("+Y: pa"));
    }

    void stop_test_is_not_called_after_the_final_line()
    {
        ScriptedPort port({"OK\r\n"});
        ReadResult result;
        int calls = 0;
        ostravel::at::read_response(port, result, 60.0, [&] { ++calls; return false; });
        // The one call comes before the read; the final line then ends the wait without asking
        // again.
        QCOMPARE(calls, 1);
        QCOMPARE(result.final.value_or(""), QByteArray("OK"));
    }
};

QTEST_GUILESS_MAIN(TestFraming)
#include "tst_framing.moc"
