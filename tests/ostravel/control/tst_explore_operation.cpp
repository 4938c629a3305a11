// Exploring a scanned broadcast: the operation and its command, what the runner keeps of each
// answer, and the check that says why a broadcast cannot be explored now.
#include "ostravel/control/explore.h"
#include "ostravel/status/record.h"
#include "runner_bench.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::testing;

namespace {

// The lower-case identifier, the 0x prefix and the leading zero of the set id are there to expose
// a rewrite on the way to the command: a builder that turned 0x01 into 1 or 00 into 0 would fail
// the first test.
const Broadcast HALL("Hall", "0a2b", true, QString("c0:11:22:33:44:55"), QString("0x01"), QString("00"));

// A full answer with a line of another tag in third place. It declares one subgroup with one
// stream, and has no language, name or location line, so those must come out absent.
const QStringList ANSWER{"+PBSNKEXPLORE: PD,40000", "+PBSNKEXPLORE: SUBGROUPS,1", "+PBSNKSCAN: stray",
                         "+PBSNKEXPLORE: 0,CODEC,06,0000,0000", "+PBSNKEXPLORE: 0,STREAMS,1"};

// The three address parts may be absent one by one. The default identifier is a sendable one, so a
// row about the address has no second reason to be refused.
Broadcast with_address(std::optional<QString> address, std::optional<QString> type, std::optional<QString> set,
                       QString id = "1A2B3C")
{
    return Broadcast("Hall", std::move(id), false, std::move(address), std::move(type), std::move(set));
}

}  // namespace

// QTest carries column values in a QVariant, so Broadcast must be known as a metatype before
// addColumn<Broadcast>() and QFETCH can use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ostravel::Broadcast)

class TestExploreOperation : public QObject
{
    Q_OBJECT
private slots:
    void builds_one_step_from_the_broadcast()
    {
        const Operation op = explore_broadcast(HALL);
        QCOMPARE(op.title, QString("Explore a broadcast"));
        // Exploring just reads, so it must turn off both defaults of Operation, which are to count
        // as a change and to read the configuration again.
        QVERIFY(!op.changes);
        QCOMPARE(op.rereads, REREADS_NOTHING);
        QCOMPARE(op.note, QString("Reading the broadcast's streams can take a few seconds."));
        // The step's command takes this state as its argument, so the state is handed to it below
        // just as the operation was built with it.
        QCOMPARE(op.state, (OpState{{"subject", HALL}}));
        QCOMPARE(op.steps.size(), size_t(1));
        const Step& step = op.steps[0];
        QCOMPARE(step.key, QString("Explore"));
        // The text uses the display name, which is where "(encrypted)" comes from; the command
        // below carries no name at all.
        QCOMPARE(step.doing, QString("reading the streams of 'Hall (encrypted)'"));
        QCOMPARE(step.timeout, EXPLORE_TIMEOUT);
        QCOMPARE(step.left_behind, QString("nothing on the board was changed"));
        // The address fields go out exactly as the scan gave them.
        QCOMPARE(step.command(op.state), QString("AT+PBSNKEXPLORE=0a2b,\"c0:11:22:33:44:55\",0x01,00"));
    }

