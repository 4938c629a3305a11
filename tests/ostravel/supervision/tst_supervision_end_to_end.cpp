// The supervisor against fake boards on pseudo-terminals, through the real board workers and
// serial-port code, the boards listed through the port-list file as the program would see them.
// Waits are conditions with deadlines; the supervisor's clock is faked where only its readings
// matter, so the 30-second and back-off times cost nothing.

#include "ostravel/at/qt_serial_io.h"
#include "ostravel/supervision/supervisor.h"
#include "support/board_rig.h"
#include "support/port_list_file.h"
#include "support/waiting.h"

#include <QElapsedTimer>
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

    // `fake_clock`: the supervisor reads `now`; `shared_clock`: its workers stamp silence on it.
    explicit EndToEnd(bool fake_clock = false, bool shared_clock = false)
    {
        Supervisor::Hooks hooks;  // the port listing is the program's own, through the file
        hooks.log = [this](const QString& line) { lines << line; };
        hooks.on_board = [this](const QString& device) { adopted << device; };
        if (fake_clock)
            hooks.clock = [this] { return now.load(); };
        hooks.open_worker = [this, shared_clock](const QString& device) {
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
