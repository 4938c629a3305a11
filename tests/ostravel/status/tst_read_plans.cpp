// What a poller reads: the queries after a connection on each firmware, the configuration reads
// by the broadcast's shape, what each set of re-read words asks again, and the user's re-read.
#include "support/metatypes.h"
#include "support/poll_rig.h"

#include "ostravel/status/queries.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// Every query here names broadcast instance 0. The last three add subgroup 0, hence the double
// zero.
const QString STATE0 = broadcast_state(0);
const QString NAME0 = broadcast_name(0);
const QString COUNT0 = subgroups_read(0);
const QString PRESET0 = preset_read(0);
const QString CODE0 = code_read(0);
const QString ID0 = identifier_read(0);
const QString LANG00 = subgroup_lang(0, 0);
const QString SGNAME00 = subgroup_name(0, 0);
const QString STREAMS00 = subgroup_streams(0, 0);

// Gives the poller's vectors the type of the expected lists, so QCOMPARE can compare the two. The
// comparison covers order as well as content, so a query in the wrong place fails a row just as a
// missing one does.
QStringList listed(const std::vector<QString>& queries)
{
    return QStringList(queries.begin(), queries.end());
}

// Puts the four floor flags into one string, so a single compare covers them together. The words
// come out in the order of the checks below, and a row must spell them in that order: with the
// last two flags set the result is "sink-config subgroup-name", with none it is empty.
QString floors(const BoardStatus& s)
{
    QStringList set;
    if (s.usb_id_floored)
        set << "usb-id";
    if (s.sink_state_floored)
        set << "sink-state";
    if (s.sink_config_floored)
        set << "sink-config";
    if (s.subgroup_name_floored)
        set << "subgroup-name";
    return set.join(' ');
}

// The role and the tick for one step; the other facts keep their defaults. Pass false for the tick
// to let queued reads finish without asking for another cycle.
PollFacts as(bool listener, bool tick = true)
{
    PollFacts f;
    f.listener = listener;
    f.tick = tick;
    return f;
}

// A Source on the newest firmware, read through.
struct ReadRig : PollRig
{
    FakeBoardModel model;
    // The firmware has to be in place before the first step, because that step makes the
    // connection and picks its reads. The model then answers with the tick off, so sent() holds
    // what the connection led to and no later state poll. A version of nullopt stands for a board
    // whose version is unknown.
    explicit ReadRig(const std::optional<QString>& version = QStringLiteral("1.2.2"), bool listener = false)
    {
        firmware = version;
        step(as(listener));
        settle(model, as(listener, false));
    }
};

}  // namespace

// QtTest runs each slot once for every row that its namesake ending in _data adds. Each run builds
// its own poller, so rows don't depend on one another.
class TestReadPlans : public QObject
{
    Q_OBJECT
private slots:
    // The due column is what the connection itself asks, before anything is answered. The sent
    // column is the whole exchange up to the point where the reads settle, so in each row it
    // begins with the due list.
    void reads_after_a_connection_data()
    {
        QTest::addColumn<std::optional<QString>>("firmware");
        QTest::addColumn<bool>("listener");
        QTest::addColumn<QStringList>("due");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("floored");

        // Among the versions tested, 1.0.0 gets the three basic reads, 1.2.0 adds the USB id and
        // 1.2.1 adds the sink state. From 1.2.2 on the subgroup name and the listener's settings
        // join too.
        const QStringList five{INPUT_LIST, INSTANCE_RANGE, DEVICE_NAME, USB_ID, SINK_STATE};
        const QStringList three{INPUT_LIST, INSTANCE_RANGE, DEVICE_NAME};
        const QStringList four = three + QStringList{USB_ID};
        const QStringList source{STATE0, INPUT_SOURCE, NAME0, COUNT0, PRESET0, CODE0, ID0};
        // These follow the rest of the Source reads because the subgroup count has to be answered
        // before the subgroup is asked about.
        const QStringList named{LANG00, SGNAME00, STREAMS00};
        const QStringList unnamed{LANG00, STREAMS00};
        const auto v = [](const char* text) { return std::optional<QString>(text); };

        // A version that is absent or can't be read floors nothing, so these two rows expect the
        // same reads as 1.2.2.
        QTest::newRow("source, no version") << std::optional<QString>() << false << five << five + source + named << "";
        QTest::newRow("source, unreadable version") << v("beta") << false << five << five + source + named << "";
        QTest::newRow("source, 1.0.0") << v("1.0.0") << false << three << three + source + unnamed
                                       << "usb-id sink-state sink-config subgroup-name";
        QTest::newRow("source, 1.2.0") << v("1.2.0") << false << four << four + source + unnamed
                                       << "sink-state sink-config subgroup-name";
        QTest::newRow("source, 1.2.1") << v("1.2.1") << false << five << five + source + unnamed
                                       << "sink-config subgroup-name";
        QTest::newRow("source, 1.2.2") << v("1.2.2") << false << five << five + source + named << "";
        QTest::newRow("source, 2.0") << v("2.0") << false << five << five + source + named << "";

        // A listener asks the broadcast state once, at the connection, and then the input source,
        // but none of the broadcast's own settings. Its location and language are read on 1.2.2,
        // where sink-config is no longer floored.
        QTest::newRow("listener, 1.0.0") << v("1.0.0") << true << three + QStringList{STATE0}
                                         << three + QStringList{STATE0, INPUT_SOURCE}
                                         << "usb-id sink-state sink-config subgroup-name";
        QTest::newRow("listener, 1.2.0") << v("1.2.0") << true << four + QStringList{STATE0}
                                         << four + QStringList{STATE0, INPUT_SOURCE}
                                         << "sink-state sink-config subgroup-name";
        QTest::newRow("listener, 1.2.1") << v("1.2.1") << true << five + QStringList{STATE0}
                                         << five + QStringList{STATE0, INPUT_SOURCE} << "sink-config subgroup-name";
        QTest::newRow("listener, 1.2.2") << v("1.2.2") << true << five + QStringList{STATE0}
                                         << five + QStringList{STATE0, INPUT_SOURCE, SINK_LOCATION, SINK_LANGUAGE}
                                         << "";
    }

