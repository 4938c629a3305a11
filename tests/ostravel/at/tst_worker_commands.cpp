// Commands through a worker and a fake board on a pseudo-terminal: how answers become
// responses and transcript records, what is discarded before a command, refused texts, the
// silence run, and the bounds of the transcript.

#include "ostravel/at/worker.h"
#include "support/board_rig.h"
#include "support/scripted_port.h"
#include "support/waiting.h"
#include "support/worker_probe.h"

#include <QtTest>

#include <atomic>

using namespace ostravel::at;
using namespace ostravel::test;

namespace {

using Kind = CommandError::Kind;

// The records after the last "tx" of `command`.
QStringList traffic_of(const BoardWorker& worker, const QString& command)
{
    // The slice starts with the "tx" record itself, so callers compare it too. The match is on the
    // whole string: "tx AT" is not found in "tx AT+Q". A command that was never sent gives index
    // -1, and mid(-1) then returns the whole list.
    const QStringList all = traffic(worker);
    return all.mid(all.lastIndexOf("tx " + command));
}

}  // namespace

// Every test builds its own BoardRig, so no board or worker state passes from one to another. Qt
// Test runs a slot once for each row of the slot of the same name ending in _data.
class TestWorkerCommands : public QObject
{
    Q_OBJECT
private slots:
    // The answer as the board writes it (echo off), the response the caller gets and the
    // received records (wire form) in the transcript.
    void answers_data()
    {
        // Rows must stream their values in this order and with these types. A plain string literal
        // is stored as a QString, which is why "OK" fits the "final" column.
        QTest::addColumn<Reply>("reply");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("final");
        QTest::addColumn<QStringList>("received");
        const QString fffd(QChar(0xFFFD));
        QTest::newRow("echo, information, OK")
            << Reply::ok({"AT+Q", "+Q: 1"}) << QStringList{"+Q: 1"} << "OK"
            << QStringList{"rx AT+Q", "rx +Q: 1", "rx OK"};
        QTest::newRow("no echo") << Reply::ok({"+Q: 1"}) << QStringList{"+Q: 1"} << "OK"
                                 << QStringList{"rx +Q: 1", "rx OK"};
        // The blanks after the echo are gone from the received record too, and the line still
        // counts as the echo of AT+Q, so it stays out of the response.
        QTest::newRow("echo with trailing blanks") << Reply::raw("AT+Q  \r\n+Q: 1\r\nOK\r\n") << QStringList{"+Q: 1"}
                                                   << "OK" << QStringList{"rx AT+Q", "rx +Q: 1", "rx OK"};
        QTest::newRow("echo in other case stays") << Reply::ok({"at+q"}) << QStringList{"at+q"} << "OK"
                                                  << QStringList{"rx at+q", "rx OK"};
        QTest::newRow("only the first echo goes") << Reply::ok({"AT+Q", "AT+Q"}) << QStringList{"AT+Q"} << "OK"
                                                  << QStringList{"rx AT+Q", "rx AT+Q", "rx OK"};
        QTest::newRow("error") << Reply::error() << QStringList{} << "ERROR" << QStringList{"rx ERROR"};
        QTest::newRow("listed code") << Reply::cme("22") << QStringList{} << "+CME ERROR: 22"
                                     << QStringList{"rx +CME ERROR: 22"};
        QTest::newRow("unlisted code") << Reply::cme("7") << QStringList{} << "+CME ERROR: 7"
                                       << QStringList{"rx +CME ERROR: 7"};
        QTest::newRow("empty code") << Reply::cme("") << QStringList{} << "+CME ERROR:"
                                    << QStringList{"rx +CME ERROR:"};
        QTest::newRow("negative code") << Reply::cme("-5") << QStringList{} << "+CME ERROR: -5"
                                       << QStringList{"rx +CME ERROR: -5"};
        // The literal is split before "b" because a hex escape takes every hex digit that follows
        // it. The response gets one U+FFFD for the stray \xff and one for the unfinished pair
        // \xe2\x82, while the record keeps the bytes readable as escapes.
        QTest::newRow("invalid UTF-8") << Reply::ok({"+N: a\xff" "b\xe2\x82"}) << QStringList{"+N: a" + fffd + "b" + fffd}
                                       << "OK" << QStringList{"rx +N: a\\xffb\\xe2\\x82", "rx OK"};
        QTest::newRow("bidirectional override passes")
            << Reply::ok({"+N: \xe2\x80\xae" "evil"}) << QStringList{QString::fromUtf8("+N: \u202e" "evil")} << "OK"
            << QStringList{QString::fromUtf8("rx +N: \u202e" "evil"), "rx OK"};
        // No LF ever comes here, so a reader that waited for CR LF would run into the time-out
        // with the answer already in hand.
        QTest::newRow("OK ends at its CR") << Reply::raw("OK\r") << QStringList{} << "OK" << QStringList{"rx OK"};
        // The LF that arrives in a later write belongs to the line already ended by its CR. It
        // must neither make an empty line nor show up in a record.
        QTest::newRow("CR and LF written apart")
            << Reply::pieces({"+Q: 1\r", "\nOK\r", "\n"}) << QStringList{"+Q: 1"} << "OK"
            << QStringList{"rx +Q: 1", "rx OK"};
        // The two bytes of the last letter come in separate writes, so decoding has to wait for
        // the whole line. Decoding each read by itself would give two replacement characters.
        QTest::newRow("character written in two parts")
            << Reply::pieces({"+N: caf\xc3", "\xa9\r\nOK\r\n"}) << QStringList{QString::fromUtf8("+N: caf\u00e9")}
            << "OK" << QStringList{QString::fromUtf8("rx +N: caf\u00e9"), "rx OK"};
        // A discarded piece keeps its line end in the record, unlike an "rx" line. The LF that
        // closes "OK" is not part of the piece.
        QTest::newRow("line after the final line is kept as discarded")
            << Reply::raw("OK\r\n+LATE: 1\r\n") << QStringList{} << "OK"
            << QStringList{"rx OK", "drop +LATE: 1\r\n"};
        // The numbers 0 to 399 take 1090 digits, and each line has 11 further bytes, so the text
        // comes to 5490 bytes before any line ends. Each line also carries a valid three-byte
        // character and an invalid byte, so decoding is tested across many reads.
        QByteArrayList many;
        for (int i = 0; i < 400; ++i)
            many << "+EVT: " + QByteArray::number(i) + " \xe2\x80\xae\xff";
        // The two empty lists are not what is expected: answers() recognises this row by its name
        // and checks counts instead, so renaming the row means changing the name there too.
        QTest::newRow("burst of thousands of bytes") << Reply::ok(many) << QStringList{} << "OK" << QStringList{};
    }
    void answers()
    {
        QFETCH(Reply, reply);
        QFETCH(QStringList, lines);
        QFETCH(QString, final);
        QFETCH(QStringList, received);
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.on("AT+Q", reply);
        auto worker = rig.connected(board);
        // With the board's echo off, an "AT+Q" line can come only from the row's own reply, so
        // each row decides whether there is an echo and what it looks like.
        board.set_echo(false);
        const CommandFuture f = worker->submit("AT+Q");
        QVERIFY(settles(f));
        const Response response = f.value().value();
        QCOMPARE(response.final, final);
        if (QByteArray(QTest::currentDataTag()) == "burst of thousands of bytes") {
            QCOMPARE(response.lines.size(), 400);
            QCOMPARE(response.lines.at(399), QString::fromUtf8("+EVT: 399 \u202e\ufffd"));
            // 402 is the "tx" record, 400 information lines and the final OK.
            QCOMPARE(traffic_of(*worker, "AT+Q").size(), 402);
            return;
        }
        QCOMPARE(response.lines, lines);
        // Compared before close(), which sends ATE1 and so would add records after those of AT+Q.
        QCOMPARE(traffic_of(*worker, "AT+Q"), QStringList{"tx AT+Q"} + received);
        QVERIFY(worker->close());
    }

