// The registry of status pollers: one poller per board key for as long as the key is among the
// records, each stepped with what the window knows of its board, and the window's questions.
#include "support/metatypes.h"
#include "support/poll_rig.h"

#include "ostravel/control/runners.h"
#include "ostravel/status/pollers.h"
#include "ostravel/status/queries.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// A board as the tests see it. A Board made from a key alone gets a channel of its own, while
// copying a Board, or passing a channel in, shares the channel. That sharing lets a test keep the
// same connection across a rebuilt list.
struct Board
{
    QString key;
    std::shared_ptr<testing::FakeChannel> channel = std::make_shared<testing::FakeChannel>();
    QString state = QStringLiteral("connected");

    PolledBoard view() const { return {BoardLink{key, state, channel}, QStringLiteral("1.2.2")}; }
    // Answers whatever is open from the board model.
    void answer(const FakeBoardModel& model) const
    {
        // A board whose channel was set to null stands for one without a worker and has nothing to
        // answer.
        if (!channel)
            return;
        for (const auto& sent : channel->sent()) {
            if (!sent.future.done()) {
                const at::Response response = model_response(model, sent.command);
                channel->answer(response.final, response.lines);
            }
        }
    }
};

// Couples the registry with simulated boards. Tests edit the boards list or the model directly,
// and the next update carries the change to the pollers.
struct Rig
{
    StatusPollers pollers;
    FakeBoardModel model;
    std::vector<Board> boards;

    std::vector<PolledBoard> views() const
    {
        std::vector<PolledBoard> out;
        for (const Board& b : boards)
            out.push_back(b.view());
        return out;
    }
    // Polls first and answers afterwards, so the returned statuses do not yet reflect the answers
    // given here. A test that wants to see them needs a further update.
    BoardStatuses update(const PollPass& pass = {})
    {
        BoardStatuses statuses = pollers.update(views(), pass);
        for (const Board& b : boards)
            b.answer(model);
        return statuses;
    }
    // Updates between ticks until no board is being read.
    void settle(PollPass pass = {})
    {
        pass.tick = false;
        // The limit of 200 rounds keeps a poller that never finishes from hanging the run; the
        // test's later checks then fail instead.
        for (int i = 0; i < 200 && !pollers.refreshing_keys().empty(); ++i)
            update(pass);
    }
    // The key must be among the boards, since the search result is dereferenced unchecked. The
    // reference points into the vector, so it must not be used after boards is reassigned or
    // grown.
    Board& board(const QString& key)
    {
        return *std::find_if(boards.begin(), boards.end(), [&](const Board& b) { return b.key == key; });
    }
};

// Keeps the order in which the statuses iterate, so a comparison also checks that they follow the
// order of the boards given.
QStringList keys_of(const BoardStatuses& statuses)
{
    QStringList keys;
    for (const auto& entry : statuses)
        keys << entry.first;
    return keys;
}

// Two steps that send AT+ONE and AT+TWO, after which the device name is to be read again.
OperationPtr rename_board()
{
    const auto step = [](const QString& key, const QString& command) {
        // The command is captured by value because the Step outlives this call and produces its
        // text later.
        return Step(key, "doing " + key, "left by " + key, "unknown after " + key,
                    [command](const OpState&) { return command; });
    };
    Operation op("Rename", Steps{step("one", "AT+ONE"), step("two", "AT+TWO")});
    op.rereads = {QString(REREAD_NAME)};
    return std::make_shared<const Operation>(std::move(op));
}

// A std::set iterates in ascending order, so the list comes out sorted whatever the order of the
// boards.
QStringList sorted(const std::set<QString>& keys)
{
    return QStringList(keys.begin(), keys.end());
}

}  // namespace

class TestStatusPollers : public QObject
{
    Q_OBJECT
private slots:
    void a_new_key_is_polled_in_the_same_call()
    {
        Rig rig;
        rig.boards = {Board{"B"}, Board{"A"}};
        const BoardStatuses statuses = rig.update();
        QCOMPARE(keys_of(statuses), (QStringList{"B", "A"}));
        QCOMPARE(*statuses.find("A"), rig.pollers.poller("A")->status());
        // One command has gone out although it was already answered: the next connect read waits
        // for the next update. That is also why both keys still count as refreshing below.
        QCOMPARE(rig.board("A").channel->commands(), QStringList{INPUT_LIST});
        QCOMPARE(sorted(rig.pollers.refreshing_keys()), (QStringList{"A", "B"}));
        rig.settle();
        QVERIFY(rig.pollers.refreshing_keys().empty());
        QCOMPARE((*rig.update().find("A"))->device_name.text, QString("ZB310"));
    }

