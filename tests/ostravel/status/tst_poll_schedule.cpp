// When a poller sends: one query in flight at most, collected and followed in the same call,
// nothing while paused or away, new cycles only on ticks and at the board's rhythm, and a new
// connection read from scratch at once.
#include "support/metatypes.h"
#include "support/poll_rig.h"

#include "ostravel/status/queries.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// facts(false) is a step between ticks, and facts(true, false) a tick of a board that is not
// selected. The tests use them to tell the polling rhythm from mere stepping.
PollFacts facts(bool tick = true, bool selected = true)
{
    PollFacts f;
    f.tick = tick;
    f.selected = selected;
    return f;
}

// No rereads and an empty RereadWords are different inputs: the first gives no list at all, the
// second a list with nothing in it.
PollFacts paused(std::optional<RereadWords> rereads = std::nullopt)
{
    PollFacts f;
    f.paused = true;
    f.rereads = std::move(rereads);
    return f;
}

// A rig whose board has been read through after its connection.
struct ReadRig : PollRig
{
    FakeBoardModel model;
    // The first step adopts the connection. The rig is then settled with ticks off, so the
    // connection read drains without a state cycle starting, and a test's first tick counts as
    // tick 1.
    explicit ReadRig(PollFacts first = {})
    {
        step(first);
        first.tick = false;
        settle(model, first);
    }
};

}  // namespace

class TestPollSchedule : public QObject
{
    Q_OBJECT
private slots:
    void the_first_connection_read_goes_out_in_the_adopting_step()
    {
        PollRig rig;
        rig.step();
        QCOMPARE(rig.sent(), QStringList{INPUT_LIST});
        QVERIFY(rig.poller.status()->refreshing);
        QCOMPARE(rig.poller.in_flight(), QString(INPUT_LIST));
    }

