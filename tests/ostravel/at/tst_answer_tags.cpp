// Which answer lines belong to another command than the one just sent, which of several commands
// that gave up each late answer can belong to, and that the command names this is judged by are
// those of the AT command document.

#include "ostravel/at/answer_tags.h"
#include "ostravel/product.h"
#include "support/command_forms.h"

#include <QFile>
#include <QtTest>

#include <set>

using namespace ostravel;
using namespace ostravel::at;

// Each slot here runs once per row that the slot of the same name ending in _data adds, and QFETCH
// reads the columns by name. The values streamed into a row must match the columns in order and
// type, or Qt Test stops the run.
class TestAnswerTags : public QObject
{
    Q_OBJECT
private slots:
    void lines_of_another_command_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<bool>("another");
        const QString explore = QStringLiteral("AT+PBSNKEXPLORE=0B0B0B,\"C0:11:22:33:44:55\",1,0");
        // One foreign line decides for the whole answer: the first line carries the explore's own
        // tag, but PBSNKSCAN in the second is another command's name, so the result is true.
        QTest::newRow("a scan's line in an explore's answer")
            << explore << QByteArrayList{"+PBSNKEXPLORE: PD,40000", "+PBSNKSCAN: \"Hall B\",0B0B0B,0", "OK"} << true;
        QTest::newRow("an explore's own lines") << explore << QByteArrayList{"+PBSNKEXPLORE: PD,40000", "OK"} << false;
        // ATE0 has no name after "AT+", so no tag can be its own and a line tagged with any known
        // name counts as another command's.
        QTest::newRow("a status line in the answer to ATE0")
            << "ATE0" << QByteArrayList{"+BTDEVNAME: \"Third Name\"", "OK"} << true;
        QTest::newRow("ATE0's echo and OK") << "ATE0" << QByteArrayList{"ATE0", "OK"} << false;
        QTest::newRow("the firmware query's own tag") << "AT+CGMR" << QByteArrayList{"+CGMR: \"1.3.0\"", "OK"} << false;
        // "build: 7" has a colon but no leading plus, so "build" is not read as a tag.
        QTest::newRow("the firmware query answered untagged")
            << "AT+CGMR" << QByteArrayList{"1.3.0", "build: 7", "OK"} << false;
        // A tag counts only if it is a known command name. VERSION is not one, so the line is left
        // to the command just sent.
        QTest::newRow("the firmware query answered under an unknown tag")
            << "AT+CGMR" << QByteArrayList{"+VERSION: 1.3.0", "OK"} << false;
        // The command's own name ends where its arguments begin: this row cuts it at "=", and the
        // next two at "=?" and "?".
        QTest::newRow("a setter's own tag") << "AT+BTDEVNAME=\"Desk\"" << QByteArrayList{"+BTDEVNAME: \"Desk\"", "OK"}
                                            << false;
        QTest::newRow("a read's own tag") << "AT+PBSRCSTATE=?" << QByteArrayList{"+PBSRCSTATE: (0-0)", "OK"} << false;
        QTest::newRow("a query's own tag") << "AT+AUDDEVSET?" << QByteArrayList{"+AUDDEVSET: 1", "OK"} << false;
        // The text between the plus and the colon must equal a name exactly. A test by prefix
        // would take PBSNKSCANNED for PBSNKSCAN here, and PBSNK for a longer name in the next row.
        QTest::newRow("a tag a known name only begins") << explore << QByteArrayList{"+PBSNKSCANNED: 1", "OK"} << false;
        QTest::newRow("a tag that begins a known name") << explore << QByteArrayList{"+PBSNK: 1", "OK"} << false;
        QTest::newRow("a known name without a colon") << explore << QByteArrayList{"+PBSNKSCAN", "OK"} << false;
        QTest::newRow("a known name in other letters") << explore << QByteArrayList{"+pbsnkscan: 1", "OK"} << false;
        // A refusal has the shape of a tagged line, but "CME ERROR" is no command's name, so it
        // stays with the command it refuses.
        QTest::newRow("an error line") << explore << QByteArrayList{"+CME ERROR: 116"} << false;
    }
    void lines_of_another_command()
    {
        QFETCH(QString, command);
        QFETCH(QByteArrayList, lines);
        QFETCH(bool, another);
        QCOMPARE(holds_another_commands_line(command, std::vector<QByteArray>(lines.begin(), lines.end())), another);
    }

    // A reading query always answers "OK" with the line that holds what it reads; a setter in
    // the same family carries a value after the key and may answer a bare "OK".
    void which_commands_answer_with_a_line_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("with_line");
        // The command text doubles as the row's name, so a failure shows which command was
        // misjudged.
        const auto row = [](const char* command, bool with_line) { QTest::newRow(command) << command << with_line; };
        row("AT+BTDEVNAME?", true);
        row("AT+USBID?", true);
        row("AT+AUDDEVSET?", true);
        row("AT+PBSRCSTATE=?", true);
        // The form alone does not decide: "=0" reads here, while AT+PBSRCSTART=0 below has the
        // same shape and may answer a bare OK. The command's name has to count too.
        row("AT+PBSRCSTATE=0", true);
        // In this family a key in last place asks for its value. The number of fields before the
        // key differs (one here, two and three in the next rows, none for PBSNKCONF), so the key's
        // place depends on the command.
        row("AT+PBSRCCONF=0,\"CODE\"", true);
        row("AT+PBGRPCONF=0,1,\"LANG\"", true);
        row("AT+PBSTRMCONF=0,0,0,\"LOC\"", true);
        row("AT+PBSNKCONF=\"LANG\"", true);
        // No "?" or "=" marks this as a query, yet its answer holds a line, as does that of
        // AT+CGMR.
        row("AT+PBSNKSTATE", true);
        row("AT+CGMR", true);
        row("AT+BTDEVNAME=\"Desk\"", false);
        // The value has the same text as the key. Only its place after the key makes this a
        // setter, so looking for a quoted key in the last field would misjudge it.
        row("AT+PBSRCCONF=0,\"NAME\",\"NAME\"", false);
        row("AT+PBSRCCONF=0,\"PRESET\",2", false);
        row("AT+PBGRPCONF=0,1,\"LANG\",\"eng\"", false);
        row("AT+PBSNKCONF=\"LOC\",1", false);
        row("AT+PBSRCSTART=0", false);
        row("AT+CONFSAVE", false);
        // A create the board may answer without its number, and lists that may be empty.
        row("AT+PBSRCCREATE", false);
        row("AT+AUDDEVLIST", false);
        row("AT+PBSNKSCAN=5", false);
        row("AT+PBSNKEXPLORE=0C0C0C,\"C0:11:22:33:44:66\",1,0", false);
        row("ATE0", false);
    }
    void which_commands_answer_with_a_line()
    {
        QFETCH(QString, command);
        QFETCH(bool, with_line);
        QCOMPARE(answers_with_a_line(command), with_line);
        // A bare OK, also after the command's own echo, fits only a command that may answer one;
        // a refusal fits any command.
        QCOMPARE(may_answer(command, {"OK"}), !with_line);
        QCOMPARE(may_answer(command, {command.toLatin1(), "OK"}), !with_line);
        QVERIFY(may_answer(command, {"ERROR"}));
        QVERIFY(may_answer(command, {"+CME ERROR: 22"}));
        // An untagged line is enough for a reading query, and it rules out no other command
        // either, since nothing in it names an owner.
        QVERIFY(may_answer(command, {"1,2", "OK"}));
    }

    // Commands written as "text@n" came after n late answers had been heard; answers are their
    // lines joined by "|"; each answer fits the commands listed by index ("0,1"), or none ("").
    void which_commands_a_late_answer_fits_data()
    {
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("fitting");
        const QString name = QStringLiteral("+BTDEVNAME: \"Desk\"|OK");
        QTest::newRow("one command, one answer") << QStringList{"AT+CONFSAVE"} << QStringList{"OK"} << QStringList{"0"};
        // With fewer answers than commands either one may have stayed silent, so the single OK
        // fits both.
        QTest::newRow("two commands, one answer") << QStringList{"AT+REBOOT", "AT+CONFDEF"} << QStringList{"OK"}
                                                  << QStringList{"0,1"};
        // Answers keep the order of their commands and each command gives at most one. With two of
        // each, only the pairing 0 to 0 and 1 to 1 is left.
        QTest::newRow("two commands, two answers")
            << QStringList{"AT+REBOOT", "AT+CONFDEF"} << QStringList{"OK", "+CME ERROR: 5"} << QStringList{"0", "1"};
        QTest::newRow("a tag only the second command's answer carries")
            << QStringList{"AT+CONFSAVE", "AT+BTDEVNAME?"} << QStringList{name} << QStringList{"1"};
        QTest::newRow("a tag both commands' answers carry")
            << QStringList{"AT+BTDEVNAME=\"Desk\"", "AT+BTDEVNAME?"} << QStringList{name} << QStringList{"0,1"};
        // The tag settles the second answer on command 1, and order then settles the first: the OK
        // must come from command 0, because command 2 was written after command 1.
        QTest::newRow("an untagged answer before a tagged one")
            << QStringList{"AT+CONFSAVE", "AT+BTDEVNAME?", "AT+CONFDEF"} << QStringList{"OK", name}
            << QStringList{"0", "1"};
        // Here the tag takes command 0, so the OK after it can come from command 1 or 2 but no
        // longer from an earlier one.
        QTest::newRow("an untagged answer after a tagged one")
            << QStringList{"AT+BTDEVNAME?", "AT+CONFSAVE", "AT+CONFDEF"} << QStringList{name, "OK"}
            << QStringList{"0", "1,2"};
        // "@1" says one answer had already come when AT+CONFDEF was written. The OK is answer 0,
        // so it is too early for that command.
        QTest::newRow("an answer heard before the second command was written")
            << QStringList{"AT+REBOOT", "AT+CONFDEF@1"} << QStringList{"OK"} << QStringList{"0"};
        // Both answers came before AT+CONFDEF was written, which leaves AT+REBOOT alone to account
        // for two. No complete pairing exists, so neither answer is given a command, not even the
        // first.
        QTest::newRow("a second answer heard before the second command was written")
            << QStringList{"AT+REBOOT", "AT+CONFDEF@2"} << QStringList{"OK", "OK"} << QStringList{"", ""};
        QTest::newRow("an answer tagged for none of them")
            << QStringList{"AT+CONFSAVE"} << QStringList{"+PBSNKSCAN: \"Hall B\"|OK"} << QStringList{""};
        // An answer is told a command only as part of a pairing that places all the answers. One
        // command cannot give two, so both lists are empty.
        QTest::newRow("more answers than commands")
            << QStringList{"AT+CONFSAVE"} << QStringList{"OK", "OK"} << QStringList{"", ""};
        // The result still has one entry per answer, an empty one here.
        QTest::newRow("no commands") << QStringList{} << QStringList{"OK"} << QStringList{""};
        // Reads never answer a bare OK: a reset's OK among reads that gave up is the reset's.
        QTest::newRow("a bare OK among reads")
            << QStringList{"AT+CONFDEF", "AT+PBSRCSTATE=?", "AT+BTDEVNAME?", "AT+PBSRCSTATE=0"} << QStringList{"OK"}
            << QStringList{"0"};
        QTest::newRow("a bare OK after a read")
            << QStringList{"AT+PBSRCSTATE=0", "AT+CONFSAVE"} << QStringList{"OK"} << QStringList{"1"};
        // Unlike the bare OK in the row before, a refusal can answer a read, so command 0 stays
        // possible.
        QTest::newRow("a refusal after a read")
            << QStringList{"AT+PBSRCSTATE=0", "AT+CONFSAVE"} << QStringList{"ERROR"} << QStringList{"0,1"};
    }
    void which_commands_a_late_answer_fits()
    {
        QFETCH(QStringList, commands);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, fitting);
        std::vector<LateCandidate> candidates;
        for (const QString& command : commands) {
            // "AT+CONFDEF@1" becomes the command and the count 1; without "@" the count is 0,
            // meaning the command was written before any of the answers came.
            const QStringList parts = command.split(u'@');
            candidates.push_back({parts.first(), parts.size() > 1 ? parts.last().toULongLong() : 0});
        }
        std::vector<std::vector<QByteArray>> heard;
        for (const QString& answer : answers) {
            std::vector<QByteArray> lines;
            for (const QString& line : answer.split(u'|'))
                lines.push_back(line.toLatin1());
            heard.push_back(lines);
        }
        QStringList found;
        // Each answer's indices are joined in the order they are returned, so the comparison also
        // checks that order. An answer that fits nothing becomes an empty string and keeps its
        // place in the list.
        for (const std::vector<size_t>& fits : fitting_commands(candidates, heard)) {
            QStringList indices;
            for (const size_t index : fits)
                indices << QString::number(index);
            found << indices.join(u',');
        }
        QCOMPARE(found, fitting);
    }

    // Every command the document describes as "AT+<name>...", and no other name.
    void the_names_are_those_of_the_document()
    {
        const std::optional<QString> root = product::running_environment().source_root;
        if (!root)
            QSKIP("an installed build has no source tree to read");
        QFile file(*root + "/docs/at-commands.md");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A set, because one command can be documented in several forms that reduce to the same
        // name.
        std::set<QString> documented;
        for (const QString& form : test::documented_forms(QString::fromUtf8(file.readAll()))) {
            const QString head = test::head_of(form);
            // Forms such as ATE0 have no name after "AT+" and are passed over. For the others the
            // prefix and any trailing "=" or "?" go, so a head "AT+PBSRCSTATE=?" gives PBSRCSTATE.
            if (head.startsWith("AT+"))
                documented.insert(head.mid(3).remove(QRegularExpression("[=?]+$")));
        }
        std::set<QString> known;
        for (const char* name : COMMAND_NAMES)
            known.insert(QString::fromLatin1(name));
        // Both sets are sorted, so the order of COMMAND_NAMES does not matter. As string lists, a
        // mismatch is reported with the first names that differ.
        QCOMPARE(QStringList(known.begin(), known.end()), QStringList(documented.begin(), documented.end()));
    }
};

// The tests need no window system, so this main sets up only a core application. The class is
// declared in a .cpp file, so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestAnswerTags)
#include "tst_answer_tags.moc"
