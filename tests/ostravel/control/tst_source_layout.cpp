/*
 * Checks the AT commands that lay out a source's subgroups and streams, and the check that refuses
 * a layout the streams cannot carry. The layout tests turn each Step into one line of text, its
 * command for instance 0 followed by what it says it is doing, and compare the whole list, so
 * order and count matter as much as content. The layout check needs no steps: it takes stream
 * counts with audio sources and compares the sentence returned.
 */
#include "ostravel/control/source_layout.h"
#include "ostravel/strings.h"
#include "support/metatypes.h"

#include <QtTest>

using namespace ostravel;

// Both types are used as table columns, and QVariant can hold them only once they are declared
// here at global scope.
Q_DECLARE_METATYPE(ostravel::Steps)
Q_DECLARE_METATYPE(std::vector<ostravel::SubgroupLayout>)

namespace {

// Each step as "<command> | <doing>", built for instance 0.
QStringList sent(const Steps& steps)
{
    // Commands are built from the state when called, so the instance must be in it; it becomes the
    // 0 after each "=".
    const OpState state{{"instance", 0}};
    QStringList out;
    for (const Step& step : steps) {
        out << step.command(state) + " | " + step.doing;
        // A wrong key or left-behind text adds an extra line, so the comparison in layouts() fails
        // and shows the key without a column for it.
        if (step.key != u"Configure streams" || step.left_behind != QString::fromUtf8(strings::LEFT_STREAMS_PART_SET))
            out << "unexpected key or left-behind text: " + step.key;
    }
    return out;
}

const QString COUNT = " | setting the number of streams";
const QString LOCATIONS = " | setting the stream locations";

// Gives each subgroup's language and held audio source in turn. nullopt means the board's value is
// not held, which differs from an empty language.
SplitStreams streams(std::optional<QString> l0, std::optional<qint64> s0, std::optional<QString> l1,
                     std::optional<qint64> s1)
{
    return {SplitEntry{l0, s0}, SplitEntry{l1, s1}};
}

// An untagged split layout, each subgroup on the side given ('L' or 'R').
QStringList untagged_split(char side0, char side1)
{
    // One side fixes three things at once: the word in the text, the audio source and the
    // location. Left gives 1 for both numbers and right gives 2, so ('R', 'L') puts source 2 in
    // subgroup 0 and source 1 in subgroup 1.
    QStringList out{"AT+PBSRCCONF=0,\"SUBGROUPS\",2" + COUNT};
    int subgroup = 0;
    for (const char side : {side0, side1}) {
        const QString g = QString::number(subgroup++);
        const QString word = side == 'L' ? "left" : "right";
        const QString source = side == 'L' ? "1" : "2";
        out << "AT+PBGRPCONF=0," + g + ",\"STREAMS\",1 | configuring the " + word + " stream"
            << "AT+PBGRPCONF=0," + g + ",\"AUD_SRC\"," + source + " | configuring the " + word + " stream"
            << "AT+PBSTRMCONF=0," + g + ",0,\"LOC\"," + source + LOCATIONS;
    }
    return out;
}

}  // namespace

