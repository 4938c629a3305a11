// Status polling end to end: fake boards on pseudo-terminals, listed through the port-list file,
// adopted by the real supervisor and read through real board workers, with the supervisor and
// the pollers stepped as the window steps them: a tick every 1000 ms, and between ticks a step
// every 50 ms while a board is being read. Window time is counted, not waited for: before each
// call the test waits (with a deadline) until every board has answered what it was sent, as a
// board that answers within one step would have.
#include "ostravel/status/polled_boards.h"
#include "ostravel/status/pollers.h"
#include "ostravel/status/queries.h"
#include "ostravel/supervision/supervisor.h"
#include "support/fake_board.h"
#include "support/fake_board_model.h"
#include "support/port_list_file.h"
#include "support/waiting.h"

#include <QtTest>

#include <map>

using namespace ostravel;
using namespace ostravel::test;

namespace {

constexpr int TICK_MS = 1000;
constexpr int STEP_MS = 50;
// Short enough that a silent board costs little real time; the rules count time-outs, not time.
constexpr double TEST_POLL_TIMEOUT = 0.25;

// One command as a board received it, with the window time of the call that sent it.
struct Arrival {
    int at_ms = 0;
    QString command;
};

class Window
{
public:
    Window() : _supervisor(hooks()), _pollers(TEST_POLL_TIMEOUT) {}
    ~Window()
    {
        // Every worker ends before the boards behind them hang up.
        _supervisor.close();
        _supervisor.wait_closed(5.0);
    }

    void watch(const FakeBoard& board) { _watched.emplace(board.port_info().serial.value_or(""), &board); }

    std::optional<QString> selected;
    std::set<QString> listeners;

    // Runs window time from now up to `until_ms`: ticks on whole seconds, steps in between.
    void run_until(int until_ms)
    {
        while (_now + STEP_MS <= until_ms) {
            _now += STEP_MS;
            if (_now % TICK_MS == 0) {
                settle_boards();
                _supervisor.tick();
                pass(true);
            } else if (!_pollers.refreshing_keys().empty()) {
                settle_boards();
                pass(false);
            }
        }
    }

    int now() const { return _now; }
    // Window time at which the board with `key` was adopted, or -1.
    int adopted_at(const QString& key) const { return _adopted.count(key) ? _adopted.at(key) : -1; }
    // What the board received after adoption, each with the time of the call that sent it.
    std::vector<Arrival> arrivals(const QString& key)
    {
        settle_boards();
        return _arrivals[key];
    }
    QStringList commands(const QString& key, int from_ms = 0, int to_ms = 1 << 30)
    {
        QStringList out;
        for (const Arrival& a : arrivals(key)) {
            if (a.at_ms >= from_ms && a.at_ms < to_ms)
                out << a.command;
        }
        return out;
    }
    // The most commands ever outstanding on one board's worker just after a call.
    int most_pending() const { return _most_pending; }

private:
    Supervisor::Hooks hooks()
    {
        Supervisor::Hooks h;
        h.open_worker = [this](const QString& device) {
            auto worker = at::BoardWorker::open(device);
            _opened.push_back(worker);
            return worker;
        };
        return h;
    }

    // Waits until every worker has settled what it was sent: its connection and every command.
    void settle_boards()
    {
        const bool settled = wait_until(
            [&] {
                for (const auto& worker : _opened) {
                    const at::WorkerState state = worker->state();
                    if (state == at::WorkerState::Connecting || (state != at::WorkerState::Dead && worker->pending() > 0))
                        return false;
                }
                return true;
            },
            5000);
        QVERIFY2(settled, "a board did not answer within the deadline");
        record_arrivals();
    }

    void pass(bool tick)
    {
        const auto records = _supervisor.boards();
        for (const auto& record : records) {
            if (record->state == BoardState::Connected && !_adopted.count(record->key)) {
                _adopted[record->key] = _now;
                const FakeBoard* board = _watched.at(record->key);
                _seen[record->key] = int(board->commands().size());
            }
        }
        PollPass facts;
        facts.selected = selected;
        facts.listeners = listeners;
        facts.tick = tick;
        _pollers.update(polled_boards(records), facts);
        _last_pass = _now;
        for (const auto& record : records) {
            if (record->worker)
                _most_pending = std::max(_most_pending, record->worker->pending());
        }
    }

    // Stamps the commands the boards received since the last look with the call that sent them.
    void record_arrivals()
    {
        for (auto& [key, seen] : _seen) {
            const QByteArrayList received = _watched.at(key)->commands();
            for (; seen < received.size(); ++seen)
                _arrivals[key].push_back({_last_pass, QString::fromUtf8(received[seen])});
        }
    }