    // Input that waits on the port before a command is discarded and kept as one record.
    void waiting_input_is_dropped_before_a_command_data()
    {
        QTest::addColumn<QByteArray>("waiting");
        QTest::addColumn<QString>("record");
        QTest::newRow("line") << QByteArray("+BOOT: 1\r\n") << "+BOOT: 1\r\n";
        // A lone lead byte is not valid UTF-8, so the record shows it as the four characters \xc3.
        // Control characters are valid and pass as they are.
        QTest::newRow("byte above ASCII") << QByteArray("\xc3") << "\\xc3";
        QTest::newRow("control characters unchanged") << QByteArray("\x01\x1b[0m") << "\x01\x1b[0m";
    }
    void waiting_input_is_dropped_before_a_command()
    {
        QFETCH(QByteArray, waiting);
        QFETCH(QString, record);
        BoardRig rig;
        FakeBoard& board = rig.board();
        auto worker = rig.connected(board);
        board.send(waiting);
        // An idle worker reads nothing, so the bytes wait on the port until the next command.
        QVERIFY(wait_until([&] { return board.unread_by_program() == waiting.size(); }, 2000));
        // The wait above is for the full length. If the command went out with part of the input
        // still on its way, the rest would arrive after the discard and could be read as part of
        // the answer.
        const CommandFuture f = worker->submit("AT");
        QVERIFY(settles(f));
        QCOMPARE(f.value().value().final, QString("OK"));
        QCOMPARE(traffic_of(*worker, "AT").first(), "tx AT");
        const QStringList all = traffic(*worker);
        // The record has to stand directly before the command's "tx", which shows that the discard
        // is the last thing done before writing.
        QCOMPARE(all.at(all.lastIndexOf("tx AT") - 1), "drop " + record);
        QCOMPARE(all.count("drop " + record), 1);
    }

