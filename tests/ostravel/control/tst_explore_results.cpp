// Reading an explore answer into a broadcast's structure: every line form, the order the lines
// may come in, and everything that makes the answer give no structure at all.
#include "ostravel/control/explore_parser.h"

#include <QtTest>

using namespace ostravel;

namespace {

// The structure as one short text: "delay; codec/lang/name/locs; ..." with "-" for absent, or
// "none" when no structure was read.
QString shape(const std::optional<ExploredStructure>& s)
{
    // Nothing read must differ from a structure without subgroups: the first gives "none", the
    // second just its delay, such as "10".
    if (!s)
        return "none";
    QStringList parts{QString::number(s->presentation_delay)};
    for (const ExploredSubgroup& g : s->subgroups) {
        QStringList locs;
        // A stream without a location still adds an entry, so the position in the text is the
        // stream's number: "- - 4" means stream 2 has location 4.
        for (const auto& l : g.locations)
            locs << (l ? QString::number(*l) : "-");
        // An absent language or name shows as "-", an empty one as nothing between the slashes,
        // which lets one text tell the two apart.
        parts << QStringList{g.codec, g.language.value_or("-"), g.name.value_or("-"), locs.join(u' ')}.join(u'/');
    }
    return parts.join("; ");
}

// Answer lines of these payloads; a payload that is already a whole line stays as it is.
QStringList tagged(const QStringList& payloads)
{
    QStringList out;
    for (const QString& p : payloads)
        out << (p.startsWith(u'+') ? p : "+PBSNKEXPLORE: " + p);
    return out;
}

// A whole, minimal answer for one subgroup with two located streams.
const QStringList ONE_SUBGROUP{"PD,40000", "SUBGROUPS,1", "0,CODEC,06,0000,0000", "0,LANG,eng", "0,STREAMS,2",
                               "0,1,LOC,2", "0,0,LOC,1"};

}  // namespace

// The tables compare short texts from shape() instead of structures, so a failing row prints both
// sides in readable form.
class TestExploreResults : public QObject
{
    Q_OBJECT
private slots:
    void reads_whole_answers_data()
    {
        QTest::addColumn<QStringList>("payloads");
        QTest::addColumn<QString>("structure");
        // The location of stream 1 arrives before that of stream 0, yet the result is "1 2",
        // ordered by stream number.
        QTest::newRow("the example, out of order locations") << ONE_SUBGROUP << "40000; 06,0000,0000/eng/-/1 2";
        // The count comes before the delay here. Zero subgroups is a complete answer, and many
        // rows below rely on that for their two-line form.
        QTest::newRow("no subgroups") << QStringList{"SUBGROUPS,0", "PD,10"} << "10";
        // A location for subgroup 1 arrives before the subgroup count and before its stream count,
        // so whether a number is in range can be decided only after the last line. The quotes keep
        // the comma inside the name.
        QTest::newRow("interleaved subgroups, loc before streams")
            << QStringList{"1,0,LOC,2", "SUBGROUPS,2", "0,STREAMS,1", "1,CODEC,06", "1,NAME,\"Right, side\"",
                           "0,CODEC,06", "PD,5", "1,STREAMS,1", "0,0,LOC,1"}
            << "5; 06/-/-/1; 06/-/Right, side/2";
        // No streams means an empty location list, so the text ends in a slash.
        QTest::newRow("zero streams") << QStringList{"PD,1", "SUBGROUPS,1", "0,CODEC,x", "0,STREAMS,0"} << "1; x/-/-/";
        // 31 is the highest stream count taken; "32 streams" in the table of spoilt answers is the
        // other side of this limit.
        QTest::newRow("31 streams accepted")
            << QStringList{"PD,1", "SUBGROUPS,1", "0,CODEC,x", "0,STREAMS,31"}
            << "1; x/-/-/" + QStringList(31, "-").join(u' ');
        QTest::newRow("stream without a location keeps its place")
            << QStringList{"PD,1", "SUBGROUPS,1", "0,CODEC,x", "0,STREAMS,3", "0,2,LOC,4"} << "1; x/-/-/- - 4";
        // 0x9C40 is 40000. The prefix may be 0x or 0X, the number may be quoted, and subgroup
        // numbers may be hexadecimal too. 0xFFFFFFFF is 4294967295, so a location must not be
        // squeezed into a signed 32-bit integer.
        QTest::newRow("hexadecimal numbers")
            << QStringList{"PD,0x9C40", "SUBGROUPS,0X1", "0x0,CODEC,x", "0,STREAMS,\"0x1\"", "0,0,LOC,0xFFFFFFFF"}
            << "40000; x/-/-/4294967295";
        // The codec may spread over several fields: the blanks around each are dropped and the
        // parts joined, so " 06,  0000, 0000" becomes "06,0000,0000".
        QTest::newRow("codec parts joined by bare commas")
            << QStringList{"PD,1", "SUBGROUPS,1", "0,CODEC, 06,  0000, 0000", "0,STREAMS,0"} << "1; 06,0000,0000/-/-/";
        // Four empty values leave just the three slashes that part them. An empty codec satisfies
        // the rule that a subgroup must have one.
        QTest::newRow("empty codec, language and name are values")
            << QStringList{"PD,1", "SUBGROUPS,1", "0,CODEC,", "0,LANG,", "0,NAME,\"\"", "0,STREAMS,0"} << "1; ///";
    }
    void reads_whole_answers()
    {
        QFETCH(QStringList, payloads);
        QFETCH(QString, structure);
        // The closing OK is added here, as in a real answer, and must be passed over; the spoilt
        // answers are read without it.
        QCOMPARE(shape(parse_explore_results(tagged(payloads) << "OK")), structure);
    }

