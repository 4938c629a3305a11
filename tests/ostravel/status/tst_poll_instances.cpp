// Following the broadcast source instance: the move to the lowest instance the board lists, with
// the queue rewritten; an instance that is absent, back, or owed its settings; and the back-off
// of state reads while the instance stays empty.
#include "support/poll_rig.h"

#include "ostravel/status/queries.h"

#include <QtTest>

#include <map>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// The text that the state, name and subgroup count readings share while the board reports no
// instance.
const QString ABSENT = "No broadcast configured";

// Turns a queue into a QStringList, for which QCOMPARE names the first index that differs.
QStringList listed(const std::vector<QString>& queries)
{
    return QStringList(queries.begin(), queries.end());
}

// Readings of instance 0 read through: state, name, count, one subgroup, settings.
void read_instance(BoardStatus& s)
{
    // Fills in texts, raw lines and parsed values directly, without running the answer handlers.
    // Both are needed, as the tests check that a reset clears the values along with the texts.
    s.broadcast.answered("IDLE", {"+PBSRCSTATE: 0,0,IDLE"});
    s.broadcast_number = 0;
    s.polled_instance = 0;
    s.name.answered("Hall", {"n"});
    s.name_last_read = "Hall";
    s.subgroups.answered("1", {"c"});
    s.subgroup_count = 1;
    s.streams[0].lang.answered("eng", {"l"});
    s.preset.answered("2", {"p"});
    s.preset_value = 2;
    s.code.answered("secret", {"c"});
    s.encrypted = true;
    s.identifier.answered("00001A", {"i"});
}

// The tick numbers, counted from 1, on which each query went out.
std::map<QString, QString> sent_on_ticks(PollRig& rig, const FakeBoardModel& model, int ticks, PollFacts facts = {})
{
    // Ticks are numbered from 1 in each call while the rig keeps its state, so a second call shows
    // how a wait goes on or starts over. Queries that never went out have no entry.
    std::map<QString, QStringList> on;
    for (int tick = 1; tick <= ticks; ++tick) {
        for (const QString& query : rig.window_tick(model, facts))
            on[query] << QString::number(tick);
    }
    std::map<QString, QString> joined;
    for (const auto& [query, list] : on)
        joined[query] = list.join(' ');
    return joined;
}

// The tick numbers on which a state read went out.
QString state_ticks(PollRig& rig, const FakeBoardModel& model, int ticks, PollFacts facts = {})
{
    const auto on = sent_on_ticks(rig, model, ticks, facts);
    // A listener's state read is a different query from a Source's. An empty result means that it
    // did not go out at all.
    const auto state = on.find(facts.listener ? QString(SINK_STATE) : broadcast_state(0));
    return state == on.end() ? QString() : state->second;
}

// A board that works but lists no broadcast source instance, which is what leads to the waits
// tested below.
FakeBoardModel empty_board()
{
    FakeBoardState state;
    state.instances.clear();
    return FakeBoardModel(state);
}

// A selected Source whose instance is empty, read through after its connection.
struct EmptyRig : PollRig
{
    // The model is a member with an initialiser, so it exists before the constructor body settles
    // the rig against it.
    FakeBoardModel model = empty_board();
    EmptyRig()
    {
        step();
        settle(model);
    }
};

}  // namespace

// The first two tests apply single answers through a probe and check the whole status. The others
// run a rig tick by tick against a fake board and compare the ticks on which the state read goes
// out, so a wait of n ticks shows as a gap of n + 1.
class TestPollInstances : public QObject
{
    Q_OBJECT
private slots:
    void instance_range_answers_data()
    {
        QTest::addColumn<QString>("final");
        QTest::addColumn<QStringList>("lines");
        // The instance polled after the answer. Polling starts at 0, so 0 here means that nothing
        // moves and nothing may be reset.
        QTest::addColumn<int>("instance");
        QTest::newRow("a range") << "OK" << QStringList{"+PBSRCSTATE: (1-3)"} << 1;
        // The lowest number counts, not the first one listed.
        QTest::newRow("a list out of order") << "OK" << QStringList{"+PBSRCSTATE: (2,1)"} << 1;
        QTest::newRow("angle brackets") << "OK" << QStringList{"+PBSRCSTATE: <(4-5)>"} << 4;
        QTest::newRow("the polled one") << "OK" << QStringList{"+PBSRCSTATE: (0)"} << 0;
        // One unreadable end spoils the whole range: the readable 1 is not used.
        QTest::newRow("not a number") << "OK" << QStringList{"+PBSRCSTATE: (1-x)"} << 0;
        // 4294967296 is 2 to the power of 32, too large for 32 bits. The poller stays with
        // instance 0 and its readings.
        QTest::newRow("beyond any instance") << "OK" << QStringList{"+PBSRCSTATE: (4294967296)"} << 0;
        QTest::newRow("refused") << "ERROR" << QStringList{} << 0;
    }