    void reads_after_a_connection()
    {
        QFETCH(std::optional<QString>, firmware);
        QFETCH(bool, listener);
        QFETCH(QStringList, due);
        QFETCH(QStringList, sent);
        QFETCH(QString, floored);
        // This rig runs the exchange to its end, so nothing may be left due and the refreshing
        // mark must be gone. A second rig below is stopped before any answer.
        ReadRig rig(firmware, listener);
        QCOMPARE(rig.sent(), sent);
        QCOMPARE(floors(*rig.poller.status()), floored);
        QVERIFY(!rig.poller.status()->refreshing);
        QVERIFY(rig.poller.connect_due().empty());

        PollRig fresh;
        fresh.firmware = firmware;
        // With the channel busy elsewhere no read gets answered, so connect_due() still shows the
        // full list after the first step.
        fresh.channel->busy_elsewhere = true;
        fresh.step(as(listener));
        QCOMPARE(listed(fresh.poller.connect_due()), due);

        // Each cycle after that: the state read of the role.
        const QString state = !listener ? STATE0 : (floored.contains("sink-state") ? QString(INPUT_SOURCE)
                                                                                      : QString(SINK_STATE));
        // One cycle sends exactly one query. A listener on 1.2.0 has sink-state among its floors
        // and falls back to the input source; on 1.2.1 the word is gone and the sink state itself
        // is polled.
        QCOMPARE(rig.tick(rig.model, as(listener)), QStringList{state});
    }

    // What the configuration reads hold for the shapes a broadcast can take.
    void configuration_by_shape_data()
    {
        QTest::addColumn<int>("count");  // -1: not read yet; -2: the instance is absent
        QTest::addColumn<int>("streams");  // subgroup 0's stream count, -1: not read
        QTest::addColumn<bool>("names_floored");
        QTest::addColumn<QStringList>("reads");
        // The tail is read whatever the shape. The head loses its name and count when the instance
        // is absent, which leaves just the input source.
        const QStringList head{INPUT_SOURCE, NAME0, COUNT0};
        const QStringList tail{PRESET0, CODE0, ID0};
        // The location is expected for one subgroup with exactly one stream; two streams, or a
        // stream count not yet read, leave it out.
        const QString location = stream_location(0, 0, 0);
        const QStringList mono{LANG00, SGNAME00, STREAMS00};
        // A split broadcast asks for each subgroup's channel in place of its stream count. The
        // list stops at subgroup 1, so a count of 3 gives the same reads as a count of 2.
        const QStringList split{LANG00, subgroup_channel(0, 0), SGNAME00,
                                subgroup_lang(0, 1), subgroup_channel(0, 1), subgroup_name(0, 1)};
        QTest::newRow("count unknown") << -1 << -1 << false << head + tail;
        QTest::newRow("instance absent") << -2 << -1 << false << QStringList{INPUT_SOURCE} + tail;
        QTest::newRow("one subgroup, streams unknown") << 1 << -1 << false << head + mono + tail;
        QTest::newRow("one subgroup of one stream") << 1 << 1 << false << head + mono + QStringList{location} + tail;
        QTest::newRow("one subgroup of two streams") << 1 << 2 << false << head + mono + tail;
        QTest::newRow("two subgroups") << 2 << 1 << false << head + split + tail;
        QTest::newRow("three subgroups") << 3 << -1 << false << head + split + tail;
        // With a count of 0 there is no language or name to ask for, yet the stream count of
        // subgroup 0 is still read.
        QTest::newRow("no subgroup") << 0 << -1 << false << head + QStringList{STREAMS00} + tail;
        QTest::newRow("names floored") << 1 << 1 << true << head + QStringList{LANG00, STREAMS00, location} + tail;
    }