    void keeps_absent_apart_from_empty()
    {
        const auto without = parse_explore_results(tagged({"PD,1", "SUBGROUPS,1", "0,CODEC,x", "0,STREAMS,0"}));
        const auto with = parse_explore_results(tagged({"PD,1", "SUBGROUPS,1", "0,CODEC,x", "0,STREAMS,0", "0,LANG,"}));
        QVERIFY(without && with);
        QCOMPARE(without->subgroups[0].language, std::nullopt);
        // QString() equals any empty text in Qt, so this checks that the language is present and
        // empty, not that it is a null string.
        QCOMPARE(with->subgroups[0].language, std::optional<QString>(QString()));
    }

    // Each row spoils the whole example answer by one change.
    void gives_nothing_for_a_spoilt_answer_data()
    {
        QTest::addColumn<QStringList>("payloads");
        // The extra lines follow an answer that is complete already, so they alone are the reason
        // for its refusal.
        const auto with = [](const QStringList& extra) { return ONE_SUBGROUP + extra; };
        // The text must match a line of ONE_SUBGROUP exactly. Otherwise nothing is removed, the
        // answer stays good and the row fails.
        const auto without = [](const QString& line) {
            QStringList rest = ONE_SUBGROUP;
            rest.removeAll(line);
            return rest;
        };
        QTest::newRow("no lines") << QStringList{};
        QTest::newRow("no delay") << without("PD,40000");
        QTest::newRow("no subgroup count") << without("SUBGROUPS,1");
        QTest::newRow("declared subgroup without codec") << without("0,CODEC,06,0000,0000");
        QTest::newRow("declared subgroup without stream count") << without("0,STREAMS,2");
        // A repeated line spoils the answer even when it agrees with the first, as here, for the
        // language and for the location below.
        QTest::newRow("second delay, same value") << with({"PD,40000"});
        QTest::newRow("second subgroup count") << with({"SUBGROUPS,1"});
        QTest::newRow("second codec") << with({"0,CODEC,06"});
        QTest::newRow("second language") << with({"0,LANG,eng"});
        // The example has no name, so it takes two added lines to make a repeat; one would be a
        // good answer.
        QTest::newRow("second name") << with({"0,NAME,a", "0,NAME,a"});
        QTest::newRow("second stream count") << with({"0,STREAMS,2"});
        QTest::newRow("second location, same value") << with({"0,0,LOC,1"});
        // Adding a bad delay to the full example would also make a second PD line. The short form
        // leaves one fault, since "PD,10" with "SUBGROUPS,0" is accepted above.
        QTest::newRow("negative delay") << QStringList{"PD,-1", "SUBGROUPS,0"};
        QTest::newRow("delay not a number") << QStringList{"PD,soon", "SUBGROUPS,0"};
        QTest::newRow("keyword in lower case") << QStringList{"pd,1", "SUBGROUPS,0"};
        QTest::newRow("subgroup field not a number") << with({"one,NAME,a"});
        QTest::newRow("negative subgroup") << with({"-1,NAME,a"});
        // The good location of stream 1 is taken out first, so the negative value is at fault and
        // not a repeat.
        QTest::newRow("negative location") << without("0,1,LOC,2") + QStringList{"0,1,LOC,-2"};
        // Only the codec is joined again over bare commas; a name with commas has to be quoted, as
        // "Right, side" is above.
        QTest::newRow("unquoted comma in a name") << with({"0,NAME,Left, right, centre"});
        QTest::newRow("unknown form") << with({"0,COLOUR,red"});
        // tagged() leaves this payload as it is because it starts with a plus sign, so the line
        // holds the tag and nothing else.
        QTest::newRow("tag alone without a colon") << QStringList{"PD,1", "SUBGROUPS,0"} + QStringList{"+PBSNKEXPLORE"};
        // One declared subgroup means that 0 is the one number allowed. This row and the next
        // three try number 1 with each subgroup form.
        QTest::newRow("codec beyond the count") << with({"1,CODEC,06"});
        QTest::newRow("stream count beyond the count") << with({"1,STREAMS,0"});
        QTest::newRow("language beyond the count") << with({"1,LANG,eng"});
        QTest::newRow("name beyond the count") << with({"1,NAME,x"});
        QTest::newRow("32 streams") << QStringList{"PD,1", "SUBGROUPS,1", "0,CODEC,x", "0,STREAMS,32"};
        // Two streams are numbered 0 and 1, so 2 is the first number out of range.
        QTest::newRow("location at the stream count") << with({"0,2,LOC,1"});
        QTest::newRow("location of a subgroup without streams") << with({"1,0,LOC,1"});
        QTest::newRow("location in a subgroup of no streams")
            << QStringList{"PD,1", "SUBGROUPS,1", "0,CODEC,x", "0,STREAMS,0", "0,0,LOC,1"};
        // Just subgroup 0 is described. A reader that made room for the declared count before
        // checking it would ask for four billion entries.
        QTest::newRow("huge subgroup count") << QStringList{"PD,1", "SUBGROUPS,4000000000", "0,CODEC,x", "0,STREAMS,0"};
        // The largest unsigned 64-bit number is 18446744073709551615, so this text has no value to
        // convert to and must not wrap round to a small count.
        QTest::newRow("count past 64 bits") << QStringList{"PD,1", "SUBGROUPS,99999999999999999999"};
        // 4000000000 is above the signed 32-bit limit of 2147483647 and would turn negative there,
        // which a check for "too large" alone would let through.
        QTest::newRow("huge stream number") << with({"0,4000000000,LOC,1"});
    }
    void gives_nothing_for_a_spoilt_answer()
    {
        QFETCH(QStringList, payloads);
        QCOMPARE(shape(parse_explore_results(tagged(payloads))), QString("none"));
    }

    void passes_over_lines_of_other_kinds()
    {
        // None of these starts with the tag: the first is the echoed command, the second has
        // another tag, the third a leading blank. Were the third read as an explore line, its junk
        // would spoil the good answer that follows.
        QStringList lines{"AT+PBSNKEXPLORE=0A,\"C0\",1,0", "+PBSNKSCAN: Hall,0A", " +PBSNKEXPLORE: junk"};
        lines += tagged(ONE_SUBGROUP);
        lines << "OK";
        QCOMPARE(shape(parse_explore_results(lines)), QString("40000; 06,0000,0000/eng/-/1 2"));
        QCOMPARE(shape(parse_explore_results({"OK"})), QString("none"));
    }
};

QTEST_GUILESS_MAIN(TestExploreResults)
#include "tst_explore_results.moc"