    void instance_range_answers()
    {
        QFETCH(QString, final);
        QFETCH(QStringList, lines);
        QFETCH(int, instance);
        StatusPoller poller;
        PollerProbe probe(poller);
        read_instance(probe.status());
        // Two queries that name the instance and one that does not, so that the rewriting can be
        // told from a plain clearing of the queue.
        probe.queue() = {broadcast_state(0), broadcast_name(0), QString(USB_ID)};
        probe.connect_due() = {QString(DEVICE_NAME), broadcast_state(0)};
        QVERIFY(probe.apply(INSTANCE_RANGE, answered(final, lines)));
        QCOMPARE(poller.instance(), instance);
        const BoardStatus& s = probe.status();
        // Without a move the queue and the readings stay, and no refresh is announced.
        if (instance == 0) {
            QCOMPARE(listed(probe.queue()), (QStringList{broadcast_state(0), broadcast_name(0), USB_ID}));
            QCOMPARE(s.preset.text, QString("2"));
            QCOMPARE(s.name.text, QString("Hall"));
            QVERIFY(!s.refreshing);
            return;
        }
        // Queries are rewritten in place: the order holds, and those that name no instance are
        // untouched. The reads due after connection change the same way, or instance 0 would be
        // asked for again.
        QCOMPARE(listed(probe.queue()), (QStringList{broadcast_state(instance), broadcast_name(instance), USB_ID}));
        QCOMPARE(listed(probe.connect_due()), (QStringList{DEVICE_NAME, broadcast_state(instance)}));
        // Each reading is empty and pending again, as its text described the instance left behind.
        for (const Reading* r : {&s.broadcast, &s.name, &s.subgroups, &s.preset, &s.code, &s.identifier})
            QVERIFY(!r->text && r->pending());
        QVERIFY(!s.broadcast_number && !s.subgroup_count && !s.preset_value && !s.encrypted);
        QVERIFY(s.streams.empty());
        QVERIFY(s.refreshing);
        // What names no instance, and what was last read, stays.
        QCOMPARE(s.polled_instance, 0);
        QCOMPARE(s.name_last_read, QString("Hall"));
        QVERIFY2(s.code.secret, "the new passphrase reading is still a secret");
    }

    void broadcast_state_answers_data()
    {
        QTest::addColumn<QString>("before");  // present, present-unread, absent, owed
        QTest::addColumn<QString>("final");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("after");   // present, absent, owed
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("settings_reset");
        QTest::addColumn<bool>("refreshing");
        const QStringList idle{"+PBSRCSTATE: 0,0,IDLE"};
        // Settings had been read, so they are reset and read afresh; the next row has none to
        // reset and so needs no refresh.
        QTest::newRow("present, gone") << "present" << "+CME ERROR: 22" << QStringList{} << "absent" << ABSENT << "-"
                                       << true << true;
        QTest::newRow("present without settings, gone") << "present-unread" << "+CME ERROR: 22" << QStringList{}
                                                        << "absent" << ABSENT << "-" << false << false;
        // A repeated error 22 brings no news. Refreshing on each one would start the reads over
        // every time.
        QTest::newRow("absent, still") << "absent" << "+CME ERROR: 22" << QStringList{} << "absent" << ABSENT << "-"
                                       << false << false;
        // Nothing was held of the settings, so none are reset, but the name and the count have to
        // be read again.
        QTest::newRow("absent, back") << "absent" << "OK" << idle << "present" << "IDLE" << "0" << false << true;
        // Error 5 says nothing about whether the instance exists. It is no longer counted as
        // absent, yet the old text stays with the error beside it.
        QTest::newRow("absent, refused") << "absent" << "+CME ERROR: 5" << QStringList{} << "owed" << ABSENT << "-"
                                         << false << false;
        QTest::newRow("owed, refused") << "owed" << "ERROR" << QStringList{} << "owed" << ABSENT << "-" << false
                                       << false;
        // The preset read while the instance was owed is dropped, since error 22 now says there is
        // no instance it could belong to.
        QTest::newRow("owed, gone") << "owed" << "+CME ERROR: 22" << QStringList{} << "absent" << ABSENT << "-"
                                    << true << true;
        QTest::newRow("owed, back") << "owed" << "OK" << idle << "present" << "IDLE" << "0" << true << true;
        // The number 0 from the earlier reading must go, or it would stand beside a word it does
        // not belong to.
        QTest::newRow("a word without a number") << "present" << "OK" << QStringList{"+PBSRCSTATE: 0,STREAMING"}
                                                 << "present" << "STREAMING" << "-" << false << false;
        QTest::newRow("a number in place of the word") << "present" << "OK" << QStringList{"+PBSRCSTATE: 0,2,3"}
                                                       << "present" << "+PBSRCSTATE: 0,2,3" << "-" << false << false;
        QTest::newRow("two lines") << "present" << "OK" << QStringList{"0,1,STARTING", "0,1,STARTING"} << "present"
                                   << "0,1,STARTING; 0,1,STARTING" << "-" << false << false;
    }

