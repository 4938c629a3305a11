// The whole core without a window, on two fake boards on pseudo-terminals listed through the
// port-list file: the supervisor adopts them, the pollers read them, the controller turns the
// user's actions into operations, and the rows show the result, ticked and stepped in real time
// as the window does (1 s tick, 50 ms stepper). Waits are conditions with deadlines.
#include "support/fake_sink_ops.h"
#include "support/port_list_file.h"
#include "support/restarting_board.h"
#include "support/windowless_core.h"

#include <QElapsedTimer>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

const QString PASSPHRASE = QStringLiteral("riverstone42");
constexpr int WAIT_MS = 15000;

FakeBoardState with_identifier(const QByteArray& identifier)
{
    FakeBoardState state;
    state.instances[0].identifier = identifier;
    return state;
}

struct World
{
    RestartingBoard a{with_identifier("0A1B2C")};
    RestartingBoard b{with_identifier("BBBBBB")};
    FakeSinkOps b_sink{b.board(), b.model()};
    PortListFile list;
    // Each tick lists the boards present now: a restarted board is back on a new terminal.
    WindowlessCore core{[this] { list.list({&a.board(), &b.board()}); }};

    World() { b_sink.set_start_answer("OK"); }

    QString key(RestartingBoard& board) { return board.board().port_info().serial.value_or(QString()); }
    bool read(const QString& key) const
    {
        const auto row = core.row(key);
        const auto status = core.status(key);
        return row && row->connected() && status && !status->refreshing && !row->runner->busy()
               && core.pollers.refreshing_keys().count(key) == 0;
    }
    // What the rows show and the last events, for a wait that ran out.
    QString explain() const
    {
        QStringList out;
        for (const auto& row : core.devices.rows()) {
            const auto status = core.status(row->key);
            out << row->key + ": " + to_text(row->record->state) + ", outcome "
                       + (row->runner->outcome() ? row->runner->outcome()->display() : QStringLiteral("none"))
                       + ", broadcast " + (status ? status->broadcast.display() : QStringLiteral("-")) + ", name "
                       + row->broadcast_name().value_or("-") + ", sink "
                       + (status ? status->sink_state.display() : QStringLiteral("-"));
        }
        out << core.events.mid(std::max<qsizetype>(0, core.events.size() - 15));
        out << core.faults;
        return out.join('\n');
    }
    bool idle_with_success(const QString& key, const QString& title) const
    {
        const auto row = core.row(key);
        if (!row || row->runner->busy() || !row->runner->outcome())
            return false;
        const Outcome& outcome = *row->runner->outcome();
        return outcome.ok && outcome.title == title;
    }
};

}  // namespace

class TestCoreEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void a_broadcast_joined_and_restarted()
    {
        QElapsedTimer clock;
        clock.start();
        World world;
        WindowlessCore& core = world.core;
        BoardController& controller = core.controller;
        const QString a = world.key(world.a);
        const QString b = world.key(world.b);
        core.start();

        // Both boards are adopted and read.
        QTRY_VERIFY2_WITH_TIMEOUT(world.read(a) && world.read(b), qPrintable(world.explain()), WAIT_MS);
        // Rows come in the order the boards were adopted, which the terminals' numbers and
        // the speed of their answers decide; a board that restarts keeps its place.
        const QStringList order = core.devices.keys();
        QVERIFY(order == (QStringList{a, b}) || order == (QStringList{b, a}));
        QCOMPARE(core.row(a)->broadcast_name(), QStringLiteral("Broadcast"));

        // A is named, then started as an encrypted Source "Hall A".
        controller.set_board_name(a, "  Stage Left ");
        QTRY_VERIFY2_WITH_TIMEOUT(world.idle_with_success(a, "Set the board name")
                                     && core.status(a)->device_name.text == QStringLiteral("Stage Left"), qPrintable(world.explain()), WAIT_MS);
        // The panel lets Start go once the board's settings are read.
        QTRY_VERIFY2_WITH_TIMEOUT(world.read(a) && !core.status(a)->settings_pending(), qPrintable(world.explain()),
                                  WAIT_MS);
        SourceConfig hall("Hall A");
        hall.encrypted = true;
        hall.code = PASSPHRASE;
        controller.start(a, hall);
        QTRY_VERIFY2_WITH_TIMEOUT(core.row(a)->started() == true && core.row(a)->broadcast_name() == "Hall A"
                                     && core.status(a)->encrypted == true, qPrintable(world.explain()), WAIT_MS);

        // B becomes a Sink at once (an idle Source), scans and hears Hall A, marked as ours.
        core.select(b);
        controller.set_role(b, LISTENER);
        QVERIFY(core.devices.roles().is_listener(b));
        world.b_sink.add_scan_window(Reply::ok({"+PBSNKSCAN: \"Hall A\",0A1B2C,0,C0:11:22:33:44:55,1,0"}));
        QTRY_VERIFY2_WITH_TIMEOUT(world.read(b) && !core.status(b)->listener_pending(), qPrintable(world.explain()), WAIT_MS);
        controller.scan(b);
        QTRY_VERIFY2_WITH_TIMEOUT(world.idle_with_success(b, "Scan for broadcasts"), qPrintable(world.explain()), WAIT_MS);
        const auto heard = controller.listed(b, Broadcast("Hall A", "0A1B2C"));
        QVERIFY(heard && heard->encrypted);

        // B joins Hall A with its passphrase and reports streaming.
        SinkConfig join(Broadcast("Hall A", "0A1B2C"));
        join.code = PASSPHRASE;
        controller.start(b, join);
        QCOMPARE(core.questions.size(), 1);
        QVERIFY(core.questions.first().contains("as a sink on 'Hall A'?"));
        QTRY_VERIFY2_WITH_TIMEOUT(core.row(b)->started() == true
                                     && core.status(b)->sink_state_key() == STREAMING_NUMBER
                                     && core.row(b)->listening == QStringLiteral("Joined \"Hall A\""), qPrintable(world.explain()), WAIT_MS);
        QVERIFY(core.row(b)->joined_with_code);
        QCOMPARE(core.row(b)->joined_source_id, QStringLiteral("0A1B2C"));

        // B stops, then A stops.
        controller.stop(b);
        QTRY_VERIFY2_WITH_TIMEOUT(core.row(b)->started() == false && world.idle_with_success(b, "Stop the sink"), qPrintable(world.explain()), WAIT_MS);
        QCOMPARE(core.row(b)->listening, QStringLiteral("Not joined to a broadcast"));
        core.select(a);
        controller.stop(a);
        QTRY_VERIFY2_WITH_TIMEOUT(core.row(a)->started() == false && world.idle_with_success(a, "Stop the broadcast"), qPrintable(world.explain()), WAIT_MS);

        // A's configuration is saved; A restarts and comes back with its settings.
        controller.save(a);
        QTRY_VERIFY2_WITH_TIMEOUT(world.idle_with_success(a, "Save the configuration"), qPrintable(world.explain()), WAIT_MS);
        const QByteArrayList a_before = world.a.board().commands();
        const auto old_worker = core.row(a)->worker;
        controller.reboot(a);
        QCOMPARE(core.questions.size(), 2);
        QTRY_VERIFY2_WITH_TIMEOUT(world.a.returns() == 1 && core.row(a) && core.row(a)->worker != old_worker
                                     && world.read(a) && !core.row(a)->runner->awaiting_restart()
                                     && core.row(a)->broadcast_name() == "Hall A", qPrintable(world.explain()), WAIT_MS * 2);
        QCOMPARE(core.status(a)->device_name.text, QStringLiteral("Stage Left"));
        QCOMPARE(core.status(a)->encrypted, true);
        QCOMPARE(core.row(a)->started(), false);
        QCOMPARE(core.devices.keys(), order);
        QVERIFY(core.devices.roles().is_listener(b));
        QVERIFY(!core.devices.roles().is_listener(a));
        QVERIFY2(core.faults.isEmpty(), qPrintable(core.faults.join('\n')));

        // The passphrase went out only in the commands that carry it, and nowhere else.
        int carried = 0;
        const auto check = [&](const QByteArrayList& commands, const QByteArray& carrier) {
            for (const QByteArray& command : commands) {
                if (!command.contains(PASSPHRASE.toUtf8()))
                    continue;
                QVERIFY2(command.startsWith(carrier), command.constData());
                ++carried;
            }
        };
        check(a_before, "AT+PBSRCCONF=0,\"CODE\",");
        check(world.a.board().commands(), "AT+PBSRCCONF=0,\"CODE\",");
        check(world.b.board().commands(), "AT+PBSNKSTART=");
        QCOMPARE(carried, 2);
        QVERIFY(!core.events.join('\n').contains(PASSPHRASE));
        qInfo("end to end in %lld ms over %d ticks", static_cast<long long>(clock.elapsed()), core.ticks);
    }
};

QTEST_GUILESS_MAIN(TestCoreEndToEnd)
#include "tst_core_end_to_end.moc"
