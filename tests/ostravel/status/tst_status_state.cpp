// What a status tells of the broadcast's and the listener's state, and of the broadcast name.

#include "ostravel/status/record.h"
#include "ostravel/status/vocabulary.h"
#include "support/metatypes.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

class TestStatusState : public QObject
{
    Q_OBJECT
private slots:
    // Each row is a function that fills a fresh BoardStatus, and the expected text lists all seven
    // derived answers. A row therefore also pins the answers that its setup should leave alone.
    void state_data()
    {
        QTest::addColumn<StatusSetup>("setup");
        QTest::addColumn<QString>("expected");  // key streaming known sink-key synced found listener
        QTest::newRow("fresh") << StatusSetup([](BoardStatus&) {}) << "key=- streaming=no known=no sink=- synced=no found=- listener=yes";
        // A placeholder counts as known, yet it suppresses the leftover number: 2 would otherwise
        // give key=2 and streaming=yes.
        QTest::newRow("placeholder hides the number") << StatusSetup([](BoardStatus& s) {
            s.broadcast = placeholder(NOT_CONFIGURED);
            s.broadcast_number = 2;
        }) << "key=- streaming=no known=yes sink=- synced=no found=- listener=yes";
        // Word and number disagree here. The number 2 decides, so the broadcast counts as
        // streaming although the word says IDLE.
        QTest::newRow("number wins over word") << StatusSetup([](BoardStatus& s) {
            s.broadcast = value("IDLE");
            s.broadcast_number = 2;
        }) << "key=2 streaming=yes known=yes sink=- synced=no found=- listener=yes";
        // With no number the key comes from the word, and STREAMING maps to 2.
        QTest::newRow("word alone") << StatusSetup([](BoardStatus& s) { s.broadcast = value("STREAMING"); })
                                    << "key=2 streaming=yes known=yes sink=- synced=no found=- listener=yes";
        // A word without a number gives no key, but the board did answer, so the state is still
        // known.
        QTest::newRow("unknown word") << StatusSetup([](BoardStatus& s) { s.broadcast = value("PAUSED"); })
                                      << "key=- streaming=no known=yes sink=- synced=no found=- listener=yes";
        // A failed reading of the inputs is enough to make the status known, even though the
        // broadcast itself was never read.
        QTest::newRow("known from an error alone") << StatusSetup([](BoardStatus& s) { s.inputs = failed(Reading{}); })
                                                   << "key=- streaming=no known=yes sink=- synced=no found=- listener=yes";
        // An unrecognised sink answer hides its number just as a placeholder does for the
        // broadcast. The sink rows all keep known=no, so a listener answer alone does not make the
        // status known.
        QTest::newRow("unrecognised listener state") << StatusSetup([](BoardStatus& s) {
            s.sink_state = unrecognised("garbage");
            s.sink_state_number = 2;
        }) << "key=- streaming=no known=no sink=- synced=no found=- listener=yes";
        // The source id is set but must not be reported, because an idle listener has found
        // nothing.
        QTest::newRow("idle listener") << StatusSetup([](BoardStatus& s) {
            s.sink_state = value("IDLE");
            s.sink_state_number = IDLE_NUMBER;
            s.sink_source_id = "1A2B3C";
        }) << "key=- streaming=no known=no sink=0 synced=no found=- listener=yes";
        // Searching is the one state that counts as synced while it withholds the source id.
        QTest::newRow("searching listener found nothing") << StatusSetup([](BoardStatus& s) {
            s.sink_state = value("SEARCHING");
            s.sink_state_number = SEARCHING_NUMBER;
            s.sink_source_id = "1A2B3C";
        }) << "key=- streaming=no known=no sink=5 synced=yes found=- listener=yes";
        // Each lambda captures n by value because it runs later, in state(), when the loop
        // variable is gone. The word "X" is in no table, so these rows also show that the number
        // alone decides.
        for (int n : {STARTING_NUMBER, STREAMING_NUMBER, STOPPED_NUMBER, NOMATCH_NUMBER}) {
            QTest::addRow("listener state %d", n) << StatusSetup([n](BoardStatus& s) {
                s.sink_state = value("X");
                s.sink_state_number = n;
                s.sink_source_id = "1A2B3C";
            }) << QString("key=- streaming=no known=no sink=%1 synced=yes found='1A2B3C' listener=yes").arg(n);
        }
        // An unlisted number is still passed on as the key, but it counts neither as synced nor as
        // having a source.
        QTest::newRow("listener state outside the table") << StatusSetup([](BoardStatus& s) {
            s.sink_state = value("X");
            s.sink_state_number = 6;
            s.sink_source_id = "1A2B3C";
        }) << "key=- streaming=no known=no sink=6 synced=no found=- listener=yes";
        // Nothing has been read here, as in the fresh row, and only the flag turns listener from
        // yes to no.
        QTest::newRow("floored listener settings never pending") << StatusSetup([](BoardStatus& s) {
            s.sink_config_floored = true;
        }) << "key=- streaming=no known=no sink=- synced=no found=- listener=no";
        // A failed side does not keep the listener settings pending once the language is read, and
        // an empty language is a valid reading. The next row is the reverse: the side is read, the
        // language is not, and the settings stay pending.
        QTest::newRow("side failed, language read") << StatusSetup([](BoardStatus& s) {
            s.sink_location = failed(Reading{});
            s.sink_language = value("");
        }) << "key=- streaming=no known=no sink=- synced=no found=- listener=no";
        QTest::newRow("language unread") << StatusSetup([](BoardStatus& s) { s.sink_location = value("1"); })
                                         << "key=- streaming=no known=no sink=- synced=no found=- listener=yes";
    }
    void state()
    {
        QFETCH(StatusSetup, setup);
        QFETCH(QString, expected);
        BoardStatus s;
        setup(s);
        // All seven answers go into one string, so a failure prints the whole picture and not just
        // the first difference.
        const QString got = QString("key=%1 streaming=%2 known=%3 sink=%4 synced=%5 found=%6 listener=%7")
                                .arg(opt(s.broadcast_key()), opt(std::optional<bool>(s.streaming())),
                                     opt(std::optional<bool>(s.known())), opt(s.sink_state_key()),
                                     opt(std::optional<bool>(s.sink_synced())), opt(s.sink_found_source()),
                                     opt(std::optional<bool>(s.listener_pending())));
        QCOMPARE(got, expected);
    }