    void broadcast_state_answers()
    {
        QFETCH(QString, before);
        QFETCH(QString, final);
        QFETCH(QStringList, lines);
        QFETCH(QString, after);
        QFETCH(QString, text);
        QFETCH(QString, number);
        QFETCH(bool, settings_reset);
        QFETCH(bool, refreshing);

        StatusPoller poller;
        PollerProbe probe(poller);
        BoardStatus& s = probe.status();
        if (before == "present") {
            read_instance(s);
        } else if (before == "absent") {
            probe.apply(broadcast_state(0), answered("+CME ERROR: 22"));
        } else if (before == "owed") {
            // Error 22 makes the instance absent; the different error after it leaves the question
            // open, which is the owed state.
            probe.apply(broadcast_state(0), answered("+CME ERROR: 22"));
            probe.apply(broadcast_state(0), answered("+CME ERROR: 5"));
            s.preset.answered("2", {"p"});  // read while it was owed; the others refused
        }
        // The setup may have raised the flag itself. Clearing it makes the later check speak for
        // the one answer under test.
        s.refreshing = false;
        // Name, count, subgroup and stream reads make no sense without an instance; settings and
        // USB reads do. An absence has to remove the first four and keep the last two in order.
        probe.queue() = {broadcast_name(0), subgroups_read(0), subgroup_lang(0, 1), stream_location(0, 0, 0),
                         preset_read(0), QString(USB_ID)};
        // Taken before the answer, because rows without a reset have to find the preset as it was,
        // read or unread.
        const bool had_preset = s.preset.text.has_value();

        probe.apply(broadcast_state(0), answered(final, lines));
        QCOMPARE(s.instance_missing, after == "absent");
        // The owed flag outlasts a new error 22: an owed instance that is then reported absent has
        // both flags set, and not_configured() still holds.
        QCOMPARE(s.instance_owed, after == "owed" || (before == "owed" && after == "absent"));
        QCOMPARE(s.not_configured(), after == "absent");
        QCOMPARE(s.broadcast.text.value_or("-"), text);
        QCOMPARE(s.broadcast_number ? QString::number(*s.broadcast_number) : "-", number);
        QCOMPARE(s.polled_instance, 0);
        QCOMPARE(s.refreshing, refreshing);
        if (after == "absent") {
            for (const Reading* r : {&s.broadcast, &s.name, &s.subgroups})
                QVERIFY(r->placeholder && r->text == ABSENT);
            QVERIFY(s.name.raw.isEmpty() && s.subgroups.raw.isEmpty());
            QVERIFY(!s.name_last_read && !s.subgroup_count && s.streams.empty());
            QCOMPARE(listed(probe.queue()), (QStringList{preset_read(0), USB_ID}));
        } else if (before != "present") {
            QVERIFY2(!s.name.text && !s.subgroups.text, "the absence placeholders are read again");
        }
        if (after == "owed")
            QVERIFY(s.broadcast.error);
        // Tested before the general reset: the "owed, back" row asks for a reset too, but a
        // setting that already has a text keeps it, while refused ones lose their error and wait
        // to be read.
        if (before == "owed" && after == "present") {
            QCOMPARE(s.preset.text, QString("2"));  // held a text: kept
            QVERIFY(!s.code.error && !s.identifier.error && s.code.pending());
        } else if (settings_reset) {
            QVERIFY(!s.preset.text && !s.code.text && !s.identifier.text);
            QVERIFY(!s.preset_value && !s.encrypted);
        } else {
            QCOMPARE(s.preset.text.has_value(), had_preset);
        }
    }