    // More input than a pseudo-terminal holds unread: an in-memory port stands in for it.
    void drop_record_keeps_the_first_bytes_and_counts_the_rest()
    {
        BoardRig rig;
        // The first list is the input already waiting, the second the answers to ATE0 and to the
        // ATE1 that close() sends.
        auto worker = rig.adopt(BoardWorker::start([] {
            return std::make_unique<ScriptedPort>(QByteArrayList{QByteArray(5000, 'z')},
                                                  QByteArrayList{"OK\r\n", "OK\r\n"});
        }));
        QVERIFY(settles(worker->ready()));
        QVERIFY(worker->close());
        // Of the 5000 bytes 4096 are kept, so 904 are counted. ATE0 has no echo record because the
        // scripted answers contain none.
        QCOMPARE(traffic(*worker), (QStringList{"drop " + QString(4096, 'z') + " [+904 bytes not recorded]",
                                                "tx ATE0", "rx OK", "tx ATE1", "rx OK"}));
    }

    // A received line keeps its first bytes in its record and counts the rest; the answer itself
    // holds the whole line.
    void received_record_keeps_the_first_bytes_and_counts_the_rest()
    {
        // The line is 4 + 5000 + 2 = 5006 bytes long. The record keeps 4096 of them, the 4 of "+N:
        // " and 4092 letters, and counts the other 910, which include both bytes of the last
        // character.
        const QByteArray line = "+N: " + QByteArray(5000, 'z') + "\xc3\xa9";
        BoardRig rig;
        auto worker = rig.adopt(BoardWorker::start([&] {
            return std::make_unique<ScriptedPort>(QByteArrayList{}, QByteArrayList{"OK\r\n", line + "\r\nOK\r\n", "OK\r\n"});
        }));
        const CommandFuture f = worker->submit("AT+N");
        QVERIFY(settles(f));
        QCOMPARE(f.value().value().lines, QStringList{QString::fromUtf8(line)});
        QVERIFY(worker->close());
        // Only three records are taken, since close() has already added those of ATE1.
        QCOMPARE(traffic_of(*worker, "AT+N").mid(0, 3),
                 (QStringList{"tx AT+N", "rx +N: " + QString(4092, 'z') + " [+910 bytes not recorded]", "rx OK"}));
    }