    // An invalid QVariant stands for "no instance". The first row meets every condition, with 0
    // polled, a placeholder shown and 1 created, and gives 1. Each later row breaks one condition
    // and gives none.
    void unpolled_created_instance_data()
    {
        QTest::addColumn<QVariant>("polled");
        QTest::addColumn<bool>("shows_placeholder");
        QTest::addColumn<QVariant>("created");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("created 1 while 0 shows a placeholder") << QVariant(0) << true << QVariant(1) << QVariant(1);
        QTest::newRow("nothing created") << QVariant(0) << true << QVariant() << QVariant();
        QTest::newRow("nothing polled yet") << QVariant() << true << QVariant(1) << QVariant();
        QTest::newRow("created is polled") << QVariant(1) << true << QVariant(1) << QVariant();
        QTest::newRow("polled shows a real state") << QVariant(0) << false << QVariant(1) << QVariant();
    }
    void unpolled_created_instance()
    {
        QFETCH(QVariant, polled);
        QFETCH(bool, shows_placeholder);
        QFETCH(QVariant, created);
        QFETCH(QVariant, expected);
        const auto num = [](const QVariant& v) {
            return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
        };
        BoardStatus s;
        s.polled_instance = num(polled);
        s.broadcast = shows_placeholder ? placeholder(NOT_CONFIGURED) : value("IDLE");
        // The qualified name is needed, because inside the class the slot of the same name hides
        // the free function.
        QCOMPARE(ostravel::unpolled_created_instance(s, num(created)), num(expected));
    }

    // What is still being read, in the order the Source start builder and validator ask.
    void broadcast_names_data()
    {
        QTest::addColumn<StatusSetup>("setup");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("held");
        QTest::newRow("fresh") << StatusSetup([](BoardStatus&) {}) << false << QStringList();
        // Neither a failure nor an unrecognised answer counts as answered, so the name is still
        // open in both cases.
        QTest::newRow("failure only") << StatusSetup([](BoardStatus& s) { s.name = failed(Reading{}); }) << false << QStringList();
        QTest::newRow("unrecognised") << StatusSetup([](BoardStatus& s) { s.name = unrecognised("x"); }) << false << QStringList();
        // An absent instance settles the question: there is no name to wait for and none to hold.
        QTest::newRow("absent instance") << StatusSetup([](BoardStatus& s) { s.name = placeholder(NOT_CONFIGURED); })
                                         << true << QStringList();
        QTest::newRow("empty name") << StatusSetup([](BoardStatus& s) { s.name.answered("", {"+PBSRCCONF: 0,NAME,\"\""}); })
                                    << true << QStringList();
        QTest::newRow("named") << StatusSetup([](BoardStatus& s) {
            s.name = value("Hall");
            s.name_last_read = "Hall";
        }) << true << QStringList{"Hall"};
        // A later failure does not undo an earlier answer, so "Hall" is still held and the name
        // still counts as answered.
        QTest::newRow("named, later read failed") << StatusSetup([](BoardStatus& s) {
            s.name = failed(value("Hall"));
            s.name_last_read = "Hall";
        }) << true << QStringList{"Hall"};
    }
    void broadcast_names()
    {
        QFETCH(StatusSetup, setup);
        QFETCH(bool, answered);
        QFETCH(QStringList, held);
        BoardStatus s;
        setup(s);
        QCOMPARE(s.broadcast_name_answered(), answered);
        // The caller may add names of its own to the returned set. After "Other" is inserted, a
        // second call must still give only the names the status holds.
        QSet<QString> first = s.names_held();
        QCOMPARE(first, QSet<QString>(held.begin(), held.end()));
        first.insert("Other");
        QCOMPARE(s.names_held(), QSet<QString>(held.begin(), held.end()));
    }
};

QTEST_GUILESS_MAIN(TestStatusState)
#include "tst_status_state.moc"
