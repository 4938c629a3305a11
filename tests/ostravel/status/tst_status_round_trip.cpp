// Every status query goes through a real worker to a fake board that answers from its model,
// and the answer parses to the value the model holds.

#include "ostravel/at/worker.h"
#include "ostravel/status/parsers.h"
#include "ostravel/status/queries.h"
#include "ostravel/status/usb_texts.h"
#include "support/fake_board.h"
#include "support/fake_board_model.h"
#include "support/worker_probe.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// The instances sit under keys 1 and 3, so instance 0 is absent, and the rows that expect error 22
// depend on that gap. Adding an instance 0 here would break them.
FakeBoardState model_state()
{
    FakeBoardState s;
    FakeInstance first;
    first.state = 2;
    // The name holds both a comma and quotes, so a parser that splits on commas or stops at the
    // first inner quote would not return it whole.
    first.name = "Hall, \"A\"";
    first.preset = 3;
    first.code = "";
    first.identifier = "00BEEF";
    first.subgroups = {FakeSubgroup{QByteArray("eng"), 3, QByteArray("Main"), {1, 2}}};
    FakeInstance second;
    second.state = 0;
    second.name = "";
    second.preset = 1;
    second.code = "Secret#1";
    second.identifier = "abc";
    // The two subgroups separate "not set" from "empty". Subgroup 0 has a language but no name,
    // and subgroup 1 has an empty name but no language. An unset value is refused with error 61,
    // while an empty one parses to ''.
    second.subgroups = {FakeSubgroup{QByteArray("deu"), 1, std::nullopt, {1}},
                        FakeSubgroup{std::nullopt, 2, QByteArray(""), {2}}};
    // The keys run against the variable names: `second` is instance 1 and `first` is instance 3.
    s.instances = {{1, second}, {3, first}};
    // The name ends in a control character, the three UTF-8 bytes of U+202E, and a lone 0xFF,
    // which is never valid UTF-8. The matching row expects the first two to come through unchanged
    // and the last to become U+FFFD.
    s.device_name = "Bench, \"L\"\x01\xE2\x80\xAE\xFF";
    s.inputs = {{0, "USB"}, {1, "I2S, main"}};
    s.input = 1;
    s.vid = 0x1234;
    // The leading zeros matter: the pair must read back as 1234:00AB, not 1234:AB.
    s.pid = 0x00AB;
    s.sink_state = 2;
    s.sink_source = "1A2B3C";
    s.sink_location = 2;
    s.sink_language = "";
    return s;
}

// The quotes keep an empty value, shown as '', apart from a missing one, shown as none.
QString opt(const std::optional<QString>& v)
{
    return v ? "'" + *v + "'" : QStringLiteral("none");
}

QString opt(const std::optional<qint64>& v)
{
    return v ? QString::number(*v) : QStringLiteral("none");
}

// The answer read by the parser that reads `query`, as text.
QString parsed(const QueryMatch& match, const QStringList& lines)
{
    // Board-wide and instance queries carry no subgroup. The -1 only fills the variable for them,
    // as their cases never use it.
    const int g = match.subgroup.value_or(-1);
    // There is no default case. A query without a case ends at the empty string below, which
    // matches no expected text in this file, so its row fails.
    switch (match.query) {
    case Query::InstanceRange:
        return opt(parse_instance_range(lines));
    case Query::BroadcastState: {
        const auto s = parse_broadcast_state(lines);
        return s ? opt(s->number) + " " + s->word : QStringLiteral("none");
    }
    case Query::BroadcastName:
        return opt(parse_named_value(lines, "NAME"));
    case Query::Subgroups:
        return opt(parse_named_value(lines, "SUBGROUPS"));
    case Query::Preset:
        return opt(parse_named_value(lines, "PRESET"));
    case Query::Code:
        return opt(parse_named_value(lines, "CODE"));
    case Query::Identifier:
        return opt(parse_named_value(lines, "ID"));
    case Query::InputSource:
        return opt(parse_input_index(lines));
    case Query::DeviceName:
        return opt(parse_device_name(lines));
    case Query::UsbId: {
        const auto ids = parse_usb_id(lines);
        return ids ? format_usb_id(*ids) : QStringLiteral("none");
    }
    case Query::InputList: {
        QStringList out;
        for (const auto& [index, name] : parse_input_devices(lines))
            out << QString::number(index) + "=" + name;
        return out.join(";");
    }
    // The source is optional, so a full answer reads "2 STREAMING '1A2B3C'" and one without a
    // source reads "5 SEARCHING none".
    case Query::SinkState: {
        const auto s = parse_sink_state(lines);
        return s ? QString::number(s->code) + " " + s->word + " " + opt(s->source_id) : QStringLiteral("none");
    }
    case Query::SinkLocation:
        return opt(parse_sink_value(lines, "LOC"));
    case Query::SinkLanguage:
        return opt(parse_sink_value(lines, "LANG"));
    case Query::SubgroupLang:
        return opt(parse_subgroup_value(lines, g, "LANG"));
    case Query::SubgroupChannel:
        return opt(parse_subgroup_value(lines, g, "AUD_SRC"));
    case Query::SubgroupName:
        return opt(parse_subgroup_value(lines, g, "NAME"));
    case Query::SubgroupStreams:
        return opt(parse_subgroup_value(lines, g, "STREAMS"));
    // The stream index is fixed at 0, so a location row must also ask for stream 0, as
    // stream_location(1, 1, 0) does.
    case Query::StreamLocation:
        return opt(parse_stream_value(lines, g, 0, "LOC"));
    }
    return QString();
}

}  // namespace