    // A selected Source whose instance is empty, with nothing else due: one cycle, then waits
    // of 1, 2, 4 … ticks up to 60.
    void the_back_off_of_an_empty_instance()
    {
        EmptyRig rig;
        const FakeBoardModel& model = rig.model;
        QVERIFY(rig.poller.status()->not_configured());
        // Reads still due after connection would hold the wait off and change the ticks below.
        QVERIFY(rig.poller.connect_due().empty());
        // The gaps are 2, 3, 5, 9, 17, 33, 61 and 61 ticks, each one more than its wait: 1, 2, 4,
        // 8, 16, 32, then 60 where doubling would give 64.
        QCOMPARE(state_ticks(rig, model, 200), QString("1 3 6 11 20 37 70 131 192"));
        QCOMPARE(rig.poller.status()->empty_wait, 60);
    }

    void a_listener_is_never_held()
    {
        PollRig rig;
        const FakeBoardModel model = empty_board();
        PollFacts listener;
        listener.listener = true;
        rig.step(listener);
        // Settles with the same facts except that `tick` is off, using a changed copy so that
        // `listener` itself still has it as before.
        rig.settle(model, [&] { PollFacts f = listener; f.tick = false; return f; }());
        // The instance is missing here as well, so only the listener fact explains why no tick is
        // skipped.
        QVERIFY(rig.poller.status()->instance_missing);
        QCOMPARE(state_ticks(rig, model, 8, listener), QString("1 2 3 4 5 6 7 8"));
    }

    void connection_reads_due_hold_the_wait_off_for_twelve_ticks()
    {
        PollRig rig;
        FakeBoardState state;
        state.instances.clear();
        // The board refuses this read every time, so it stays due and is tried again in each
        // cycle.
        state.unsupported.insert("BTDEVNAME");
        const FakeBoardModel model(state);
        rig.step();
        rig.settle(model);
        QCOMPARE(listed(rig.poller.connect_due()), QStringList{DEVICE_NAME});
        // Each cycle sends the refused read first and the state read on the tick after, as nothing
        // steps a board between ticks once its configuration is read.
        const auto on = sent_on_ticks(rig, model, 33);
        // Up to tick 26 the two reads alternate without a pause. Tick 27 is the first one skipped,
        // then 30 and 31, so the waits grow 1, 2 as usual once they begin.
        QCOMPARE(on.at(DEVICE_NAME), QString("1 3 5 7 9 11 13 15 17 19 21 23 25 28 32"));
        QCOMPARE(on.at(broadcast_state(0)), QString("2 4 6 8 10 12 14 16 18 20 22 24 26 29 33"));
    }

    void a_silent_channel_is_never_held_and_the_wait_starts_over()
    {
        EmptyRig rig;
        const FakeBoardModel& model = rig.model;
        QCOMPARE(state_ticks(rig, model, 6), QString("1 3 6"));
        // With 3 in the second field the state read goes out on every tick; with 2, further down,
        // it is held again. The last run then starts with a wait of 1 and does not go on from the
        // 4 reached before.
        rig.channel->silence_run = at::Silence{0.0, 3, 0.0};
        QCOMPARE(state_ticks(rig, model, 4), QString("1 2 3 4"));
        rig.channel->silence_run = at::Silence{0.0, 2, 0.0};
        QCOMPARE(state_ticks(rig, model, 6), QString("1 3 6"));
    }

    void a_time_out_of_the_state_read_ends_the_wait()
    {
        EmptyRig rig;
        const FakeBoardModel& model = rig.model;
        QCOMPARE(state_ticks(rig, model, 6), QString("1 3 6"));
        // Tick 6's state read went out and was answered; the next one times out.
        for (int i = 0; i < 4; ++i)
            rig.window_tick(model);
        rig.step();
        QCOMPARE(rig.poller.in_flight(), broadcast_state(0));
        rig.channel->time_out();
        // The failure is collected on tick 1 and lets a read through; its answer, error 22 again,
        // starts the wait from nothing.
        QCOMPARE(state_ticks(rig, model, 7), QString("1 2 4 7"));
    }
};

// As in the other tests, no GUI is needed; ticks are driven by calls and not by a running timer.
QTEST_GUILESS_MAIN(TestPollInstances)
#include "tst_poll_instances.moc"