    Supervisor _supervisor;
    StatusPollers _pollers;
    std::vector<std::shared_ptr<at::BoardWorker>> _opened;
    std::map<QString, const FakeBoard*> _watched;
    std::map<QString, int> _adopted;
    std::map<QString, int> _seen;
    std::map<QString, std::vector<Arrival>> _arrivals;
    int _now = -STEP_MS;
    int _last_pass = 0;
    int _most_pending = 0;
};

QString key_of(const FakeBoard& board)
{
    return board.port_info().serial.value_or("");
}

}  // namespace

class TestPollingBoard : public QObject
{
    Q_OBJECT
private slots:
    void boards_are_read_after_adoption_and_then_at_their_rhythm()
    {
        // A and B on current firmware, C on 1.0.0 as a Source, D on 1.0.0 as a listener. B never
        // answers the preset query.
        FakeBoard a, b, c, d;
        for (FakeBoard* board : {&a, &b, &c, &d})
            QVERIFY2(board->is_open(), qPrintable(board->error()));
        FakeBoardModel model;
        for (FakeBoard* board : {&a, &b, &c, &d})
            model.attach(*board);
        a.set_firmware_version("1.2.2");
        b.set_firmware_version("1.2.2");
        c.set_firmware_version("1.0.0");
        d.set_firmware_version("1.0.0");
        const QByteArray preset = preset_read(0).toUtf8();
        b.on(preset, Reply::silent());
        PortListFile ports;
        QVERIFY(ports.list({&a, &b, &c, &d}));

        Window window;
        for (const FakeBoard* board : {&a, &b, &c, &d})
            window.watch(*board);
        window.selected = key_of(a);
        window.listeners = {key_of(d)};

        window.run_until(3 * TICK_MS);
        const int adopted = window.adopted_at(key_of(a));
        QVERIFY2(adopted >= 0, "the board was adopted");
        for (const FakeBoard* board : {&b, &c, &d})
            QCOMPARE(window.adopted_at(key_of(*board)), adopted);
        window.run_until(adopted + 2 * TICK_MS);

        // The whole burst within two seconds of the adoption, one command at a time.
        const QString state = broadcast_state(0);
        const QStringList settings{state, INPUT_SOURCE, broadcast_name(0), subgroups_read(0), preset_read(0),
                                   code_read(0), identifier_read(0)};
        const QStringList connect{INPUT_LIST, INSTANCE_RANGE, DEVICE_NAME, USB_ID, SINK_STATE};
        const QStringList old_connect{INPUT_LIST, INSTANCE_RANGE, DEVICE_NAME};
        const int within = adopted + 2 * TICK_MS;
        const QStringList named{subgroup_lang(0, 0), subgroup_name(0, 0), subgroup_streams(0, 0)};
        const QStringList unnamed{subgroup_lang(0, 0), subgroup_streams(0, 0)};
        const QStringList listening{state, INPUT_SOURCE};
        // The selected board's next state read comes on the tick after the burst.
        QCOMPARE(window.commands(key_of(a), 0, within), connect + settings + named + QStringList{state});
        QCOMPARE(window.commands(key_of(c), 0, within), old_connect + settings + unnamed);
        QCOMPARE(window.commands(key_of(d), 0, within), old_connect + listening);
        QCOMPARE(window.commands(key_of(b), 0, within).count(preset_read(0)), 3);
        QCOMPARE(window.most_pending(), 1);

        // Then the state alone: every second for the selected board, every fourth for the others.
        const int from = window.now() + STEP_MS;
        window.run_until(from + 8 * TICK_MS);
        QCOMPARE(window.commands(key_of(a), from), QStringList(8, state));
        // The worker of the board whose preset read never came back asks its name by itself
        // before the command after that read: not the poller's doing.
        QStringList b_later = window.commands(key_of(b), from);
        b_later.removeAll(QString(DEVICE_NAME));
        QCOMPARE(b_later, QStringList(2, state));
        QCOMPARE(window.commands(key_of(c), from), QStringList(2, state));
        QCOMPARE(window.commands(key_of(d), from), QStringList(2, QString(INPUT_SOURCE)));
        QCOMPARE(window.most_pending(), 1);

        // Firmware that predates them is never asked what it cannot answer.
        for (const FakeBoard* board : {&c, &d}) {
            const QByteArrayList received = board->commands();
            QVERIFY(!received.contains("AT+USBID?"));
            QVERIFY(!received.contains("AT+PBSNKSTATE"));
            QVERIFY(!received.contains(subgroup_name(0, 0).toUtf8()));
        }
        // The unanswered query was asked three times in all.
        QCOMPARE(b.commands().count(preset), 3);
    }
};

QTEST_GUILESS_MAIN(TestPollingBoard)
#include "tst_polling_board.moc"