    void configuration_by_shape()
    {
        QFETCH(int, count);
        QFETCH(int, streams);
        QFETCH(bool, names_floored);
        QFETCH(QStringList, reads);
        // No board or channel takes part: the probe writes straight into the poller's record, and
        // config_reads() has to work from the fields set here.
        StatusPoller poller;
        PollerProbe probe(poller);
        BoardStatus& s = probe.status();
        if (count == -2) {
            s.instance_missing = true;
        } else if (count >= 0) {
            s.subgroup_count = count;
        }
        // Indexing streams creates the entry, so an unread stream count must skip this line to
        // leave subgroup 0 out of the record.
        if (streams >= 0)
            s.streams[0].stream_count_value = streams;
        s.subgroup_name_floored = names_floored;
        QCOMPARE(listed(probe.config_reads()), reads);
    }

    // An absent word set and an empty one are different cases: the first re-reads the
    // configuration, the second asks for the state alone. The fresh column says whether a new
    // record replaces the one shown before.
    void rereads_data()
    {
        QTest::addColumn<std::optional<QString>>("firmware");
        QTest::addColumn<std::optional<RereadWords>>("words");
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<QStringList>("queue");
        QTest::addColumn<bool>("refreshing");

        const auto w = [](QStringList words) { return std::optional<RereadWords>(RereadWords(words.begin(), words.end())); };
        const std::optional<QString> newest("1.2.2");
        const QStringList configuration{STATE0, INPUT_SOURCE, NAME0, COUNT0, PRESET0, CODE0, ID0};
        QTest::newRow("no words") << newest << std::optional<RereadWords>() << true
                                  << QStringList{DEVICE_NAME} + configuration << true;
        QTest::newRow("configuration") << newest << w({"configuration"}) << true
                                       << QStringList{DEVICE_NAME} + configuration << true;
        // Everything adds the sink state and the USB id to the configuration. On 1.0.0 both are
        // floored, so the next row falls back to the plain configuration list.
        QTest::newRow("everything") << newest << w({"everything"}) << true
                                    << QStringList{DEVICE_NAME, SINK_STATE, USB_ID} + configuration << true;
        QTest::newRow("everything, 1.0.0") << std::optional<QString>("1.0.0") << w({"everything"}) << true
                                           << QStringList{DEVICE_NAME} + configuration << true;
        // The wider word wins: adding a name to everything changes neither the queue nor the fresh
        // record.
        QTest::newRow("name with everything") << newest << w({"name", "everything"}) << true
                                              << QStringList{DEVICE_NAME, SINK_STATE, USB_ID} + configuration << true;
        // A single word keeps the record and asks its own read plus the state. Of these words
        // input alone marks the record as refreshing; the name and the USB id are asked without
        // it.
        QTest::newRow("name") << newest << w({"name"}) << false << QStringList{DEVICE_NAME, STATE0} << false;
        QTest::newRow("input") << newest << w({"input"}) << false << QStringList{STATE0, INPUT_SOURCE} << true;
        QTest::newRow("usb-id") << newest << w({"usb-id"}) << false << QStringList{USB_ID, STATE0} << false;
        QTest::newRow("usb-id, 1.0.0") << std::optional<QString>("1.0.0") << w({"usb-id"}) << false
                                       << QStringList{STATE0} << false;
        // The words are given as input, then name, but the device name is still asked first: the
        // queue's order doesn't follow the order of the words.
        QTest::newRow("name and input") << newest << w({"input", "name"}) << false
                                        << QStringList{DEVICE_NAME, STATE0, INPUT_SOURCE} << true;
        QTest::newRow("empty") << newest << w({}) << false << QStringList{STATE0} << false;
    }