// The slots share one board, one model and one worker. Qt Test runs them in declaration order, so
// the slot that edits the model has to stay last: run earlier, it would change the state, names
// and ids that the table rows expect.
class TestStatusRoundTrip : public QObject
{
    Q_OBJECT
private:
    // Members are destroyed in reverse order, so the worker reference goes first, then the model,
    // then the board they both use.
    std::unique_ptr<FakeBoard> _board;
    std::unique_ptr<FakeBoardModel> _model;
    std::shared_ptr<at::BoardWorker> _worker;

private slots:
    // The model is attached before the worker opens the device, so whatever the worker sends from
    // the start meets a board that can answer from it. Waiting for ready() keeps the first row
    // from racing the start-up.
    void initTestCase()
    {
        _board = std::make_unique<FakeBoard>();
        QVERIFY2(_board->is_open(), qPrintable(_board->error()));
        _model = std::make_unique<FakeBoardModel>(model_state());
        _model->attach(*_board);
        _worker = at::BoardWorker::open(_board->device());
        QVERIFY(settles(_worker->ready()));
    }

    void cleanupTestCase()
    {
        // Qt Test runs this slot even when initTestCase failed, and then the worker may never have
        // been opened.
        if (_worker)
            QVERIFY(_worker->close());
    }

    void answers_parse_to_the_model_data()
    {
        QTest::addColumn<QString>("query");
        // The instance goes only to identify_query, since the query text already names its own.
        // Board-wide queries use 0.
        QTest::addColumn<qint64>("instance");
        QTest::addColumn<QString>("expected");  // parsed value, or the refusal's final line
        QTest::newRow("instance range") << QString(INSTANCE_RANGE) << qint64(0) << "1";
        QTest::newRow("state") << broadcast_state(3) << qint64(3) << "2 STREAMING";
        QTest::newRow("state of an idle instance") << broadcast_state(1) << qint64(1) << "0 IDLE";
        QTest::newRow("name with quoted comma and quotes") << broadcast_name(3) << qint64(3) << "'Hall, \"A\"'";
        QTest::newRow("empty name") << broadcast_name(1) << qint64(1) << "''";
        // The value is a count: instance 1 holds two subgroups, hence '2'. The streams row further
        // down likewise counts the two locations {1, 2} of instance 3.
        QTest::newRow("subgroups") << subgroups_read(1) << qint64(1) << "'2'";
        QTest::newRow("preset") << preset_read(3) << qint64(3) << "'3'";
        QTest::newRow("no passphrase") << code_read(3) << qint64(3) << "''";
        QTest::newRow("passphrase") << code_read(1) << qint64(1) << "'Secret#1'";
        QTest::newRow("identifier") << identifier_read(1) << qint64(1) << "'abc'";
        QTest::newRow("language") << subgroup_lang(1, 0) << qint64(1) << "'deu'";
        QTest::newRow("language not set") << subgroup_lang(1, 1) << qint64(1) << "+CME ERROR: 61";
        QTest::newRow("channel") << subgroup_channel(1, 1) << qint64(1) << "'2'";
        QTest::newRow("stream name") << subgroup_name(3, 0) << qint64(3) << "'Main'";
        QTest::newRow("empty stream name") << subgroup_name(1, 1) << qint64(1) << "''";
        QTest::newRow("stream name not set") << subgroup_name(1, 0) << qint64(1) << "+CME ERROR: 61";
        QTest::newRow("streams") << subgroup_streams(3, 0) << qint64(3) << "'2'";
        QTest::newRow("location") << stream_location(1, 1, 0) << qint64(1) << "'2'";
        QTest::newRow("input") << QString(INPUT_SOURCE) << qint64(0) << "1";
        QTest::newRow("inputs") << QString(INPUT_LIST) << qint64(0) << "0=USB;1=I2S, main";
        QTest::newRow("device name, malformed")
            << QString(DEVICE_NAME) << qint64(0) << QString::fromUtf8("'Bench, \"L\"\x01\u202E\uFFFD'");
        QTest::newRow("usb id") << QString(USB_ID) << qint64(0) << "1234:00AB";
        QTest::newRow("sink state") << QString(SINK_STATE) << qint64(0) << "2 STREAMING '1A2B3C'";
        QTest::newRow("sink location") << QString(SINK_LOCATION) << qint64(0) << "'2'";
        QTest::newRow("sink language, any") << QString(SINK_LANGUAGE) << qint64(0) << "''";
        QTest::newRow("absent instance state") << broadcast_state(0) << qint64(0) << "+CME ERROR: 22";
        QTest::newRow("absent instance name") << QString(BROADCAST_NAME) << qint64(0) << "+CME ERROR: 22";
        QTest::newRow("absent instance language") << subgroup_lang(0, 0) << qint64(0) << "+CME ERROR: 22";
    }
    void answers_parse_to_the_model()
    {
        QFETCH(QString, query);
        QFETCH(qint64, instance);
        QFETCH(QString, expected);
        // The match is taken from the query text before anything is sent, so a query that cannot
        // be identified fails here and not as a wrong value later.
        const auto match = identify_query(query, instance);
        QVERIFY(match);
        const at::CommandFuture future = _worker->submit(query, POLL_TIMEOUT);
        QVERIFY(settles(future));
        const auto response = future.value();
        QVERIFY(response);
        // A refusal has no value to parse, so its row compares the final line and stops there.
        if (expected.startsWith("+CME")) {
            QCOMPARE(response->final, expected);
            return;
        }
        QVERIFY2(response->ok(), qPrintable(response->final));
        QCOMPARE(parsed(*match, response->lines), expected);
    }