    // Whatever kind of call comes while the query is out, nothing else happens.
    void nothing_moves_while_a_query_is_in_flight_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::addColumn<bool>("selected");
        QTest::newRow("tick") << true << true;
        QTest::newRow("between ticks") << false << true;
        QTest::newRow("tick, not selected") << true << false;
    }
    // For a board that is not selected, three ticks send nothing and the fourth sends the state
    // read, which is left unanswered here. If ticks among the five calls that follow were counted
    // as idle, the next read would come before tick 4 of the last loop.
    void nothing_moves_while_a_query_is_in_flight()
    {
        QFETCH(bool, tick);
        QFETCH(bool, selected);
        ReadRig rig(facts(true, false));
        for (int i = 0; i < 3; ++i)
            rig.window_tick(rig.model, facts(true, false));
        rig.step(facts(true, false));
        QCOMPARE(rig.channel->open(), 1);  // the fourth tick's state query
        const QStringList sent = rig.sent();
        const std::vector<QString> queue = rig.poller.queue();
        for (int i = 0; i < 5; ++i)
            rig.step(facts(tick, selected));
        QCOMPARE(rig.sent(), sent);
        QCOMPARE(rig.poller.queue(), queue);
        // No idle tick was counted meanwhile: the tick that collects the answer is the first.
        rig.answer(rig.model);
        QStringList sent_on;
        for (int tick_number = 1; tick_number <= 4; ++tick_number) {
            if (!rig.window_tick(rig.model, facts(true, false)).isEmpty())
                sent_on << QString::number(tick_number);
        }
        QCOMPARE(sent_on, QStringList{"4"});
    }

    // The connection read goes on without a tick. INSTANCE_RANGE ends up in flight and still first
    // in connect_due, since a read leaves that list when it is settled, not when it is sent.
    void an_answer_is_collected_and_the_next_query_sent_in_one_call()
    {
        PollRig rig;
        FakeBoardModel model;
        rig.step();
        rig.answer(model);
        rig.step(facts(false));
        QCOMPARE(rig.poller.status()->inputs.text, QString("USB, I2S"));
        QCOMPARE(rig.sent(), (QStringList{INPUT_LIST, INSTANCE_RANGE}));
        QVERIFY2(!rig.poller.connect_due().empty() && rig.poller.connect_due().front() == INSTANCE_RANGE,
                 "the settled connection read left the reads still due");
    }

    void a_refused_submission_changes_nothing()
    {
        PollRig rig;
        FakeBoardModel model;
        rig.step();
        rig.answer(model);
        rig.channel->busy_elsewhere = true;  // an operation's command holds the channel
        // The answer is collected although the channel refuses the next command. That command
        // stays at the head of the queue with nothing in flight, so further calls only try again,
        // neither losing nor doubling it.
        rig.step(facts(false));
        const std::vector<QString> queue_after = rig.poller.queue();
        QCOMPARE(queue_after.front(), QString(INSTANCE_RANGE));
        QVERIFY(!rig.poller.in_flight());
        rig.step(facts(false));
        QCOMPARE(rig.poller.queue(), queue_after);
        QCOMPARE(rig.sent(), QStringList{INPUT_LIST});
        rig.channel->busy_elsewhere = false;
        rig.step(facts(false));
        QCOMPARE(rig.sent(), (QStringList{INPUT_LIST, INSTANCE_RANGE}));
    }

    void a_pause_keeps_the_query_in_flight_and_never_applies_it()
    {
        PollRig rig;
        FakeBoardModel model;
        rig.step();
        rig.step(paused());
        QCOMPARE(rig.poller.in_flight(), QString(INPUT_LIST));
        // The answer arrives during the pause, yet in_flight goes on naming the query until the
        // pause ends.
        rig.answer(model);
        rig.step(paused());
        rig.step(paused());
        QCOMPARE(rig.poller.in_flight(), QString(INPUT_LIST));
        QVERIFY(!rig.poller.status()->inputs.text);
        QCOMPARE(rig.sent().size(), 1);

        // The pause ends: the answer is dropped, and the read goes out again as planned.
        rig.step(facts(false));
        QVERIFY(!rig.poller.status()->inputs.text);
        QCOMPARE(rig.sent(), (QStringList{INPUT_LIST, INPUT_LIST}));
    }

    void a_new_worker_drops_the_query_and_reads_from_the_start()
    {
        PollRig rig;
        FakeBoardModel model;
        rig.step();
        rig.answer(model);
        rig.step(facts(false));
        rig.step(facts(false));
        const auto old = rig.channel;
        QCOMPARE(old->open(), 1);
        rig.channel = std::make_shared<testing::FakeChannel>();
        rig.step(facts(false));  // between ticks, too
        QCOMPARE(rig.channel->commands(), QStringList{INPUT_LIST});
        // The input list was filled before the change of channel, so its absence shows that the
        // status was replaced.
        QVERIFY2(!rig.poller.status()->inputs.text, "a fresh status for the new connection");
        QVERIFY(rig.poller.status()->refreshing);
        // A late answer on the dropped channel. The poller must stay on instance 0 and take
        // answers only from the new one.
        old->answer_ok({"+PBSRCSTATE: (1)"});
        rig.answer(model);
        rig.step(facts(false));
        QCOMPARE(rig.poller.instance(), 0);
        QCOMPARE(rig.poller.status()->inputs.text, QString("USB, I2S"));
    }

    // Losing the worker clears what was to be sent but not what was read. A new worker, by
    // contrast, brings a fresh status.
    void a_board_without_a_worker_drops_everything_and_waits()
    {
        ReadRig rig;
        rig.window_tick(rig.model);
        rig.step();
        QCOMPARE(rig.channel->open(), 1);
        rig.plugged = false;
        rig.step();
        QVERIFY(!rig.poller.in_flight());
        QVERIFY(rig.poller.queue().empty());
        QVERIFY(!rig.poller.connected());
        QVERIFY(!rig.poller.status()->refreshing);
        QCOMPARE(rig.poller.status()->inputs.text, QString("USB, I2S"));  // still shown
    }

    // Unlike a pause, which drops the answer when it ends, a board state other than connected only
    // delays it: the first step after the return files the answer and sends the next query.
    void another_state_than_connected_holds_the_answer_until_it_returns()
    {
        PollRig rig;
        FakeBoardModel model;
        rig.step();
        rig.answer(model);
        rig.state = "unresponsive";
        rig.step();
        rig.step(facts(false));
        QVERIFY(!rig.poller.status()->inputs.text);
        QCOMPARE(rig.sent().size(), 1);
        rig.state = "connected";
        rig.step(facts(false));
        QCOMPARE(rig.poller.status()->inputs.text, QString("USB, I2S"));
        QCOMPARE(rig.sent().size(), 2);
    }

    void cycles_start_on_ticks_only()
    {
        ReadRig rig;
        const int sent = rig.sent().size();
        for (int i = 0; i < 10; ++i)
            rig.step(facts(false));
        QCOMPARE(rig.sent().size(), sent);
        rig.step(facts(true));
        QCOMPARE(rig.sent().mid(sent), QStringList{broadcast_state(0)});
    }

    // The selected board starts a cycle on every tick, in the call that collects the last
    // answer; the others on every fourth.
    void the_rhythm_of_state_reads_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("ticks");
        QTest::newRow("selected") << true << "1 2 3 4 5 6 7 8 9 10 11 12";
        QTest::newRow("not selected") << false << "4 8 12";
    }
    // The step that adopted the board is not counted. Tick 1 is the first after the connection
    // read, so a board that is not selected sends on 4, 8 and 12.
    void the_rhythm_of_state_reads()
    {
        QFETCH(bool, selected);
        QFETCH(QString, ticks);
        ReadRig rig(facts(true, selected));
        QStringList sent_on;
        for (int tick = 1; tick <= 12; ++tick) {
            const QStringList sent = rig.window_tick(rig.model, facts(true, selected));
            if (!sent.isEmpty()) {
                QCOMPARE(sent, QStringList{broadcast_state(0)});
                sent_on << QString::number(tick);
            }
        }
        QCOMPARE(sent_on.join(' '), ticks);
    }

    // Only the two settings particular to a listener go out: the sink state was already read with
    // the connection, and with ticks off no state cycle adds it.
    void a_change_of_role_reads_what_the_new_role_lacks()
    {
        ReadRig rig;
        PollFacts listener;
        listener.listener = true;
        listener.tick = false;
        const int before = rig.sent().size();
        rig.step(listener);
        QVERIFY2(rig.poller.status()->refreshing, "the listener's settings are still to be read");
        QVERIFY2(rig.poller.status()->device_name.text, "the status is not reset");
        rig.settle(rig.model, listener);
        QCOMPARE(rig.sent().mid(before), (QStringList{SINK_LOCATION, SINK_LANGUAGE}));
    }

    // The new role plans nothing during the pause. Afterwards the sink state is read before the
    // two settings even without a tick, unlike in a change of role outside a pause.
    void a_change_of_role_while_paused_waits_for_the_end_of_the_pause()
    {
        ReadRig rig;
        PollFacts listener = paused(RereadWords{});
        listener.listener = true;
        const int before = rig.sent().size();
        rig.step(listener);
        QVERIFY(rig.poller.queue().empty());
        listener.paused = false;
        listener.tick = false;
        rig.settle(rig.model, listener);
        QCOMPARE(rig.sent().mid(before), (QStringList{SINK_STATE, SINK_LOCATION, SINK_LANGUAGE}));
    }

    void a_query_both_due_and_a_state_read_stands_once()
    {
        PollRig rig;
        // The busy channel keeps the first query from leaving, so the whole plan can be read from
        // the queue.
        rig.channel->busy_elsewhere = true;
        PollFacts listener;
        listener.listener = true;
        rig.step(listener);
        rig.channel->busy_elsewhere = false;
        const std::vector<QString> queue = rig.poller.queue();
        QCOMPARE(std::count(queue.begin(), queue.end(), QString(SINK_STATE)), 1);
        // The connection reads come first and the listener's two settings last. SINK_STATE, wanted
        // twice, keeps its earlier place among the connection reads.
        QCOMPARE(queue, (std::vector<QString>{INPUT_LIST, INSTANCE_RANGE, DEVICE_NAME, USB_ID, SINK_STATE,
                                              broadcast_state(0), INPUT_SOURCE, SINK_LOCATION, SINK_LANGUAGE}));
    }

    // An error line without a number settles a configuration read like any refusal: it is not
    // asked again on every step, and the board stops being "read".
    void an_error_without_a_number_settles_the_read()
    {
        PollRig rig;
        FakeBoardModel model;
        rig.step();
        // Both limits end the loop if a refused read were sent again on every step, so the count
        // below fails instead of the test hanging.
        for (int i = 0; i < 100 && rig.channel->sent().size() < 200; ++i) {
            rig.step(facts(false));
            // Nothing open after a step means the read is complete; otherwise the last command
            // sent is the one to answer.
            if (rig.channel->open() == 0)
                break;
            if (rig.channel->sent().back().command == preset_read(0))
                rig.channel->answer("+CME ERROR:");
            else
                rig.answer(model);
        }
        QCOMPARE(rig.sent().count(preset_read(0)), 1);
        QVERIFY(!rig.poller.status()->refreshing);
        QCOMPARE(rig.poller.status()->preset.error, QString("the board answered +CME ERROR:"));
    }

    void a_pause_that_ends_without_a_worker_data()
    {
        QTest::addColumn<std::optional<RereadWords>>("rereads");
        QTest::addColumn<bool>("fresh");
        QTest::newRow("everything") << std::optional<RereadWords>(RereadWords{"name", "everything"}) << true;
        QTest::newRow("configuration") << std::optional<RereadWords>(RereadWords{"configuration"}) << false;
        QTest::newRow("none") << std::optional<RereadWords>() << false;
    }
    // The rereads take effect at the end of a pause even with no worker to send them to:
    // "everything" empties the status at once, also beside another word, while "configuration" or
    // no rereads leave the input list shown.
    void a_pause_that_ends_without_a_worker()
    {
        QFETCH(std::optional<RereadWords>, rereads);
        QFETCH(bool, fresh);
        ReadRig rig;
        rig.step(paused());
        rig.plugged = false;
        PollFacts ended;
        ended.rereads = rereads;
        rig.step(ended);
        QCOMPARE(!rig.poller.status()->inputs.text, fresh);
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in this .cpp, and it has
// to follow the class.
QTEST_GUILESS_MAIN(TestPollSchedule)
#include "tst_poll_schedule.moc"
