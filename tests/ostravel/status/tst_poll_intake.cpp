// How a finished query is filed: every status query against every way it can end (a value, an
// answer no parser reads, "ERROR", error 22, error 61, a "+CME ERROR:" without a number, a
// time-out, a disconnection, a cancellation, another failure), giving whether the query is
// settled and what its reading shows.
#include "support/poll_rig.h"
#include "support/status_fixtures.h"

#include "ostravel/status/queries.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// One value for each way a query's future can finish. future_for builds that future, end_name
// labels the row and filing_data states the expected outcome, so a new value needs an entry in all
// three.
enum class End { Value, Unreadable, Error, Cme22, Cme61, CmeBare, Timeout, Disconnect, Cancel, Other };

// One query: what it fills, a readable answer and what that shows, and the rules that set it
// apart from the common pattern.
struct QueryCase {
    const char* name;
    QString command;
    QString field;  // empty: the reading is kept nowhere
    QStringList good;
    QString shown;
    // Reaches only the rows made by refused: "ERROR", an error number that is no answer to this
    // query, and the error without a number. A first time-out or another failure leaves even such
    // a query unsettled.
    bool always_settled = false;  // settled whatever the board answers
    bool absent_is_answer = false;  // error 22 is answered "No broadcast configured"
    bool unset_is_answer = false;   // error 61 is answered "not set"
    // Given to the poller before the outcome is filed, because the role changes the result:
    // broadcast_state(0) refused with "ERROR" is settled for a listener and unsettled otherwise.
    bool listener = false;
};

// The trailing flags are positional, in the order always_settled, absent_is_answer,
// unset_is_answer, listener, so a flag inserted between them would shift the later ones without a
// compile error. For example, false, false, true after "eng" sets only unset_is_answer.
std::vector<QueryCase> cases()
{
    // The shown text is not always the raw value: the identifier "1a" becomes "00001A", the USB id
    // "1915,530a" becomes "1915:530A" and sink location 1 becomes "Left", while a stream location
    // of 1 stays "1".
    return {
        {"instance range", INSTANCE_RANGE, "", {"+PBSRCSTATE: (0-3)"}, "", true},
        {"broadcast state", broadcast_state(0), "broadcast", {"+PBSRCSTATE: 0,2,STREAMING"}, "STREAMING", false,
         true},
        {"broadcast state of a sink", broadcast_state(0), "broadcast", {"+PBSRCSTATE: 0,2,STREAMING"}, "STREAMING",
         true, true, false, true},
        {"broadcast name", broadcast_name(0), "name", {"+PBSRCCONF: 0,\"NAME\",\"Hall A\""}, "Hall A", false, true},
        {"subgroups", subgroups_read(0), "subgroups", {"+PBSRCCONF: 0,\"SUBGROUPS\",2"}, "2"},
        {"preset", preset_read(0), "preset", {"+PBSRCCONF: 0,\"PRESET\",2"}, "2"},
        {"code", code_read(0), "code", {"+PBSRCCONF: 0,\"CODE\",\"secret12\""}, "secret12"},
        {"identifier", identifier_read(0), "identifier", {"+PBSRCCONF: 0,\"ID\",\"1a\""}, "00001A"},
        {"input source", INPUT_SOURCE, "source", {"+AUDDEVSET: 1"}, "1"},
        {"device name", DEVICE_NAME, "device_name", {"+BTDEVNAME: \"Desk\""}, "Desk"},
        {"usb id", USB_ID, "usb_id", {"+USBID: 1915,530a"}, "1915:530A", true},
        {"input list", INPUT_LIST, "inputs", {"+AUDDEVLIST: 0,USB"}, "USB"},
        {"sink state", SINK_STATE, "sink_state", {"+PBSNKSTATE: 0,5,SEARCHING"}, "SEARCHING", true},
        {"sink location", SINK_LOCATION, "sink_location", {"+PBSNKCONF: \"LOC\",1"}, "Left"},
        {"sink language", SINK_LANGUAGE, "sink_language", {"+PBSNKCONF: \"LANG\",deu"}, "deu"},
        {"subgroup 1 language", subgroup_lang(0, 1), "sg1.lang", {"+PBGRPCONF: 0,1,\"LANG\",eng"}, "eng", false,
         false, true},
        {"subgroup 0 channel", subgroup_channel(0, 0), "sg0.channel", {"+PBGRPCONF: 0,0,\"AUD_SRC\",1"}, "1"},
        {"subgroup 1 name", subgroup_name(0, 1), "sg1.name", {"+PBGRPCONF: 0,1,\"NAME\",Main"}, "Main", false, false,
         true},
        {"subgroup 0 streams", subgroup_streams(0, 0), "sg0.stream_count", {"+PBGRPCONF: 0,0,\"STREAMS\",1"}, "1"},
        {"stream location", stream_location(0, 0, 0), "sg0.location", {"+PBSTRMCONF: 0,0,0,\"LOC\",1"}, "1"},
    };
}