class TestSourceLayout : public QObject
{
    Q_OBJECT
private slots:
    void layouts_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("expected");
        // Named empties of the right type, so that each argument in the rows shows which value is
        // absent.
        const std::optional<QString> none;
        const std::optional<qint64> unheld;
        // Stereo is one subgroup with two streams: source 3 covers both sides, and the streams
        // take locations 1 and 2.
        QTest::newRow("stereo") << _stereo_steps()
            << QStringList{"AT+PBSRCCONF=0,\"SUBGROUPS\",1" + COUNT,
                           "AT+PBGRPCONF=0,0,\"STREAMS\",2 | configuring the stereo stream",
                           "AT+PBGRPCONF=0,0,\"AUD_SRC\",3 | configuring the stereo stream",
                           "AT+PBSTRMCONF=0,0,0,\"LOC\",1" + LOCATIONS,
                           "AT+PBSTRMCONF=0,0,1,\"LOC\",2" + LOCATIONS};
        QTest::newRow("split, nothing held or tagged") << _split_steps(streams(none, unheld, none, unheld))
            << untagged_split('L', 'R');
        // Sides the board already holds are kept, so a swapped pair stays swapped.
        QTest::newRow("split, held sides swapped") << _split_steps(streams(none, AUD_SRC_RIGHT, none, AUD_SRC_LEFT))
            << untagged_split('R', 'L');
        // Stereo and automatic name no single side, so subgroup 0 falls back to left and subgroup
        // 1 to right, as when nothing is held.
        QTest::newRow("split, stereo and auto held fall back")
            << _split_steps(streams(none, AUD_SRC_STEREO, none, AUD_SRC_AUTO))
            << untagged_split('L', 'R');
        // The two sides are not forced apart: a board holding left twice gets left twice.
        QTest::newRow("split, both held left") << _split_steps(streams(none, AUD_SRC_LEFT, none, AUD_SRC_LEFT))
            << untagged_split('L', 'L');
        // Language and name go between the audio source and the location. The second name is given
        // but empty, so it is sent as "", whereas the untagged rows send no NAME at all.
        QTest::newRow("split, languages and names")
            << _split_steps(streams(QString("eng"), unheld, QString("deu"), unheld), {QString("Main"), QString()})
            << QStringList{"AT+PBSRCCONF=0,\"SUBGROUPS\",2" + COUNT,
                           "AT+PBGRPCONF=0,0,\"STREAMS\",1 | configuring the left stream",
                           "AT+PBGRPCONF=0,0,\"AUD_SRC\",1 | configuring the left stream",
                           "AT+PBGRPCONF=0,0,\"LANG\",\"eng\" | tagging the left stream",
                           "AT+PBGRPCONF=0,0,\"NAME\",\"Main\" | naming the left stream",
                           "AT+PBSTRMCONF=0,0,0,\"LOC\",1" + LOCATIONS,
                           "AT+PBGRPCONF=0,1,\"STREAMS\",1 | configuring the right stream",
                           "AT+PBGRPCONF=0,1,\"AUD_SRC\",2 | configuring the right stream",
                           "AT+PBGRPCONF=0,1,\"LANG\",\"deu\" | tagging the right stream",
                           "AT+PBGRPCONF=0,1,\"NAME\",\"\" | naming the right stream",
                           "AT+PBSTRMCONF=0,1,0,\"LOC\",2" + LOCATIONS};
        // With split streams given, the language "fra" and the mono location are dropped, and the
        // steps equal those of a plain split.
        QTest::newRow("carry split ignores the rest")
            << _subgroup_carry_steps(streams(none, AUD_SRC_RIGHT, none, AUD_SRC_LEFT), QString("fra"), NO_NAMES,
                                     MonoCarry{2})
            << sent(_split_steps(streams(none, AUD_SRC_RIGHT, none, AUD_SRC_LEFT)));
        QTest::newRow("carry nothing") << _subgroup_carry_steps(std::nullopt, none) << QStringList{};
        // With one subgroup, the first name is used and the second is not sent.
        QTest::newRow("carry one subgroup's language and name")
            << _subgroup_carry_steps(std::nullopt, QString("eng"), {QString("Main"), QString("ignored")})
            << QStringList{"AT+PBGRPCONF=0,0,\"LANG\",\"eng\" | tagging the stream",
                           "AT+PBGRPCONF=0,0,\"NAME\",\"Main\" | naming the stream"};
        // An empty language is still sent, as "", while nullopt in the next rows leaves the LANG
        // step out. The mono carry sets one stream and the location 2, with no audio source.
        QTest::newRow("carry mono at its location")
            << _subgroup_carry_steps(std::nullopt, QString(), NO_NAMES, MonoCarry{2})
            << QStringList{"AT+PBGRPCONF=0,0,\"STREAMS\",1 | configuring the mono stream",
                           "AT+PBGRPCONF=0,0,\"LANG\",\"\" | tagging the stream",
                           "AT+PBSTRMCONF=0,0,0,\"LOC\",2" + LOCATIONS};
        // Audio locations are 32-bit fields: the highest bit is carried as the board holds it.
        QTest::newRow("carry mono at a location beyond int")
            << _subgroup_carry_steps(std::nullopt, none, NO_NAMES, MonoCarry{qint64(1) << 31})
            << QStringList{"AT+PBGRPCONF=0,0,\"STREAMS\",1 | configuring the mono stream",
                           "AT+PBSTRMCONF=0,0,0,\"LOC\",2147483648" + LOCATIONS};
        // An unread location leaves out the LOC step and no default is sent, but the stream count
        // is still set.
        QTest::newRow("carry mono, location unread")
            << _subgroup_carry_steps(std::nullopt, none, NO_NAMES, MonoCarry{std::nullopt})
            << QStringList{"AT+PBGRPCONF=0,0,\"STREAMS\",1 | configuring the mono stream"};
    }
    void layouts()
    {
        QFETCH(Steps, steps);
        QFETCH(QStringList, expected);
        QCOMPARE(sent(steps), expected);
    }

    void layout_check_data()
    {
        // Each entry is a stream count followed by an audio source, and its index is the subgroup
        // number in the sentences.
        QTest::addColumn<std::vector<SubgroupLayout>>("layout");
        QTest::addColumn<std::optional<QString>>("problem");
        auto sentence = [](const char* text, strings::Fields fields) {
            return std::optional<QString>(strings::fill(QString::fromUtf8(text), fields));
        };
        QTest::newRow("empty") << std::vector<SubgroupLayout>{}
                               << std::optional<QString>(QString::fromUtf8(strings::LAYOUT_NO_SUBGROUP));
        QTest::newRow("left and right") << std::vector<SubgroupLayout>{{1, AUD_SRC_LEFT}, {1, AUD_SRC_RIGHT}}
                                        << std::optional<QString>();
        QTest::newRow("stereo") << std::vector<SubgroupLayout>{{2, AUD_SRC_STEREO}} << std::optional<QString>();
        // 2 + 1 makes 3 streams against a budget of 2. Subgroup 0 also has two streams on one
        // side, so this shows the total is checked first.
        QTest::newRow("total before subgroups")
            << std::vector<SubgroupLayout>{{2, AUD_SRC_LEFT}, {1, AUD_SRC_RIGHT}}
            << sentence(strings::LAYOUT_TOO_MANY, {{"budget", "2"}, {"total", "3"}});
        // The total of 2 is within the budget, so the check goes on to the subgroup, where a
        // single side takes one stream.
        QTest::newRow("two streams on one side")
            << std::vector<SubgroupLayout>{{2, AUD_SRC_LEFT}}
            << sentence(strings::LAYOUT_MONO, {{"subgroup", "0"}, {"streams", "2"}});
        // Subgroup 0 passes and the fault is in the second entry, so the sentence must name
        // subgroup 1.
        QTest::newRow("stereo on one stream, second subgroup")
            << std::vector<SubgroupLayout>{{1, AUD_SRC_LEFT}, {1, AUD_SRC_STEREO}}
            << sentence(strings::LAYOUT_STEREO, {{"subgroup", "1"}, {"streams", "1"}});
        // The same two streams that fail on the left source pass here, because automatic fixes no
        // number of streams.
        QTest::newRow("automatic is not checked") << std::vector<SubgroupLayout>{{2, AUD_SRC_AUTO}}
                                                  << std::optional<QString>();
    }
    void layout_check()
    {
        QFETCH(std::vector<SubgroupLayout>, layout);
        QFETCH(std::optional<QString>, problem);
        QCOMPARE(describe_layout_problem(layout), problem);
    }
};

QTEST_GUILESS_MAIN(TestSourceLayout)
#include "tst_source_layout.moc"
