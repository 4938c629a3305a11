/*
 * Pins the fixed words and numbers of the status vocabulary. One test maps broadcast words to
 * numbers, another compares whole tables with their order, and a third sends numbers through the
 * lookups, including ones no table holds. The last fixes the constants, so a changed text or code
 * shows up here first.
 */
#include "ostravel/status/vocabulary.h"

#include <QtTest>

using namespace ostravel;

namespace {

// The size is a template parameter because the tables differ in length. Words are decoded as
// UTF-8, since some contain the … character.
template <size_t N>
QStringList words(const std::array<NumberWord, N>& table)
{
    QStringList out;
    for (const auto& [number, word] : table)
        out << QString::number(number) + "=" + QString::fromUtf8(word);
    return out;
}

}  // namespace

class TestStatusVocabulary : public QObject
{
    Q_OBJECT
private slots:
    void word_to_number_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("number");  // -1: no entry
        QTest::newRow("STARTING") << "STARTING" << STARTING_NUMBER;
        QTest::newRow("STREAMING") << "STREAMING" << STREAMING_NUMBER;
        QTest::newRow("IDLE") << "IDLE" << IDLE_NUMBER;
        QTest::newRow("STOPPED") << "STOPPED" << STOPPED_NUMBER;
        // NOMATCH and SEARCHING are listener states, so the broadcast table must not know them.
        QTest::newRow("listener-only NOMATCH") << "NOMATCH" << -1;
        QTest::newRow("listener-only SEARCHING") << "SEARCHING" << -1;
        // Matching is exact: neither letter case nor surrounding blanks are adjusted.
        QTest::newRow("lower case") << "idle" << -1;
        QTest::newRow("surrounding blanks") << " IDLE " << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void word_to_number()
    {
        QFETCH(QString, word);
        QFETCH(int, number);
        // A negative number in the table means that the lookup must return nothing.
        QCOMPARE(ostravel::word_to_number(word), number < 0 ? std::nullopt : std::optional<int>(number));
    }

    void tables_in_order()
    {
        // Comparing the full list catches a missing, extra or moved entry as well as a changed
        // word.
        QCOMPARE(words(SINK_STATE_WORDS),
                 QStringList({"0=Not receiving", "1=Joining…", "2=Receiving",
                              "3=Joined, the source is not sending",
                              "4=Joined, nothing plays: no stream fits this sink's side or language, "
                              "or the sink cannot decode the broadcast",
                              "5=Searching for the broadcast"}));
        QCOMPARE(words(SINK_LOCATION_WORDS), QStringList({"0=Any", "1=Left", "2=Right"}));
        QCOMPARE(words(CHANNEL_WORDS), QStringList({"0=auto", "1=L", "2=R", "3=LR"}));
        QStringList order;
        for (const auto& [word, number] : WORD_TO_NUMBER)
            order << QString(word);
        QCOMPARE(order, QStringList({"STARTING", "STREAMING", "IDLE", "STOPPED"}));
    }

    void lookups_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QVariant>("state");
        QTest::addColumn<QVariant>("side");
        QTest::addColumn<QVariant>("channel");
        QTest::newRow("0") << qint64(0) << QVariant("Not receiving") << QVariant("Any") << QVariant("auto");
        // 3 is a valid state and channel but lies past the last side, which is 2, so only that
        // lookup is empty.
        QTest::newRow("3") << qint64(3) << QVariant("Joined, the source is not sending") << QVariant() << QVariant("LR");
        QTest::newRow("6") << qint64(6) << QVariant() << QVariant() << QVariant();
        QTest::newRow("-1") << qint64(-1) << QVariant() << QVariant() << QVariant();
        // 2^32 cut down to 32 bits would be 0 and wrongly give "Not receiving", so the range check
        // must use the full number.
        QTest::newRow("beyond int") << (qint64(1) << 32) << QVariant() << QVariant() << QVariant();
    }
    void lookups()
    {
        QFETCH(qint64, number);
        QFETCH(QVariant, state);
        QFETCH(QVariant, side);
        QFETCH(QVariant, channel);
        const auto v = [](const std::optional<QString>& s) { return s ? QVariant(*s) : QVariant(); };
        QCOMPARE(v(sink_state_word(number)), state);
        QCOMPARE(v(sink_location_word(number)), side);
        QCOMPARE(v(channel_word(number)), channel);
    }

    void constants()
    {
        // This is checked at compile time, so a poll timeout that drifts from the worker's
        // response timeout stops the build.
        static_assert(POLL_TIMEOUT == at::RESPONSE_TIMEOUT);
        QCOMPARE(SOURCE_INSTANCE, 0);
        QCOMPARE(UNANSWERED_SETTLES, 3);
        QCOMPARE(NO_SUCH_INSTANCE, 22);
        QCOMPARE(LANG_NOT_SET, 61);
        QCOMPARE(QString(UNREAD), QString("Reading…"));
        QCOMPARE(QString(SINK_ANY_LANGUAGE), QString("any"));
        QCOMPARE(QString(REREAD_USB_ID), QString("usb-id"));
    }
};

QTEST_GUILESS_MAIN(TestStatusVocabulary)
#include "tst_status_vocabulary.moc"