    void rereads()
    {
        QFETCH(std::optional<QString>, firmware);
        QFETCH(std::optional<RereadWords>, words);
        QFETCH(bool, fresh);
        QFETCH(QStringList, queue);
        QFETCH(bool, refreshing);
        ReadRig rig(firmware);
        // The pause has to come first, since the words are handed over with the step that ends it.
        PollFacts pause;
        pause.paused = true;
        rig.step(pause);
        // Holding the old record keeps it alive, so comparing the pointers below reliably tells a
        // new record from the same one.
        const std::shared_ptr<BoardStatus> before = rig.poller.status();
        // Keeps the reads in the queue, where they can be inspected, instead of letting them go
        // out.
        rig.channel->busy_elsewhere = true;
        PollFacts ended;
        ended.rereads = words;
        rig.step(ended);

        const BoardStatus& now = *rig.poller.status();
        QCOMPARE(rig.poller.status() != before, fresh);
        QCOMPARE(listed(rig.poller.queue()), queue);
        QCOMPARE(now.refreshing, refreshing);
        // What the board said about itself stays on show either way.
        QCOMPARE(now.inputs.text, QString("USB, I2S"));
        QCOMPARE(now.device_name.text, QString("ZB310"));
        QCOMPARE(now.name_last_read, QString("Broadcast"));
        QCOMPARE(now.usb_id_floored, before->usb_id_floored);
        if (!before->usb_id_floored)
            QCOMPARE(now.usb_id.text, QString("1915:530A"));
        QVERIFY2(!now.broadcast.text, "the state is read again in every case");
    }

    void the_users_re_read()
    {
        ReadRig rig;
        rig.poller.refresh();
        // The input list and the instance range are not asked again. The old USB id stays readable
        // while its new read is due.
        QCOMPARE(listed(rig.poller.connect_due()), (QStringList{DEVICE_NAME, USB_ID, SINK_STATE}));
        QCOMPARE(rig.poller.status()->usb_id.text, QString("1915:530A"));
        QVERIFY(rig.poller.status()->refreshing);
        const std::shared_ptr<BoardStatus> reading = rig.poller.status();
        rig.poller.refresh();
        QCOMPARE(rig.poller.status(), reading);  // already being read: nothing
        rig.settle(rig.model);
        QVERIFY(!rig.poller.status()->refreshing);

        // A listener's re-read also asks the broadcast state, as its connection does.
        ReadRig listener(QStringLiteral("1.2.2"), true);
        listener.poller.refresh();
        QCOMPARE(listed(listener.poller.connect_due()), (QStringList{DEVICE_NAME, USB_ID, SINK_STATE, STATE0}));
    }

    void a_re_read_is_refused_unless_connected_and_free_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("paused") << "paused";
        QTest::newRow("unresponsive") << "unresponsive";
        QTest::newRow("unplugged") << "unplugged";
    }
    // Each cause enters by its own route: the pause through the facts, the others through the rig.
    // In all three cases refresh() must leave the same record in place and make nothing due.
    void a_re_read_is_refused_unless_connected_and_free()
    {
        QFETCH(QString, why);
        ReadRig rig;
        PollFacts f;
        if (why == "paused")
            f.paused = true;
        if (why == "unresponsive")
            rig.state = why;
        if (why == "unplugged")
            rig.plugged = false;
        rig.step(f);
        const std::shared_ptr<BoardStatus> before = rig.poller.status();
        rig.poller.refresh();
        QCOMPARE(rig.poller.status(), before);
        QVERIFY(rig.poller.connect_due().empty());
    }

    // A connection read the board refuses stays due: it heads every refill and every cycle.
    void a_refused_connection_read_is_asked_at_every_cycle()
    {
        // A plain PollRig, because ReadRig would have read everything through before the model
        // could be told to refuse a command.
        PollRig rig;
        FakeBoardModel model;
        model.edit([](FakeBoardState& s) { s.unsupported.insert("BTDEVNAME"); });
        rig.step();
        rig.settle(model, as(false, false));
        // The first queue, the refill with the subgroup reads, and the refill that ends the read.
        QCOMPARE(rig.sent().count(DEVICE_NAME), 3);
        // The other connection reads were answered and dropped out, so the refused one is left
        // alone in the list.
        QCOMPARE(listed(rig.poller.connect_due()), QStringList{DEVICE_NAME});
        // Two cycles in a row, to show that the refused read is not dropped after one more try and
        // goes ahead of the state each time.
        QCOMPARE(rig.tick(model), (QStringList{DEVICE_NAME, STATE0}));
        QCOMPARE(rig.tick(model), (QStringList{DEVICE_NAME, STATE0}));
        QCOMPARE(rig.poller.status()->device_name.error, QString("The board rejected the command."));
    }
};

// The test class is declared in this source file, so the moc output has to be included below;
// without it the class's meta-object code would be missing at link time.
QTEST_GUILESS_MAIN(TestReadPlans)
#include "tst_read_plans.moc"
