// The LE Audio value decoders: meaning first, raw value after, raw alone when unreadable.
#include "ostravel/gui/explorer/decoders.h"

#include <QtTest>

using namespace ostravel::explorer;

// A table of raw values and expected texts drives four decoders: codec, language, location and
// delay. The data function names the decoder in its first column, and the test body runs once per
// row and picks the function from that name. Readable values must come out as a meaning followed
// by the raw text in brackets, so the original stays visible. Unreadable ones must come back
// without an invented meaning, and the rows probe where that border lies.
class TestDecoders : public QObject
{
    Q_OBJECT
private slots:
    void decodes_data()
    {
        QTest::addColumn<QString>("decoder");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");

        QTest::newRow("codec LC3") << "codec" << "06,0000,0000" << "LC3 (06,0000,0000)";
        QTest::newRow("codec lower case keeps its case") << "codec" << "ff,0001,0A0B"
                                                         << "vendor-specific (ff,0001,0A0B)";
        QTest::newRow("codec micro sign") << "codec" << "00,0000,0000" << "\u00b5-law (00,0000,0000)";
        QTest::newRow("codec G.729A") << "codec" << "07,abcd,EF01" << "G.729A (07,abcd,EF01)";
        // Well formed but without a name in the table, so the raw text stands alone.
        QTest::newRow("codec not in the table") << "codec" << "08,0000,0000" << "08,0000,0000";
        // From here the form itself is broken: a codec is exactly two, four and four hexadecimal
        // digits, with no blanks.
        QTest::newRow("codec short first field") << "codec" << "6,0000,0000" << "6,0000,0000";
        QTest::newRow("codec short middle field") << "codec" << "06,000,0000" << "06,000,0000";
        QTest::newRow("codec extra field") << "codec" << "06,0000,0000,1" << "06,0000,0000,1";
        QTest::newRow("codec blank") << "codec" << "06, 0000,0000" << "06, 0000,0000";
        // A regular expression ending in a dollar sign would accept this line feed; the decoder
        // has to refuse it.
        QTest::newRow("codec trailing line feed") << "codec" << "06,0000,0000\n" << "06,0000,0000\n";
        QTest::newRow("codec not hexadecimal") << "codec" << "0G,0000,0000" << "0G,0000,0000";

        QTest::newRow("language English") << "language" << "eng" << "English (eng)";
        QTest::newRow("language French") << "language" << "fra" << "French (fra)";
        QTest::newRow("language empty shows quotes") << "language" << "" << "\"\"";
        QTest::newRow("language blanks stay blanks") << "language" << "   " << "   ";
        QTest::newRow("language unknown") << "language" << "qqq" << "qqq";
        QTest::newRow("language two-letter code is not ISO 639-3") << "language" << "en" << "en";
        // The expected text holds a backslash and the characters x01, not the control character
        // itself.
        QTest::newRow("language control character escaped") << "language" << "e\x01g" << "e\\x01g";
        QTest::newRow("language bidirectional override escaped") << "language" << "\u202eng" << "\\u202eng";

        QTest::newRow("location 0") << "location" << "0" << "location 0";
        QTest::newRow("location 1") << "location" << "1" << "Front Left (location 1)";
        QTest::newRow("location 3") << "location" << "3" << "Front Left + Front Right (location 3)";
        QTest::newRow("location 8") << "location" << "8" << "Low Frequency Effects 1 (location 8)";
        // 9 is 8 + 1, so both names are joined, lowest bit first.
        QTest::newRow("location 9") << "location" << "9" << "Front Left + Low Frequency Effects 1 (location 9)";
        // 10 is 8 + 2 and both bits have names, yet a value above 9 is not decoded.
        QTest::newRow("location 10, named bits but out of range") << "location" << "10" << "location 10";
        QTest::newRow("location 15") << "location" << "15" << "location 15";
        QTest::newRow("location 17") << "location" << "17" << "location 17";

        QTest::newRow("delay 40 ms") << "delay" << "40000" << "40 ms (40000)";
        QTest::newRow("delay 25.5 ms") << "delay" << "25500" << "25.5 ms (25500)";
        // 10050 / 1000 is 10.05: the last zero is dropped, the inner one kept.
        QTest::newRow("delay 10.05 ms") << "delay" << "10050" << "10.05 ms (10050)";
        QTest::newRow("delay 1.001 ms") << "delay" << "1001" << "1.001 ms (1001)";
        QTest::newRow("delay below a millisecond") << "delay" << "999" << "0.999 ms (999)";
        QTest::newRow("delay whole milliseconds") << "delay" << "2000" << "2 ms (2000)";
        QTest::newRow("delay zero") << "delay" << "0" << "0 ms (0)";
        QTest::newRow("delay no grouping") << "delay" << "12345678" << "12345.678 ms (12345678)";
    }
    void decodes()
    {
        QFETCH(QString, decoder);
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        // The last branch takes every other name, so a misspelt decoder in the table would be run
        // as a delay.
        if (decoder == "codec")
            QCOMPARE(decode_codec(raw), shown);
        else if (decoder == "language")
            QCOMPARE(decode_language(raw), shown);
        else if (decoder == "location")
            QCOMPARE(decode_location(raw.toLongLong()), shown);
        else
            QCOMPARE(decode_delay(raw.toLongLong()), shown);
    }
};

// No application object is created, so the decoders must work without one.
QTEST_APPLESS_MAIN(TestDecoders)
#include "tst_decoders.moc"
