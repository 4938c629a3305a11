// The readers the shipped-documents test compares with: a command head missed in the sources or a
// form read wrongly from the document would let an undescribed command through unseen.
#include "support/command_forms.h"

#include <QtTest>

using namespace ostravel::test;

// Checks three steps of reading: string literals out of C++ source, the command head out of a
// literal, and the comparable form out of a command or a table row. Qt Test runs heads() and
// forms() once for each row of the matching _data slot.
class TestCommandForms : public QObject
{
    Q_OBJECT
private slots:
    void literals_outside_comments()
    {
        // Each line holds a trap: an apostrophe in a comment must not open a character literal,
        // the quote in '"' must not open a string, and the raw string ends at its own delimiter
        // qss, not at the quotes inside it.
        const QString source = QStringLiteral(
            "// \"AT+GONE\" in a comment, and the board's apostrophe\n"
            "/* \"AT+ALSO_GONE\" */ char q = '\"'; auto a = \"AT+ONE=\\\"x\\\"\";\n"
            "auto r = QStringLiteral(R\"qss(AT+RAW \"quoted\")qss\"); auto e = u8\"ATE0\\r\";\n");
        // The expected texts are decoded: \" has become a plain quote and \r a real carriage
        // return.
        QCOMPARE(string_literals(source),
                 (QStringList{"AT+ONE=\"x\"", "AT+RAW \"quoted\"", "ATE0\r"}));
    }

    void heads_data()
    {
        QTest::addColumn<QString>("literal");
        QTest::addColumn<QString>("head");
        QTest::newRow("whole command") << "AT+CGMR" << "AT+CGMR";
        QTest::newRow("basic command with line end") << "ATE1\r" << "ATE1";
        QTest::newRow("prefix before fields") << "AT+PBSRCCONF=" << "AT+PBSRCCONF=";
        QTest::newRow("prefix opening a quote") << "AT+BTDEVNAME=\"" << "AT+BTDEVNAME=";
        QTest::newRow("query") << "AT+USBID?" << "AT+USBID?";
        QTest::newRow("range query") << "AT+PBSRCSTATE=?" << "AT+PBSRCSTATE=?";
        // The head stops after the equals sign, so fields written into the literal are cut off.
        QTest::newRow("fields in the literal") << "AT+PBSNKCONF=\"LOC\"" << "AT+PBSNKCONF=";
        QTest::newRow("a text that mentions one") << "AT+CGMR answered" << "";
        QTest::newRow("a word") << "ATTENTION" << "";
        QTest::newRow("another field") << "AT:1" << "";
        QTest::newRow("lower case") << "at+cgmr" << "";
    }
    void heads()
    {
        QFETCH(QString, literal);
        QFETCH(QString, head);
        QCOMPARE(command_head(literal), head);
    }

    void forms_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("form");
        // The comma and the doubled quotes belong to one quoted value, which becomes a single "#".
        // The upper-case tag CODE stays, since it tells one form from another.
        QTest::newRow("tag and quoted value") << "AT+PBSRCCONF=0,\"CODE\",\"a, \"\"b\"\"\"" << "AT+PBSRCCONF=#,\"CODE\",\"#\"";
        QTest::newRow("document placeholders") << "AT+PBSRCCONF=<n>,\"CODE\",\"<passphrase>\""
                                               << "AT+PBSRCCONF=#,\"CODE\",\"#\"";
        QTest::newRow("empty quoted value") << "AT+PBSNKCONF=\"LANG\",\"\"" << "AT+PBSNKCONF=\"LANG\",\"#\"";
        QTest::newRow("mixed-case value is no tag") << "AT+PBSNKSTART=\"Hall\",1" << "AT+PBSNKSTART=\"#\",#";
        QTest::newRow("no fields") << "AT+PBSNKSTATE" << "AT+PBSNKSTATE";
        QTest::newRow("no command") << "OK" << "";
    }
    void forms()
    {
        QFETCH(QString, command);
        QFETCH(QString, form);
        QCOMPARE(command_form(command), form);
    }

    void documented_forms_of_table_rows()
    {
        const QString markdown = QStringLiteral(
            "| Command | Answer |\n|---|---|\n"
            "| `AT+PBSNKSTART=<identifier>[,\"<passphrase>\"]` | `OK` | Joins. |\n"
            "| `ATE0` | `OK` |\n"
            "| 5 | EIO | not a command |\n"
            "Prose naming `AT+PBSRCDEL=<n>` describes nothing.\n");
        // The optional part in brackets yields two forms, one without and one with the passphrase.
        // The row starting with 5 and the command named in prose add nothing.
        QCOMPARE(documented_forms(markdown),
                 (std::set<QString>{"AT+PBSNKSTART=#", "AT+PBSNKSTART=#,\"#\"", "ATE0"}));
    }
};

QTEST_APPLESS_MAIN(TestCommandForms)
#include "tst_command_forms.moc"