    void nothing_waiting_means_no_drop_record()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        auto worker = rig.connected(board);
        QVERIFY(settles(worker->submit("AT")));
        // ATE0 is itself echoed, as the echo is still on when the board receives it. The echo is
        // recorded although it is no part of an answer.
        QCOMPARE(traffic(*worker), (QStringList{"tx ATE0", "rx ATE0", "rx OK", "tx AT", "rx OK"}));
    }

    void start_up_output_is_dropped_before_ATE0()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.send("*** Booting ***\r\n");
        // The text must be on the port before the worker connects, or ATE0 could go out with
        // nothing to discard.
        QVERIFY(wait_until([&] { return board.unread_by_program() > 0; }, 2000));
        auto worker = rig.connected(board);
        QCOMPARE(traffic(*worker).first(), QString("drop *** Booting ***\r\n"));
        QCOMPARE(worker->state(), WorkerState::Connected);
    }

    // A text that would not go on the wire as exactly one command is refused unsent.
    void unsendable_text_is_refused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("letter outside ASCII") << QString::fromUtf8("AT+NAME=caf\u00e9");
        // Sent as it stands, this would reach the board as two commands and bring two answers for
        // one future.
        QTest::newRow("carriage return") << "AT+A\rAT+B";
        QTest::newRow("line feed") << "AT+A\n";
        QTest::newRow("tab") << "AT+A\tB";
        QTest::newRow("delete") << "AT+A\x7f";
        // The nul is appended as a QChar because a string literal converted to QString ends at its
        // first nul.
        QTest::newRow("nul") << QString("AT+A") + QChar(0);
    }
    void unsendable_text_is_refused()
    {
        QFETCH(QString, text);
        BoardRig rig;
        FakeBoard& board = rig.board();
        auto worker = rig.connected(board);
        const QByteArray before = board.received_bytes();
        const CommandFuture refused = worker->submit(text);
        const CommandFuture next = worker->submit("AT");
        // Only the second command is waited for. Commands are taken in order, so the refused one
        // must have its error by then.
        QVERIFY(settles(next));
        QCOMPARE(error_kind(refused), int(Kind::EncodingError));
        QVERIFY(!refused.error().value().message.isEmpty());
        QCOMPARE(next.value().value().final, QString("OK"));
        // The comparison covers all bytes since the snapshot, so even a part of the refused text
        // on the wire would fail it.
        QCOMPARE(board.received_bytes(), before + "AT\r");
        QVERIFY(!traffic(*worker).contains("tx " + text));
        QVERIFY(wait_until([&] { return worker->pending() == 0; }, 2000));
    }

    void command_without_an_answer_completes_once_written()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        auto worker = rig.connected(board);
        // With false as the last argument the future completes without a response, so its value is
        // an empty optional and not an error.
        const CommandFuture f = worker->submit("AT+FIRE", 2.0, false);
        QVERIFY(settles(f));
        QVERIFY(!f.failed());
        QVERIFY(!f.value().has_value());
        QVERIFY(board.wait_for_command("AT+FIRE", 2000));
        // The fake board answers this unknown command with ERROR. That has to be waiting before AT
        // is submitted, or there would be nothing to discard ahead of it.
        QVERIFY(wait_until([&] { return board.unread_by_program() > 0; }, 2000));
        QVERIFY(settles(worker->submit("AT")));
        // The board's answer to it is discarded before the next command.
        QCOMPARE(traffic_of(*worker, "AT+FIRE"), (QStringList{"tx AT+FIRE", "drop ERROR\r\n", "tx AT", "rx OK"}));
        QVERIFY(!worker->silence());
    }

    void command_cancelled_before_its_turn_is_skipped()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        // The 200 ms delay keeps the worker busy, so that AT+SKIP is still queued when it is
        // cancelled.
        board.on("AT+SLOW", Reply::ok().late(200));
        auto worker = rig.connected(board);
        const CommandFuture slow = worker->submit("AT+SLOW");
        CommandFuture skipped = worker->submit("AT+SKIP");
        QVERIFY(skipped.cancel());
        const CommandFuture last = worker->submit("AT");
        QVERIFY(settles(last));
        QVERIFY(skipped.cancelled());
        QCOMPARE(board.commands(), (QByteArrayList{"ATE0", "AT+SLOW", "AT"}));
        QVERIFY(!traffic(*worker).contains("tx AT+SKIP"));
        // A skipped command must also leave the pending count, or the count would never return to
        // zero.
        QVERIFY(wait_until([&] { return worker->pending() == 0; }, 2000));
    }

    // Commands that get nothing back extend one run; a gap of more than 30 s starts a new one;
    // any line from the board ends it.
    void silence_runs_follow_the_clock()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.on("AT+S", Reply::silent());
        board.on("AT+HALF", Reply::lines({"+HALF: 1"}));
        // Atomic because the worker reads this clock while the test sets it.
        std::atomic<double> now{100.0};
        auto worker = rig.connected(board, {}, [&] { return now.load(); });
        const auto unanswered = [&](double at) {
            now = at;
            // The test's clock stands still during the command, and yet it times out: the 0.05 s
            // run on real time, and the test's clock only dates the silence.
            const CommandFuture f = worker->submit("AT+S", 0.05);
            settles(f);
            return f.error().value_or(CommandError{}).message;
        };
        QCOMPARE(unanswered(100.0), QString("No response to AT+S in 0.05s."));
        // The three values are the time of the first unanswered command, the number of them and
        // the time of the latest.
        QCOMPARE(worker->silence().value(), (Silence{100.0, 1, 100.0}));
        unanswered(110.0);
        unanswered(120.0);
        QCOMPARE(worker->silence().value(), (Silence{100.0, 3, 120.0}));
        unanswered(150.0);  // exactly 30.0 s later: the same run
        QCOMPARE(worker->silence().value(), (Silence{100.0, 4, 150.0}));
        // The gap is measured from the latest unanswered command, not from the start of the run:
        // 150 - 120 = 30.0 keeps the run, though it began 50 s earlier, and 180.5 - 150 = 30.5
        // ends it.
        unanswered(180.5);  // 30.5 s later: a new run
        QCOMPARE(worker->silence().value(), (Silence{180.5, 1, 180.5}));

        // The line has to arrive before the time-out for the run to end: leave room for a slow
        // machine, since the command times out in any case.
        const CommandFuture half = worker->submit("AT+HALF", 1.0);
        QVERIFY(settles(half));
        QCOMPARE(error_kind(half), int(Kind::CommandTimeout));
        // The command failed for want of a final line, but the board did send one line, and that
        // is enough to end the run.
        QVERIFY(!worker->silence());

        unanswered(200.0);
        QVERIFY(worker->silence());
        QVERIFY(settles(worker->submit("AT+FIRE", 1.0, false)));
        QVERIFY(worker->silence());  // a command without an answer leaves the run alone
        QVERIFY(settles(worker->submit("AT")));
        QVERIFY(!worker->silence());
    }

    void transcript_keeps_the_newest_records()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        auto worker = rig.connected(board);
        board.set_echo(false);
        // The three records are ATE0, its echo and its OK, numbered 0 to 2.
        QCOMPARE(worker->transcript().size(), size_t(3));
        CommandFuture last;
        for (int i = 0; i < 299; ++i)
            last = worker->submit("AT");
        QVERIFY(settles(last, 20000));
        const std::vector<TranscriptRecord> records = worker->transcript();
        QCOMPARE(records.size(), TRANSCRIPT_MAX);
        // 299 commands add two records each, so 3 + 598 = 601 records are numbered 0 to 600. The
        // newest 500 are 101 to 600, and the numbers do not start again when old records go.
        QCOMPARE(records.front().seq, qint64(101));
        QCOMPARE(records.back().seq, qint64(600));
        for (size_t i = 1; i < records.size(); ++i) {
            QCOMPARE(records[i].seq, records[i - 1].seq + 1);
            QVERIFY(records[i].when >= records[i - 1].when);
        }
    }

    void log_sees_every_record_and_its_failures_change_nothing_data()
    {
        QTest::addColumn<bool>("throwing");
        QTest::newRow("quiet log") << false;
        QTest::newRow("log that throws") << true;
    }
    void log_sees_every_record_and_its_failures_change_nothing()
    {
        QFETCH(bool, throwing);
        BoardRig rig;
        FakeBoard& board = rig.board();
        board.on("AT+Q", Reply::ok({"+Q: 1"}));
        // The log callback and the test both use the list, so each takes this lock. Lock and list
        // are declared before the worker and therefore outlive it.
        std::mutex guard;
        QStringList logged;
        auto worker = rig.connected(board, [&](const QString& direction, const QString& text) {
            {
                std::lock_guard lock(guard);
                logged << direction + " " + text;
            }
            // Thrown after the record is stored, and from the first record on, so the worker has
            // to get through connecting, the command and closing with every log call failing.
            if (throwing)
                throw std::runtime_error("log failed");
        });
        const CommandFuture f = worker->submit("AT+Q");
        QVERIFY(settles(f));
        QCOMPARE(f.value().value().lines, QStringList{"+Q: 1"});
        // Closing first puts the records of ATE1 in both lists before they are compared.
        QVERIFY(worker->close());
        std::lock_guard lock(guard);
        QCOMPARE(logged, traffic(*worker));
        QCOMPARE(logged.mid(3), (QStringList{"tx AT+Q", "rx +Q: 1", "rx OK", "tx ATE1", "rx OK"}));
    }

    // Lines a board sends between commands never end up in the next answer.
    void unprompted_burst_between_commands_is_dropped_whole()
    {
        BoardRig rig;
        FakeBoard& board = rig.board();
        auto worker = rig.connected(board);
        board.send(Reply::burst(4000));
        // All 4000 bytes must be unread before the command is submitted, as a later part could
        // make a second record or get into the answer.
        QVERIFY(wait_until([&] { return board.unread_by_program() == 4000; }, 2000));
        const CommandFuture f = worker->submit("AT");
        QVERIFY(settles(f));
        QCOMPARE(f.value().value(), (Response{{}, "OK"}));
        const QStringList drops = traffic(*worker).filter(QRegularExpression("^drop "));
        QCOMPARE(drops.size(), 1);
        // "drop " is 5 characters and the burst 4000, which is below the 4096 a record keeps, so
        // no count of unrecorded bytes is added.
        QCOMPARE(drops.first().size(), 4005);
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWorkerCommands)
#include "tst_worker_commands.moc"