    void a_key_that_leaves_is_forgotten()
    {
        Rig rig;
        rig.boards = {Board{"A"}, Board{"B"}};
        rig.update();
        rig.settle();
        const auto before = rig.pollers.poller("A")->status();
        // The braces are evaluated before the assignment, so B's channel is copied out of the old
        // list in time. Keeping that channel leaves B connected as before while A disappears.
        rig.boards = {Board{"B", rig.board("B").channel}};
        QCOMPARE(keys_of(rig.update()), QStringList{"B"});
        QVERIFY(!rig.pollers.poller("A"));
        QVERIFY(!rig.pollers.instances().count("A"));

        // Back under the same key, on the same channel even: a fresh poller and a fresh status.
        Board back{"A"};
        rig.boards.push_back(back);
        const BoardStatuses statuses = rig.update();
        QCOMPARE(keys_of(statuses), (QStringList{"B", "A"}));
        // Compares the records themselves, not their contents: a kept poller would hand back the
        // old one. The missing device name then shows that no earlier reading was carried over.
        QVERIFY(*statuses.find("A") != before);
        QVERIFY(!(*statuses.find("A"))->device_name.text);
    }

    void the_selected_board_is_read_each_tick_and_the_others_every_fourth_data()
    {
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<int>("a_reads");
        QTest::addColumn<int>("b_reads");
        // Eight ticks are two full turns of four, so an unselected board is read twice wherever in
        // its turn the count starts. With no selection, no board is slowed down.
        QTest::newRow("A selected") << std::optional<QString>("A") << 8 << 2;
        QTest::newRow("none selected") << std::optional<QString>() << 8 << 8;
    }
    void the_selected_board_is_read_each_tick_and_the_others_every_fourth()
    {
        QFETCH(std::optional<QString>, selected);
        QFETCH(int, a_reads);
        QFETCH(int, b_reads);
        Rig rig;
        rig.boards = {Board{"A"}, Board{"B"}};
        PollPass pass;
        pass.selected = selected;
        rig.update(pass);
        rig.settle(pass);
        // Counted after settling, so that the connect reads do not mix with the periodic ones
        // compared below.
        const int a = rig.board("A").channel->commands().size();
        const int b = rig.board("B").channel->commands().size();
        for (int tick = 0; tick < 8; ++tick)
            rig.update(pass);
        // QStringList(n, text) builds n copies of the text, so the comparison fixes both the
        // number of reads and that nothing else was sent.
        QCOMPARE(rig.board("A").channel->commands().mid(a), QStringList(a_reads, broadcast_state(0)));
        QCOMPARE(rig.board("B").channel->commands().mid(b), QStringList(b_reads, broadcast_state(0)));
    }

    // The words of one board reach its poller only; a board without an entry gets none, which
    // reads the configuration again.
    void re_read_words_go_to_their_board()
    {
        Rig rig;
        rig.boards = {Board{"A"}, Board{"B"}};
        rig.update();
        rig.settle();
        const auto a_before = rig.pollers.poller("A")->status();
        const auto b_before = rig.pollers.poller("B")->status();
        // Both boards must be paused first, because the words matter when a pause ends. The
        // following pass names no paused keys, which ends it for both at once.
        PollPass pause;
        pause.paused = {"A", "B"};
        rig.update(pause);
        QVERIFY(rig.pollers.refreshing_keys().empty());
        PollPass ended;
        ended.rereads = std::map<QString, RereadWords>{{"A", RereadWords{"name"}}};
        // Without a tick no periodic read mixes in, and what starts here comes from the words or
        // their absence.
        ended.tick = false;
        rig.update(ended);
        QCOMPARE(rig.pollers.poller("A")->status(), a_before);  // narrow words: same record
        QVERIFY(rig.pollers.poller("B")->status() != b_before);  // none: read again afresh
        QCOMPARE(sorted(rig.pollers.refreshing_keys()), QStringList{"B"});
    }

    void the_listener_role_comes_from_the_pass()
    {
        Rig rig;
        rig.boards = {Board{"A"}};
        PollPass pass;
        pass.listeners = {"A"};
        rig.update(pass);
        rig.settle(pass);
        // The listeners are passed while settling too, so the count starts with the role already
        // in force. The next tick then reads the sink state in place of the broadcast state.
        const int before = rig.board("A").channel->commands().size();
        rig.update(pass);
        QCOMPARE(rig.board("A").channel->commands().mid(before), QStringList{SINK_STATE});
    }

