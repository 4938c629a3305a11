// The text of one traffic line (stamp, board, mark, masked and escaped text; the bare form) and
// the order of traffic entries.

#include "ostravel/gui/window/traffic_line.h"

#include <QtTest>

#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace ostravel::gui;

namespace {

// 2023-11-14 22:13:20 UTC.
constexpr double T = 1700000000.0;

// The marks are written as code point escapes, so the expected lines do not depend on how this
// source file is encoded.
const QString TX = QString::fromUtf8("\u2192");
const QString RX = QString::fromUtf8("\u2190");
const QString DROP = QString::fromUtf8("\u2715");

// The defaults let a row of the order test name just the fields up to the one that decides it;
// what it leaves out is equal on both sides.
TrafficEntry entry(double when, qint64 seq, const QString& key, const QString& direction = "tx",
                   const QString& text = "AT", bool poll = false)
{
    return TrafficEntry{when, seq, key, direction, text, poll};
}

}  // namespace

// Lets a TrafficEntry travel in a QVariant, which the data columns and QFETCH of entry_order need.
// The macro specializes a Qt template, so it must stay outside the unnamed namespace.
Q_DECLARE_METATYPE(TrafficEntry)

class TestTrafficLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The stamps are written in local time, so the zone is pinned before the first row runs;
        // at UTC+1 the same T would read 23:13:20. tzset makes the C library take up the changed
        // variable.
        qputenv("TZ", "UTC");
        tzset();
    }

    void full_line_data()
    {
        QTest::addColumn<double>("when");
        QTest::addColumn<QString>("board");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("sent") << T + 0.25 << "Desk (SN1)" << "tx" << "AT+CGMR"
                              << "22:13:20.250  Desk (SN1)  " + TX + "  AT+CGMR";
        QTest::newRow("received") << T << "SN1" << "rx" << "OK" << "22:13:20.000  SN1  " + RX + "  OK";
        QTest::newRow("discarded") << T << "SN1" << "drop" << "junk" << "22:13:20.000  SN1  " + DROP + "  junk";
        // A direction that is neither "tx" nor "rx" falls back to the discard mark, so a full line
        // is never without one.
        QTest::newRow("unknown direction") << T << "SN1" << "sideways" << "x" << "22:13:20.000  SN1  " + DROP + "  x";
        // Rounded to milliseconds, .9995 would become 1000 and spill into the next second; cutting
        // keeps .999.
        QTest::newRow("just under a second") << T + 0.9995 << "SN1" << "rx" << "OK"
                                             << "22:13:20.999  SN1  " + RX + "  OK";
        QTest::newRow("fraction cut, not rounded") << T + 0.4996 << "SN1" << "rx" << "OK"
                                                   << "22:13:20.499  SN1  " + RX + "  OK";
        // The largest double below T + 1 is about 0.24 microseconds short of it. Rounding on the
        // way, even to whole microseconds, would show 22:13:21.000.
        QTest::newRow("a hair under a second") << std::nextafter(T + 1.0, 0.0) << "SN1" << "rx" << "OK"
                                               << "22:13:20.999  SN1  " + RX + "  OK";
        QTest::newRow("the next second") << T + 1.0 << "SN1" << "rx" << "OK" << "22:13:21.000  SN1  " + RX + "  OK";
        // The stamp carries no date: a day earlier reads as the same time of day.
        QTest::newRow("back a day") << T - 86400.0 + 0.5 << "SN1" << "rx" << "OK" << "22:13:20.500  SN1  " + RX + "  OK";
        QTest::newRow("carriage return") << T << "SN1" << "drop" << "+LATE: 1\r\n"
                                         << "22:13:20.000  SN1  " + DROP + "  +LATE: 1\\x0d\\x0a";
        // The text here is a, one backslash, x0d. Doubling the backslash keeps it distinct from a
        // real carriage return, which shows as a single backslash and x0d.
        QTest::newRow("backslash doubled") << T << "SN1" << "rx" << "a\\x0d" << "22:13:20.000  SN1  " + RX + "  a\\\\x0d";
        QTest::newRow("line separator in the text")
            << T << "SN1" << "rx" << QString::fromUtf8("a\u2028b\u202ec")
            << "22:13:20.000  SN1  " + RX + "  a\\u2028b\\u202ec";
        // The mask gives the length of what it hides, 8 for hunter22, and leaves the quotes and
        // the other parameters as they were.
        QTest::newRow("passphrase sent") << T << "SN1" << "tx" << "AT+PBSRCCONF=0,CODE,\"hunter22\""
                                         << "22:13:20.000  SN1  " + TX + "  AT+PBSRCCONF=0,CODE,\"<redacted:8>\"";
        QTest::newRow("passphrase answered") << T << "SN1" << "rx" << "+PBSRCCONF: 0,\"CODE\",\"hunter22\""
                                             << "22:13:20.000  SN1  " + RX + "  +PBSRCCONF: 0,\"CODE\",\"<redacted:8>\"";
        QTest::newRow("listener start") << T << "SN1" << "tx" << "AT+PBSNKSTART=\"Hall\",1,\"hunter22\""
                                        << "22:13:20.000  SN1  " + TX + "  AT+PBSNKSTART=\"Hall\",1,\"<redacted:8>\"";
        // The board column cannot break or reorder the line; its backslashes stay single.
        QTest::newRow("name with breaks")
            << T << QString::fromUtf8("Desk\u2029\u202e\\") << "tx" << "AT"
            << "22:13:20.000  Desk\\u2029\\u202e\\  " + TX + "  AT";
    }
    void full_line()
    {
        QFETCH(double, when);
        QFETCH(QString, board);
        QFETCH(QString, direction);
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(format_line(when, board, direction, text), line);
    }

    // The bare form leaves out stamp and board but escapes and masks the text just as the full
    // line does.
    void bare_line_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::newRow("sent") << "tx" << "AT+CGMR" << "AT+CGMR";
        QTest::newRow("received") << "rx" << "OK\r" << "OK\\x0d";
        // The mark stays on discarded input, since nothing else in a bare line would tell it from
        // received text.
        QTest::newRow("discarded") << "drop" << "junk\r\n" << DROP + "  junk\\x0d\\x0a";
        // Unlike the full line, the bare one gives an unknown direction no mark.
        QTest::newRow("unknown direction") << "sideways" << "x" << "x";
        QTest::newRow("passphrase") << "tx" << "AT+PBSRCCONF=0,CODE,\"hunter22\""
                                    << "AT+PBSRCCONF=0,CODE,\"<redacted:8>\"";
    }
    void bare_line()
    {
        QFETCH(QString, direction);
        QFETCH(QString, text);
        QFETCH(QString, line);
        // The qualified name is needed: inside this class a plain bare_line would find the test
        // slot, not the function under test.
        QCOMPARE(ostravel::gui::bare_line(direction, text), line);
    }

    void entry_order_data()
    {
        QTest::addColumn<TrafficEntry>("earlier");
        QTest::addColumn<TrafficEntry>("later");
        // The sequence number and the key both point the other way here (9 against 0, "b" against
        // "a"), so the row passes only if time outranks them.
        QTest::newRow("time first") << entry(T, 9, "b") << entry(T + 0.001, 0, "a");
        QTest::newRow("same time: sequence number") << entry(T, 1, "b") << entry(T, 2, "a");
        QTest::newRow("same time and number: board key") << entry(T, 1, "a") << entry(T, 1, "b");
        // By code point: U+FFFD comes before U+1F600, although its UTF-16 unit is the larger.
        QTest::newRow("board key by code point")
            << entry(T, 1, QString::fromUtf8("\uFFFD")) << entry(T, 1, QString::fromUtf8("\U0001F600"));
        // Directions compare as text, so "rx" comes before "tx".
        QTest::newRow("then direction") << entry(T, 1, "a", "rx") << entry(T, 1, "a", "tx");
        QTest::newRow("then text") << entry(T, 1, "a", "rx", "A") << entry(T, 1, "a", "rx", "B");
        QTest::newRow("then poll, false first") << entry(T, 1, "a", "rx", "A", false)
                                                << entry(T, 1, "a", "rx", "A", true);
    }
    void entry_order()
    {
        QFETCH(TrafficEntry, earlier);
        QFETCH(TrafficEntry, later);
        // Each pair is checked both ways, and one entry against itself: the order must be strict
        // and must agree with equality, or sorting and duplicate checks would contradict each
        // other.
        QVERIFY(earlier < later);
        QVERIFY(!(later < earlier));
        QVERIFY(!(earlier == later));
        QVERIFY(!(earlier < earlier));
        QVERIFY(earlier == earlier);
    }
};

// Only strings and values are tested, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestTrafficLine)
#include "tst_traffic_line.moc"