    // This shows that answers are built from the model at the time of asking, and not from a copy
    // taken when it was attached.
    void model_changes_reach_the_answers()
    {
        _model->edit([](FakeBoardState& s) {
            s.instances[3].state = 3;
            s.device_name = "";
            s.vid = 0x1915;
            s.pid = 0x530A;
            // Without a source the sink answer must still parse, with none in place of the id.
            s.sink_source.reset();
            s.sink_state = 5;
        });
        // A failed wait yields the text "no answer", which then fails the comparison, because
        // QVERIFY's bare return does not fit a lambda that returns a string. The match is
        // dereferenced directly, so callers must pass a query that identify_query knows.
        const auto ask = [this](const QString& query, qint64 instance) {
            const at::CommandFuture future = _worker->submit(query, POLL_TIMEOUT);
            return settles(future) && future.value() ? parsed(*identify_query(query, instance), future.value()->lines)
                                                     : QStringLiteral("no answer");
        };
        QCOMPARE(ask(broadcast_state(3), 3), QString("3 STOPPED"));
        QCOMPARE(ask(DEVICE_NAME, 0), QString("''"));
        QCOMPARE(ask(USB_ID, 0), QString("1915:530A"));
        QCOMPARE(ask(SINK_STATE, 0), QString("5 SEARCHING none"));
    }
};

QTEST_GUILESS_MAIN(TestStatusRoundTrip)
#include "tst_status_round_trip.moc"