const char* end_name(End end)
{
    switch (end) {
    case End::Value: return "value";
    case End::Unreadable: return "unreadable";
    case End::Error: return "ERROR";
    case End::Cme22: return "error 22";
    case End::Cme61: return "error 61";
    case End::CmeBare: return "error without a number";
    case End::Timeout: return "time-out";
    case End::Disconnect: return "disconnect";
    case End::Cancel: return "cancel";
    case End::Other: return "other failure";
    }
    return "?";
}

// Two lines, so that the test sees both how the text joins them, "x,y; z", and that raw keeps them
// apart.
const QStringList UNREADABLE{"x,y", "z"};
const QString REJECTED = "The board rejected the command.";
const QString REFUSED_22 = "The board rejected that value. (EINVAL 22)";
const QString REFUSED_61 = "That value has not been set on the board. (ENODATA 61)";

// command matters only for the time-out and good only for a readable value; the other ends ignore
// both.
at::CommandFuture future_for(End end, const QString& command, const QStringList& good)
{
    switch (end) {
    case End::Value: return answered("OK", good);
    case End::Unreadable: return answered("OK", UNREADABLE);
    case End::Error: return answered("ERROR");
    case End::Cme22: return answered("+CME ERROR: 22");
    case End::Cme61: return answered("+CME ERROR: 61");
    case End::CmeBare: return answered("+CME ERROR:");
    case End::Timeout: return failed(at::CommandError::timeout(command, 2.0));
    case End::Disconnect: return failed(at::CommandError::disconnected("", true));
    case End::Cancel: {
        at::CommandFuture future;
        future.cancel();
        return future;
    }
    case End::Other: return failed(at::CommandError::encoding(""));
    }
    return {};
}

}  // namespace

// The data column and QFETCH carry End through Qt's meta-type system. The macro specialises a Qt
// template, so it must stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(End)

class TestPollIntake : public QObject
{
    Q_OBJECT
private slots:
    // Crosses every case with the ten ends, one row each. A row describes the first outcome on a
    // fresh poller, so unanswered is never above 1.
    void filing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("good");
        QTest::addColumn<bool>("listener");
        QTest::addColumn<End>("end");
        QTest::addColumn<bool>("settled");
        QTest::addColumn<QString>("text");   // "-": none
        QTest::addColumn<QString>("error");  // "-": none
        QTest::addColumn<QString>("marks");  // "p" placeholder, "u" unrecognised
        QTest::addColumn<bool>("responded");
        QTest::addColumn<int>("unanswered");

