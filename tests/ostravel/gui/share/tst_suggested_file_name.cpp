/*
 * Checks that suggested_file_name turns free text into a file name: unwanted characters become
 * underscores, spaces and full stops are trimmed from the ends, and "-qr." plus the extension is
 * added. Each row of names_data runs names() once; a name with nothing left after trimming falls
 * back to "broadcast".
 */
#include "ostravel/gui/share/qr_code.h"

#include <QtTest>

using ostravel::gui::suggested_file_name;

class TestSuggestedFileName : public QObject
{
    Q_OBJECT
private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces stay") << "Kitchen TV" << "png" << "Kitchen TV-qr.png";
        QTest::newRow("separators replaced") << "a/b:c" << "svg" << "a_b_c-qr.svg";
        // Replacing the slashes gives ".._.._etc_x"; trimming the leading full stops then leaves
        // "_.._etc_x".
        QTest::newRow("no path survives") << "../../etc/x" << "png" << "_.._etc_x-qr.png";
        QTest::newRow("only full stops") << "...." << "png" << "broadcast-qr.png";
        QTest::newRow("spaces and full stops mixed") << " . . " << "svg" << "broadcast-qr.svg";
        QTest::newRow("empty") << "" << "png" << "broadcast-qr.png";
        QTest::newRow("ends trimmed, inner kept") << "  .Hall. " << "png" << "Hall-qr.png";
        QTest::newRow("precomposed accent kept") << QString::fromUtf8("Caf\xC3\xA9") << "png"
                                                 << QString::fromUtf8("Caf\xC3\xA9-qr.png");
        // The accent is a code point of its own after a plain e, so the e stays and only the
        // accent is replaced.
        QTest::newRow("combining accent replaced") << QString::fromUtf8("Cafe\xCC\x81") << "png"
                                                   << "Cafe_-qr.png";
        // The symbol takes two UTF-16 units in a QString, so replacing unit by unit would give two
        // underscores.
        QTest::newRow("astral symbol is one underscore")
            << QString::fromUtf8("Party \xF0\x9F\x8E\x89") << "png" << "Party _-qr.png";
        QTest::newRow("hyphens at the ends stay") << "-x-" << "png" << "-x--qr.png";
        QTest::newRow("letters and numbers of any script")
            << QString::fromUtf8("\xD0\x97\xD0\xB0\xD0\xBB \xD9\xA3 \xE5\xA3\xB0") << "png"
            << QString::fromUtf8("\xD0\x97\xD0\xB0\xD0\xBB \xD9\xA3 \xE5\xA3\xB0-qr.png");
        // The literal is split before the c, a hex digit that would otherwise be read into the
        // \xBF escape.
        QTest::newRow("underscore kept, other connector replaced")
            << QString::fromUtf8("a_b\xE2\x80\xBF" "c") << "png" << "a_b_c-qr.png";
        QTest::newRow("control characters replaced") << "a\tb\nc" << "png" << "a_b_c-qr.png";
        QTest::newRow("extension as given") << "Hall" << "PnG" << "Hall-qr.PnG";
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, expected);
        QCOMPARE(suggested_file_name(name, extension), expected);
    }
};

QTEST_MAIN(TestSuggestedFileName)
#include "tst_suggested_file_name.moc"
