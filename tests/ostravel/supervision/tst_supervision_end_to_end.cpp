// The supervisor against fake boards on pseudo-terminals, through the real board workers and
// serial-port code, the boards listed through the port-list file as the program would see them.
// Waits are conditions with deadlines; the supervisor's clock is faked where only its readings
// matter, so the 30-second and back-off times cost nothing.

#include "ostravel/at/qt_serial_io.h"
#include "ostravel/sessionlog/sessionlog.h"
#include "ostravel/supervision/supervisor.h"
#include "support/board_rig.h"
#include "support/port_list_file.h"
#include "support/record_file.h"
#include "support/waiting.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>

using namespace ostravel;

namespace {

struct EndToEnd
{
    test::BoardRig boards;
    test::PortListFile list;
    // Read by the workers' threads when the supervisor's clock is shared with them.
    std::atomic<double> now{1000.0};
    QStringList lines;
    QStringList adopted;
    std::unique_ptr<Supervisor> supervisor;

    // `fake_clock`: the supervisor reads `now`; `shared_clock`: its workers stamp silence on it;
    // `record`: every worker's traffic goes into it, as start-up wires it.
    explicit EndToEnd(bool fake_clock = false, bool shared_clock = false,
                      std::shared_ptr<SessionLog> record = nullptr)
    {
        Supervisor::Hooks hooks;  // the port listing is the program's own, through the file
        hooks.log = [this](const QString& line) { lines << line; };
        hooks.on_board = [this](const QString& device) { adopted << device; };
        if (fake_clock)
            hooks.clock = [this] { return now.load(); };
        hooks.open_worker = [this, shared_clock, record](const QString& device) {
            if (record) {
                return boards.adopt(at::BoardWorker::open(device, [record, device](const QString& way, const QString& text) {
                    record->wire(device, way, text);
                }));
            }
            if (!shared_clock)
                return boards.adopt(at::BoardWorker::open(device));
            return boards.adopt(at::BoardWorker::start(
                [device] { return std::make_unique<at::QtSerialIo>(device, 50, 2000); }, {},
                [this] { return now.load(); }));
        };
        supervisor = std::make_unique<Supervisor>(hooks);
    }
    ~EndToEnd()
    {
        supervisor->close();
        supervisor->wait_closed(2.0);
    }

    std::shared_ptr<const BoardRecord> record(const QString& key) const
    {
        for (const auto& board : supervisor->boards()) {
            if (board->key == key)
                return board;
        }
        return nullptr;
    }
    bool connected(const test::FakeBoard& board) const
    {
        const auto found = record(board.port_info().serial.value_or(QString()));
        return found && found->state == BoardState::Connected;
    }
    // Ticks until `condition` holds; false at the deadline.
    template <class Condition>
    bool tick_until(Condition condition, int timeout_ms = 5000)
    {
        return test::wait_until([&] {
            supervisor->tick();
            return condition();
        }, timeout_ms);
    }
};

}  // namespace

class TestSupervisionEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void adopts_two_boards_under_their_serials()
    {
        EndToEnd run;
        test::FakeBoard& first = run.boards.board();
        test::FakeBoard& second = run.boards.board();
        first.set_firmware_version("1.2.3");
        second.set_firmware_version("1.3.0-rc2");
        QVERIFY(run.list.list({&first, &second}));
        QVERIFY(run.tick_until([&] { return run.connected(first) && run.connected(second); }));
        const auto a = run.record(*first.port_info().serial);
        const auto b = run.record(*second.port_info().serial);
        QCOMPARE(a->firmware, std::optional<QString>("1.2.3"));
        QCOMPARE(b->firmware, std::optional<QString>("1.3.0-rc2"));
        QCOMPARE(a->port, std::optional<QString>(first.device()));
        QCOMPARE(b->serial, second.port_info().serial);
        QVERIFY(a->worker != b->worker);
        QCOMPARE(run.supervisor->boards().size(), size_t(2));
        QCOMPARE(QSet<QString>(run.adopted.begin(), run.adopted.end()),
                 QSet<QString>({first.device(), second.device()}));
        QVERIFY(run.lines.contains("  CONNECTED " + *first.port_info().serial + " on " + first.device()
                                   + " (fw 1.2.3)"));
        // The board saw the echo turned off before the firmware query.
        QCOMPARE(first.commands().mid(0, 2), QByteArrayList({"ATE0", "AT+CGMR"}));
    }

    void opens_a_port_answering_error_once_while_listed()
    {
        EndToEnd run;
        test::FakeBoard& board = run.boards.board();
        board.on("AT+CGMR", test::Reply::error());
        QVERIFY(run.list.list({&board}));
        const QString rejected = "  reject " + board.device() + ": answered, not a board; silences=0 retry_at=None";
        QVERIFY(run.tick_until([&] { return run.lines.contains(rejected); }));
        for (int i = 0; i < 20; ++i)
            run.supervisor->tick();
        QCOMPARE(run.lines.filter("  probing " + board.device()).size(), 1);
        QCOMPARE(board.commands().count("ATE0"), 1);
        QVERIFY(run.supervisor->boards().empty());
    }

    void probes_a_silent_port_again_at_the_back_off_time()
    {
        EndToEnd run(true);
        test::FakeBoard& board = run.boards.board();
        board.set_mute(true);
        QVERIFY(run.list.list({&board}));
        const QString key = *board.port_info().serial;
        // The worker gives up on "ATE0" after its own time-out; the probe fails as silent.
        QVERIFY(run.tick_until([&] { return run.record(key)->state == BoardState::Unresponsive; }, 4000));
        QVERIFY(run.lines.contains("  reject " + board.device() + ": silent; silences=1 retry_at=1003.0"));
        QCOMPARE(run.lines.filter("  probing ").size(), 1);
        // Its port waits for the failed probe's worker to let go, then for the retry time.
        const QString waiting = "  skip " + board.device() + ": rejected (retry at 1003.0)";
        QVERIFY(run.tick_until([&] { return run.lines.last() == waiting; }, 2000));
        run.now = 1002.9;
        run.supervisor->tick();
        QCOMPARE(run.lines.filter("  probing ").size(), 1);
        run.now = 1003.0;
        run.supervisor->tick();
        QCOMPARE(run.lines.filter("  probing ").size(), 2);
        QCOMPARE(run.record(key)->state, BoardState::Identifying);
        QVERIFY(test::wait_until([&] { return board.commands().count("ATE0") == 2; }, 2000));
    }

    void retires_a_board_silent_for_thirty_seconds()
    {
        EndToEnd run(true, true);
        test::FakeBoard& board = run.boards.board();
        QVERIFY(run.list.list({&board}));
        QVERIFY(run.tick_until([&] { return run.connected(board); }));
        const auto record = run.record(*board.port_info().serial);
        const auto worker = record->worker;
        board.set_mute(true);
        for (int i = 0; i < 3; ++i)
            worker->submit("AT+BASSRC?", 0.05);
        QVERIFY(test::wait_until([&] { return worker->silence() && worker->silence()->unanswered == 3; }, 3000));
        QCOMPARE(worker->silence()->since, 1000.0);
        run.now = 1029.9;
        run.supervisor->tick();
        QCOMPARE(record->state, BoardState::Connected);
        run.now = 1030.0;
        run.supervisor->tick();
        // Retired; still listed, so probed anew once its worker has let go of the port.
        QVERIFY(record->state != BoardState::Connected);
        QVERIFY(record->worker != worker);
        QVERIFY(run.lines.contains("  retire " + record->key + " on " + board.device()
                                   + ": silent: 3 commands unanswered in 30s"));
    }

    void retires_an_unplugged_board_on_the_next_tick()
    {
        EndToEnd run;
        test::FakeBoard& board = run.boards.board();
        QVERIFY(run.list.list({&board}));
        QVERIFY(run.tick_until([&] { return run.connected(board); }));
        const auto record = run.record(*board.port_info().serial);
        board.hang_up();
        QVERIFY(run.list.list({}));
        run.supervisor->tick();
        QCOMPARE(record->state, BoardState::Disconnected);
        QVERIFY(run.lines.contains("  retire " + record->key + " on " + board.device() + ": port gone"));
    }

    // A board that answers after the time-out: "ATE0" during a probe, or a command once adopted,
    // each next command sent as soon as the one before has failed. `late_ms` is when the board
    // answers each command (0: at once); a query's answer names its place in the list.
    void late_answers_data()
    {
        QTest::addColumn<int>("ate0_late_ms");
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<QList<int>>("late_ms");
        QTest::addColumn<QStringList>("outcomes");
        const QString setter = QStringLiteral("AT+BTDEVNAME=\"Desk\"");
        const QString query = QStringLiteral("AT+BTDEVNAME?");
        QTest::newRow("ATE0 answered 2.1 s late") << 2100 << QStringList{} << QList<int>{} << QStringList{};
        QTest::newRow("ATE0 answered 2.9 s late") << 2900 << QStringList{} << QList<int>{} << QStringList{};
        QTest::newRow("a setter answered just after its time-out")
            << 0 << QStringList{setter, query} << QList<int>{2150, 0}
            << QStringList{"timed out", "+BTDEVNAME: \"2\" / OK"};
        QTest::newRow("a setter answered a second after its time-out")
            << 0 << QStringList{setter, query} << QList<int>{3000, 0}
            << QStringList{"timed out", "+BTDEVNAME: \"2\" / OK"};
        QTest::newRow("a query answered late twice in a row")
            << 0 << QStringList{query, query, query} << QList<int>{2150, 2150, 0}
            << QStringList{"timed out", "timed out", "+BTDEVNAME: \"3\" / OK"};
    }
    void late_answers()
    {
        QFETCH(int, ate0_late_ms);
        QFETCH(QStringList, commands);
        QFETCH(QList<int>, late_ms);
        QFETCH(QStringList, outcomes);
        QTemporaryDir folder;
        const auto record = std::make_shared<SessionLog>(folder.filePath("session.log"));
        EndToEnd run(true, false, record);
        test::FakeBoard& board = run.boards.board();
        if (ate0_late_ms > 0)
            board.once("ATE0", test::Reply::ok().late(ate0_late_ms));
        for (int i = 0; i < commands.size(); ++i) {
            const test::Reply reply = commands[i].endsWith(u'?')
                ? test::Reply::ok({"+BTDEVNAME: \"" + QByteArray::number(i + 1) + '"'})
                : test::Reply::ok();
            board.once(commands[i].toLatin1(), late_ms[i] > 0 ? reply.late(late_ms[i]) : reply);
        }
        QVERIFY(run.list.list({&board}));
        const QString device = board.device();
        // Ticked once a second, as the window does, so a probe's query may be answered before a
        // tick looks at it. A probe that fails as silent is retried once the back-off time has come.
        QElapsedTimer since_tick;
        QVERIFY(test::wait_until([&] {
            if (since_tick.isValid() && since_tick.elapsed() < 1000)
                return false;
            since_tick.start();
            if (run.lines.contains("  reject " + device + ": silent; silences=1 retry_at=1003.0"))
                run.now = 1003.0;
            run.supervisor->tick();
            return run.connected(board);
        }, 15000));
        QCOMPARE(run.lines.filter("  probing " + device).size(), ate0_late_ms > 0 ? 2 : 1);
        QVERIFY(run.lines.filter("answered, not a board").isEmpty());

        // What the adopted board is sent from here on, and how each command ends.
        const auto worker = run.record(*board.port_info().serial)->worker;
        const int sent_before = board.commands().size();
        const int lines_before = testing::read_lines(record->path()).size();
        QStringList ended;
        for (const QString& command : commands) {
            const at::CommandFuture answer = worker->submit(command);
            QVERIFY(test::wait_until([&] { return answer.done(); }, 6000));
            if (const auto response = answer.value())
                ended << (response->lines.join(" | ") + " / " + response->final).trimmed();
            else
                ended << (answer.error()->is(at::CommandError::Kind::CommandTimeout) ? "timed out" : "failed");
        }
        QCOMPARE(ended, outcomes);

        // Nothing the board answered is missing from the record: one "OK" for every command.
        run.supervisor->close();
        QVERIFY(run.supervisor->wait_closed(2.0));
        const int sent = board.commands().size() - sent_before;
        record->close();
        // Discarded input keeps its line ends, which the record writes escaped.
        const QString traffic = testing::read_lines(record->path())
                                    .mid(lines_before)
                                    .filter(device)
                                    .join(u'\n')
                                    .replace(QStringLiteral("\\x0d"), QStringLiteral(" "))
                                    .replace(QStringLiteral("\\x0a"), QStringLiteral(" "));
        QCOMPARE(traffic.count(QRegularExpression("\\bOK\\b")), sent);
    }

    // A program ends while the board is busy with its command: killed (nothing more reaches the
    // board) or closed (its "ATE1" waits behind that command), perhaps after the command gave up.
    // The next program opens the port at once; the board answers the earlier command first and
    // "ATE0" `gap_ms` later. The board is adopted on that probe.
    void a_board_left_busy_by_an_ended_program_is_adopted_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<double>("timeout");
        QTest::addColumn<test::Reply>("answer");
        QTest::addColumn<bool>("killed");
        QTest::addColumn<int>("gap_ms");
        QTest::addColumn<QString>("dropped");  // how the earlier answer shows in the record
        const QByteArray scan_line = "+PBSNKSCAN: \"Hall B\",0B0B0B,0,C0:11:22:33:44:55,1,0";
        const QString scan_dropped = "~ +PBSNKSCAN: \"Hall B\"";
        const QString ok_dropped = "~ OK\\x0d\\x0a";
        QTest::newRow("killed during a scan") << "AT+PBSNKSCAN=5" << 7.0 << test::Reply::ok({scan_line}) << true << 5
                                              << scan_dropped;
        QTest::newRow("closed during a scan") << "AT+PBSNKSCAN=5" << 7.0 << test::Reply::ok({scan_line}) << false << 5
                                              << scan_dropped;
        QTest::newRow("killed after a rename gave up, 2 ms apart")
            << "AT+BTDEVNAME=\"Third Name\"" << 0.3 << test::Reply::ok() << true << 2 << ok_dropped;
        QTest::newRow("closed after a save gave up, 10 ms apart")
            << "AT+CONFSAVE" << 0.3 << test::Reply::ok() << false << 10 << ok_dropped;
        QTest::newRow("killed after a status query gave up, 10 ms apart")
            << "AT+BTDEVNAME?" << 0.3 << test::Reply::ok({"+BTDEVNAME: \"Third Name\""}) << true << 10
            << "~ +BTDEVNAME: \"Third Name\"";
    }
    void a_board_left_busy_by_an_ended_program_is_adopted()
    {
        QFETCH(QString, command);
        QFETCH(double, timeout);
        QFETCH(test::Reply, answer);
        QFETCH(bool, killed);
        QFETCH(int, gap_ms);
        QFETCH(QString, dropped);
        QTemporaryDir folder;
        const auto record = std::make_shared<SessionLog>(folder.filePath("session.log"));
        EndToEnd run(false, false, record);
        test::FakeBoard& board = run.boards.board();
        const QString device = board.device();

        // The earlier program, busy with its command until the next program's "ATE0" arrives.
        const auto earlier = run.boards.connected(board);
        board.once(command.toLatin1(), answer.after_received("ATE0", 2));
        board.once("ATE1", test::Reply::ok().late(gap_ms));
        board.once("ATE0", test::Reply::ok().late(gap_ms));
        const at::CommandFuture asked = earlier->submit(command, timeout);
        QVERIFY(board.wait_for_command(command.toLatin1(), 2000));
        if (timeout < 1.0)
            QVERIFY(test::wait_until([&] { return asked.done(); }, 2000));
        board.set_mute(killed);  // a killed program's port takes nothing more
        QVERIFY(earlier->close(2.0));
        board.set_mute(false);
        QCOMPARE(board.echo(), !killed);  // turned back on by the closing program's "ATE1"
        const qsizetype earlier_commands = board.commands().size();

        QVERIFY(run.list.list({&board}));
        QVERIFY2(run.tick_until([&] { return run.connected(board); }, 8000), qPrintable(run.lines.join('\n')));
        // On the first probe: a later one would have asked again.
        QVERIFY2(run.lines.filter("probing again").isEmpty(), qPrintable(run.lines.join('\n')));
        QCOMPARE(board.commands().mid(earlier_commands), QByteArrayList({"ATE0", "AT+CGMR"}));
        QCOMPARE(run.record(*board.port_info().serial)->firmware, std::optional<QString>("1.3.0"));
        QVERIFY(run.lines.filter("answered, not a board").isEmpty());
        run.supervisor->close();
        QVERIFY(run.supervisor->wait_closed(2.0));
        record->close();
        const QStringList traffic = testing::read_lines(record->path()).filter(device);
        QVERIFY2(!traffic.filter(dropped).isEmpty(), qPrintable(traffic.join('\n')));
    }

    void closes_within_the_deadline_while_a_board_is_silent_mid_command()
    {
        EndToEnd run;
        test::FakeBoard& board = run.boards.board();
        QVERIFY(run.list.list({&board}));
        QVERIFY(run.tick_until([&] { return run.connected(board); }));
        const auto worker = run.record(*board.port_info().serial)->worker;
        board.set_mute(true);
        worker->submit("AT+BASSRC?", 10.0);
        QVERIFY(board.wait_for_command("AT+BASSRC?", 2000));
        QElapsedTimer clock;
        clock.start();
        run.supervisor->close();
        const bool ended = run.supervisor->wait_closed(1.25);
        const qint64 took = clock.elapsed();
        QVERIFY2(took <= 1250 + 150, qPrintable(QString::number(took)));
        QVERIFY(ended);
        QCOMPARE(worker->state(), at::WorkerState::Dead);
    }
};

QTEST_GUILESS_MAIN(TestSupervisionEndToEnd)
#include "tst_supervision_end_to_end.moc"