        for (const QueryCase& c : cases()) {
            // The values must be streamed in the order of the addColumn calls above, because QTest
            // matches them by position and type.
            const auto row = [&](End end, bool settled, const QString& text, const QString& error, const QString& marks,
                                 bool responded, int unanswered) {
                QTest::addRow("%s, %s", c.name, end_name(end))
                    << c.command << c.field << c.good << c.listener << end << settled << text << error << marks << responded
                    << unanswered;
            };
            // A refusal gives an error and no text, counts as a response and leaves the count of
            // time-outs at 0. Whether it settles depends on the case: "ERROR" leaves the preset
            // unsettled but settles the USB id.
            const auto refused = [&](End end, const QString& sentence) {
                row(end, c.always_settled, "-", sentence, "", true, 0);
            };
            row(End::Value, true, c.shown, "-", "", true, 0);
            row(End::Unreadable, true, "x,y; z", "-", "u", true, 0);
            refused(End::Error, REJECTED);
            // Here the error is an answer, so it settles the query even without always_settled:
            // the broadcast name gets a placeholder and no error, while the preset gets REFUSED_22
            // and stays unsettled.
            if (c.absent_is_answer)
                row(End::Cme22, true, "No broadcast configured", "-", "p", true, 0);
            else
                refused(End::Cme22, REFUSED_22);
            if (c.unset_is_answer)
                row(End::Cme61, true, "not set", "-", "p", true, 0);
            else
                refused(End::Cme61, REFUSED_61);
            refused(End::CmeBare, "the board answered +CME ERROR:");
            // One time-out never settles a query, not even with always_settled. The reading counts
            // it, and the test of three time-outs below follows that count to its end.
            row(End::Timeout, false, "-", "the board did not answer", "", false, 1);
            // A lost connection or a cancellation says nothing about the value, so the query is
            // settled with no text, no error and no time-out counted.
            row(End::Disconnect, true, "-", "-", "", false, 0);
            row(End::Cancel, true, "-", "-", "", false, 0);
            // The error shown is the failure's name, and the reading counts as responded, so this
            // failure does not add to the time-outs.
            row(End::Other, false, "-", "EncodingError", "", true, 0);
        }
    }

    void filing()
    {
        QFETCH(QString, command);
        QFETCH(QString, field);
        QFETCH(QStringList, good);
        QFETCH(bool, listener);
        QFETCH(End, end);
        QFETCH(bool, settled);

        StatusPoller poller;
        PollerProbe probe(poller);
        probe.set_listener(listener);
        QCOMPARE(probe.apply(command, future_for(end, command, good)), settled);

        BoardStatus& status = *poller.status();
        // For the instance range only the settled flag and the untouched broadcast are checked;
        // the text, error and marks columns of its rows go unused.
        if (field.isEmpty()) {
            // The instance list fills no reading: nothing of the status shows it.
            QVERIFY(!status.broadcast.text && !status.broadcast.error);
            return;
        }
        if (field.startsWith("sg1."))
            QVERIFY2(status.streams.count(1) == 1, "the subgroup's readings are made before the outcome is read");
        QFETCH(QString, text);
        QFETCH(QString, error);
        QFETCH(QString, marks);
        QFETCH(bool, responded);
        QFETCH(int, unanswered);
        const Reading& reading = reading_named(status, field);
        QCOMPARE(reading.text.value_or("-"), text);
        QCOMPARE(reading.error.value_or("-"), error);
        QCOMPARE(reading.placeholder, marks.contains('p'));
        QCOMPARE(reading.unrecognised, marks.contains('u'));
        QCOMPARE(reading.responded, responded);
        QCOMPARE(reading.unanswered, unanswered);
        if (end == End::Unreadable)
            QCOMPARE(reading.raw, UNREADABLE);
    }

    // A value the reading held survives a failure beside it, and the third time-out of a reading
    // never answered settles it.
    void time_outs_keep_values_and_settle_at_the_third()
    {
        StatusPoller poller;
        PollerProbe probe(poller);
        const auto time_out = [&] { return probe.apply(INPUT_SOURCE, failed(at::CommandError::timeout(INPUT_SOURCE, 2))); };
        QVERIFY(!time_out());
        QVERIFY(poller.status()->source.pending());
        QVERIFY(!time_out());
        QVERIFY(poller.status()->source.pending());
        // The two results part here: apply still reports the third time-out as unsettled, while
        // the reading itself is no longer pending.
        QVERIFY(!time_out());
        QVERIFY2(!poller.status()->source.pending(), "settled after three time-outs");

        QVERIFY(probe.apply(INPUT_SOURCE, answered("OK", {"+AUDDEVSET: 1"})));
        // Once a value has been read, a time-out only adds its error: the text stays and the
        // reading is not pending, unlike after the very first time-out above.
        QVERIFY(!time_out());
        const Reading& source = poller.status()->source;
        QCOMPARE(source.text, QString("1"));
        QCOMPARE(source.error, QString("the board did not answer"));
        QVERIFY(!source.pending());
    }

    // A refusal keeps the text and values read before it.
    void a_refusal_keeps_what_was_read()
    {
        StatusPoller poller;
        PollerProbe probe(poller);
        QVERIFY(probe.apply(INPUT_SOURCE, answered("OK", {"+AUDDEVSET: 1"})));
        QVERIFY(!probe.apply(INPUT_SOURCE, answered("ERROR")));
        QCOMPARE(poller.status()->source.text, QString("1"));
        // The parsed number is kept beside its text, so both still describe the same input.
        QCOMPARE(poller.status()->source_index, 1);
        QCOMPARE(poller.status()->source.error, REJECTED);
    }

    // An unknown command throws instead of being dropped, so a query added without a place for its
    // answer fails loudly.
    void a_query_it_cannot_place_is_a_programming_error()
    {
        StatusPoller poller;
        PollerProbe probe(poller);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, probe.apply("AT+NOTHING?", answered("OK")));
        // Another instance's query is not this poller's either.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, probe.apply(broadcast_state(1), answered("OK")));
    }
};

QTEST_GUILESS_MAIN(TestPollIntake)
#include "tst_poll_intake.moc"