    void names_read_and_instances()
    {
        Rig rig;
        rig.model.edit([](FakeBoardState& s) {
            // The model holds instance 2 alone, so the expected 2 must come from the board's
            // answer and not from a default first instance.
            s.instances = {{2, FakeInstance{}}};
        });
        rig.boards = {Board{"A"}, Board{"B"}};
        rig.update();
        // The first update has not taken in a name yet, so no key is reported until the reads have
        // settled.
        QVERIFY(rig.pollers.names_read().empty());
        rig.settle();
        QCOMPARE(rig.pollers.instances(), (std::map<QString, int>{{"A", 2}, {"B", 2}}));
        QCOMPARE(sorted(rig.pollers.names_read()), (QStringList{"A", "B"}));

        PollPass pause;
        pause.paused = {"A"};
        rig.update(pause);
        // Index 1 is B. With A paused and B without a channel, each key is left out for its own
        // reason.
        rig.boards[1].channel = nullptr;
        rig.update(pause);
        QVERIFY2(rig.pollers.names_read().empty(), "a paused board and one without a worker are left out");
    }

    // The window's pass with a runner on the same channel: the operation's commands wait behind
    // at most the one poll in flight, polling sends nothing while the operation runs, and its
    // words are read again when it ends.
    void an_operation_pauses_polling_and_leaves_words_to_read()
    {
        Rig rig;
        rig.boards = {Board{"A"}};
        rig.update();
        rig.settle();
        OperationRunners runners;
        const auto channel = rig.board("A").channel;
        // The runners go first so that the pollers learn of a pause or of words to read in the
        // same pass. Rig::update is not used, because it would answer every open command at once,
        // while this test decides when each answer arrives.
        const auto pass = [&](bool tick) {
            runners.update({rig.board("A").view().link});
            PollPass facts;
            facts.paused = runners.paused_keys();
            facts.rereads = runners.rereads();
            facts.tick = tick;
            rig.pollers.update(rig.views(), facts);
        };
        pass(true);
        QCOMPARE(channel->sent().back().command, broadcast_state(0));  // in flight
        const int polls = int(channel->sent().size());
        QVERIFY(runners.runner("A")->start(rig.board("A").view().link, rename_board()));
        QCOMPARE(channel->open(), 2);  // the operation's first command waits behind the poll

        // At most one answer per round, with a tick on every other pass, so ticks fall due while
        // the operation is running. The command list checked at the end shows that they sent
        // nothing.
        for (int i = 0; i < 10 && runners.runner("A")->busy(); ++i) {
            if (channel->open() > 0)
                channel->answer_ok();
            pass(i % 2 == 0);
        }
        QVERIFY(!runners.runner("A")->busy());
        // The pass in which the operation ended still holds polling back, so that an
        // operation ending within one pass is never missed; the next pass asks what its
        // words name.
        QVERIFY(runners.paused_keys().count("A") == 1);
        pass(false);
        QVERIFY(runners.paused_keys().empty());
        QCOMPARE(channel->commands().mid(polls), (QStringList{"AT+ONE", "AT+TWO", DEVICE_NAME}));
        // The name read was sent but not answered, so it is still due. It stands alone, which
        // shows that the words did not bring back the whole set of connect reads.
        QCOMPARE(rig.pollers.poller("A")->connect_due(), std::vector<QString>{DEVICE_NAME});
    }

    void a_re_read_needs_the_very_connection_the_poller_holds_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("reads");
        QTest::newRow("no record") << "none" << true;
        QTest::newRow("its connection") << "same" << true;
        QTest::newRow("another connection") << "other" << false;
        QTest::newRow("not connected") << "unresponsive" << false;
        QTest::newRow("no worker") << "unplugged" << false;
    }
    void a_re_read_needs_the_very_connection_the_poller_holds()
    {
        QFETCH(QString, record);
        QFETCH(bool, reads);
        Rig rig;
        rig.boards = {Board{"A"}};
        rig.update();
        rig.settle();
        const auto before = rig.pollers.poller("A")->status();
        // A copy, so the changes below do not touch the rig's board. It shares the channel, which
        // makes the unchanged copy count as the same connection.
        Board current = rig.board("A");
        if (record == "other")
            current.channel = std::make_shared<testing::FakeChannel>();
        // The row's own text serves as the state, which differs from the connected state the board
        // started with.
        if (record == "unresponsive")
            current.state = record;
        if (record == "unplugged")
            current.channel = nullptr;
        const PolledBoard view = current.view();
        rig.pollers.refresh("A", record == "none" ? nullptr : &view);
        // A refresh that is accepted replaces the record and marks the key as refreshing at once,
        // with no update in between. A refused one leaves both alone.
        QCOMPARE(rig.pollers.poller("A")->status() != before, reads);
        QCOMPARE(!rig.pollers.refreshing_keys().empty(), reads);
        // A key without a poller must be tolerated; the test merely has to get past this call.
        rig.pollers.refresh("nobody");
    }
};

QTEST_GUILESS_MAIN(TestStatusPollers)
#include "tst_status_pollers.moc"