    // Four explores run on one bench, so every answer after the first has an earlier one to
    // replace.
    void keeps_what_the_board_answered()
    {
        RunnerBench bench;
        QVERIFY(bench.start(std::make_shared<const Operation>(explore_broadcast(HALL))));
        // The limit is checked on the command that was sent, and as a plain number, so it does not
        // simply repeat the EXPLORE_TIMEOUT check above.
        QCOMPARE(bench.channel->sent().front().timeout, 10.0);
        bench.ok_and_pass(ANSWER);
        QVERIFY(bench.runner.outcome()->ok);
        // This is bound by reference, so `first` below takes its own copy of the pointer to
        // compare with after the next run.
        const auto& explored = bench.runner.explored();
        QVERIFY(explored);
        QCOMPARE(explored->subject, HALL);
        // STREAMS,1 without a LOC line gives one entry with no location, not an empty list. The
        // three codec fields are joined again with commas.
        const ExploredSubgroup unnamed("06,0000,0000", std::nullopt, {std::nullopt});
        QCOMPARE(explored->structure, std::optional<ExploredStructure>(ExploredStructure(40000, {unnamed})));
        // ANSWER[2], the stray scan line, is left out; the others keep their order and their tag.
        QCOMPARE(explored->raw, (std::vector<QString>{ANSWER[0], ANSWER[1], ANSWER[3], ANSWER[4]}));

        // The same answer again is a new answer object: a window tells answers apart by identity.
        const ExploreAnswerPtr first = explored;
        QVERIFY(bench.start(std::make_shared<const Operation>(explore_broadcast(HALL))));
        bench.ok_and_pass(ANSWER);
        // Contents are compared first, then pointers. Holding `first` keeps the old object alive,
        // without which a new object could be given the same address and look identical.
        QCOMPARE(*bench.runner.explored(), *first);
        QVERIFY(bench.runner.explored() != first);

        // An answer without a structure still succeeds, and replaces the last one.
        QVERIFY(bench.start(std::make_shared<const Operation>(explore_broadcast(HALL))));
        // A delay without a subgroup count is not enough for a structure, but the line is still
        // kept in raw.
        bench.ok_and_pass({"+PBSNKEXPLORE: PD,1"});
        QVERIFY(bench.runner.outcome()->ok);
        QCOMPARE(bench.runner.explored()->structure, std::nullopt);
        QCOMPARE(bench.runner.explored()->raw, std::vector<QString>{"+PBSNKEXPLORE: PD,1"});
        QVERIFY(bench.start(std::make_shared<const Operation>(explore_broadcast(HALL))));
        // An answer of no lines also replaces the last one: raw must be empty here, not still hold
        // the PD line.
        bench.ok_and_pass();
        QCOMPARE(bench.runner.explored()->raw, std::vector<QString>{});
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("final");
        QTest::addColumn<QString>("message");
        // 116 and 120 have explanations that fit exploring, with the error's name and number
        // inside the sentence. 22 has no such text here and ends in a general sentence with
        // "(EINVAL 22)" behind it.
        QTest::newRow("timed out (116)")
            << "+CME ERROR: 116"
            << "the board could not read that broadcast in time (ETIMEDOUT 116) \u2014 it may not explore while its "
               "own broadcast is on, so stop that and try again, or explore from a board that is not broadcasting";
        QTest::newRow("source went away (120)")
            << "+CME ERROR: 120"
            << "the source stopped advertising while it was being read (EALREADY 120) \u2014 scan again and try again";
        QTest::newRow("anything else") << "+CME ERROR: 22" << "The board rejected that value. (EINVAL 22)";
    }
    void refusals()
    {
        QFETCH(QString, final);
        QFETCH(QString, message);
        RunnerBench bench;
        QVERIFY(bench.start(std::make_shared<const Operation>(explore_broadcast(HALL))));
        // A successful explore comes first so that there is an answer to keep. With none, `before`
        // would be null and the comparison at the end would also pass for a runner that clears its
        // answer.
        bench.ok_and_pass(ANSWER);
        const auto before = bench.runner.explored();
        // The failing explore is for another broadcast, so the answer kept afterwards still
        // belongs to HALL and not to the last subject asked for.
        QVERIFY(bench.start(std::make_shared<const Operation>(explore_broadcast(with_address("a", "1", "2")))));
        bench.channel->answer(final);
        bench.pass();
        const Outcome& outcome = *bench.runner.outcome();
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.message, message);
        QCOMPARE(outcome.left_behind, std::optional<QString>("nothing on the board was changed"));
        QVERIFY(!outcome.retry_offered);
        QCOMPARE(bench.runner.explored(), before);  // a failed explore keeps the last answer
        QVERIFY(!bench.runner.unsaved());
    }

    void checks_before_exploring_data()
    {
        QTest::addColumn<Broadcast>("broadcast");
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<bool>("state_read");
        QTest::addColumn<bool>("synced");
        QTest::addColumn<QString>("problem");
        const QString no_address = "the scan did not report this broadcast's address, which exploring it needs";
        const QString unsendable = "the scan reported an address this application cannot send, so this broadcast "
                                   "cannot be explored";
        // Later rows reuse this broadcast to vary just the board's condition, so the address
        // cannot be the reason for their texts.
        const Broadcast good = with_address("C0:01", "1", "0");
        QTest::newRow("explorable") << good << false << true << false << "-";
        // The board is unread, streaming and synced here as well, yet the address text is
        // expected: what the scan lacks is reported ahead of the board's condition.
        QTest::newRow("no address at all") << with_address({}, {}, {}) << true << false << true << no_address;
        // One absent part out of three is enough, and it gets the "did not report" text, while a
        // part that is present but unusable gets the other one.
        QTest::newRow("no set id") << with_address("C0:01", "1", {}) << false << true << false << no_address;
        QTest::newRow("type a word") << with_address("C0:01", "public", "0") << false << true << false << unsendable;
        // Type may be decimal or 0x hexadecimal, which is the form HALL uses, but not a word.
        QTest::newRow("type 0x01") << with_address("C0:01", "0x01", "0") << false << true << false << "-";
        QTest::newRow("set id a word") << with_address("C0:01", "1", "x") << false << true << false << unsendable;
        // The address goes out between double quotes, so a quote inside it would end the text too
        // early.
        QTest::newRow("quote in the address")
            << with_address("C0\"01", "1", "0") << false << true << false << unsendable;
        QTest::newRow("tab in the address") << with_address("C0\t01", "1", "0") << false << true << false << unsendable;
        // A carriage return ends an AT command line, so what follows it would reach the board as a
        // second command.
        QTest::newRow("CR in the address") << with_address("C0:01\rAT+CONFDEF", "1", "0") << false << true << false
                                           << unsendable;
        // Delete is 0x7f, above the printable ASCII characters, so a check for codes below the
        // blank would miss it.
        QTest::newRow("delete in the address") << with_address("C0:01\x7f", "1", "0") << false << true << false
                                               << unsendable;
        QTest::newRow("escape in the address") << with_address("\x1b[0mC0:01", "1", "0") << false << true << false
                                               << unsendable;
        // The text starts with a good number, so a reader that stops at the first non-digit would
        // accept it; the whole field has to be a number.
        QTest::newRow("quote at the end of the type") << with_address("C0:01", "1\"", "0") << false << true << false
                                                      << unsendable;
        // G is not a hexadecimal digit. The next row is hexadecimal throughout but one digit
        // longer than the default 1A2B3C, which passes.
        QTest::newRow("identifier beyond F") << with_address("C0:01", "1", "0", "1A2B3G") << false << true << false
                                             << unsendable;
        QTest::newRow("identifier of seven") << with_address("C0:01", "1", "0", "1A2B3C4") << false << true << false
                                             << unsendable;
        // Streaming is set too, but as long as the state is unread that flag is not relied on and
        // the unread text wins.
        QTest::newRow("state unread")
            << good << true << false << false << "the board's broadcast state has not been read yet";
        const QString broadcasting = "this board is broadcasting and may refuse to explore \u2014 stop the broadcast "
                                     "first, or explore from another board";
        QTest::newRow("streaming") << good << true << true << false << broadcasting;
        // With both flags set the broadcasting text comes first, so the listening text needs
        // streaming to be off.
        QTest::newRow("streaming and synced") << good << true << true << true << broadcasting;
        QTest::newRow("synced") << good << false << true << true
                                << "this board is listening to a broadcast \u2014 press Stop first, or explore from "
                                   "another board";
    }
    void checks_before_exploring()
    {
        QFETCH(Broadcast, broadcast);
        QFETCH(bool, streaming);
        QFETCH(bool, state_read);
        QFETCH(bool, synced);
        QFETCH(QString, problem);
        // No problem is an absent text, which value_or() turns into the "-" of the table.
        QCOMPARE(describe_explore_problem(broadcast, streaming, state_read, synced).value_or("-"), problem);
    }

    void knows_whether_the_state_was_read()
    {
        QVERIFY(!broadcast_state_read(nullptr));
        BoardStatus status;
        QVERIFY(!broadcast_state_read(&status));
        // A failed reading counts as read, since the board was asked. Just a missing status or an
        // untouched one gives false.
        status.broadcast = ostravel::test::failed(Reading{});
        QVERIFY(broadcast_state_read(&status));
        status.broadcast = ostravel::test::value("IDLE");
        QVERIFY(broadcast_state_read(&status));
    }
};

// The guiless main runs without a display. The moc file has to be included below because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestExploreOperation)
#include "tst_explore_operation.moc"
