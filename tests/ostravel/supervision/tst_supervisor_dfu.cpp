/*
 * Checks how the supervisor follows boards through DFU mode, where a port is matched to a board
 * record by serial number and never probed. The tests feed port listings to a SupervisorRig, one
 * per tick, and compare the log lines that report a change with the resulting record. Two further
 * mechanisms are covered: begin_update() and end_update(), between which a board's record is left
 * as it is, and quarantine(), which keeps a path from being probed and has to be renewed before a
 * tick to hold whatever the port shows.
 */
#include "support/metatypes.h"
#include "support/supervisor_rig.h"

#include <QtTest>

using namespace ostravel;
using ostravel::test::SupervisorRig;

using Listing = std::vector<PortDescription>;
using Listings = std::vector<Listing>;
// Test data columns pass through Qt's metatype system. The macro specialises a Qt template, so it
// has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(Listings)

namespace {

const QString P1 = QStringLiteral("/dev/ttyACM1");
const QString P2 = QStringLiteral("/dev/ttyACM2");

// Tells lines that describe how things stand on a tick from lines that report a change. The blanks
// in the prefixes count: "  probe " does not match "  probing", so the start of a probe still
// passes as an event.
bool is_state_line(const QString& line)
{
    return line.startsWith(u"tick:") || line.startsWith(u"  skip ") || line.startsWith(u"  probe ")
        || line.startsWith(u"  hold:") || line.startsWith(u"  open ");
}

// Keeps the order of the remaining lines, so a comparison also checks which event came first.
QStringList events(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        if (!is_state_line(line))
            out << line;
    }
    return out;
}

}  // namespace

class TestSupervisorDfu : public QObject
{
    Q_OBJECT
private slots:
    void matches_dfu_ports_to_records_data()
    {
        // A row gives one listing per tick. The events are those of all its ticks together, while
        // state and port are read after the last one.
        QTest::addColumn<Listings>("ticks");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("state");
        QTest::addColumn<std::optional<QString>>("port");
        using test::dfu_port;
        const QString appeared1 = "  S appeared in DFU mode on /dev/ttyACM1";
        // P1 is chosen although it is listed second. The same listing is given twice to show that
        // the second tick neither moves the board nor reports it again.
        QTest::newRow("two DFU ports of one serial: the first by path")
            << Listings{{dfu_port(P2, "S"), dfu_port(P1, "S")}, {dfu_port(P2, "S"), dfu_port(P1, "S")}}
            << QStringList{appeared1} << "in DFU mode" << std::optional<QString>(P1);
        // P1 comes first by path, yet the board stays on P2, where it was found, for as long as P2
        // remains its DFU port.
        QTest::newRow("a second DFU port does not move the board")
            << Listings{{dfu_port(P2, "S")}, {dfu_port(P2, "S"), dfu_port(P1, "S")}}
            << QStringList{"  S appeared in DFU mode on /dev/ttyACM2"} << "in DFU mode" << std::optional<QString>(P2);
        QTest::newRow("moved to another path")
            << Listings{{dfu_port(P1, "S")}, {dfu_port(P2, "S")}}
            << QStringList{appeared1, "  S in DFU mode moved from /dev/ttyACM1 to /dev/ttyACM2"} << "in DFU mode"
            << std::optional<QString>(P2);
        // The path is still there but no longer a DFU port, so the reason in the log differs from
        // that of a port that is gone.
        QTest::newRow("left DFU mode, its path still listed")
            << Listings{{dfu_port(P1, "S")}, {test::plain_port(P1)}}
            << QStringList{appeared1, "  S left DFU mode (/dev/ttyACM1 no longer its DFU-mode port)"} << "disconnected"
            << std::optional<QString>();
        QTest::newRow("left DFU mode, gone")
            << Listings{{dfu_port(P1, "S")}, {}} << QStringList{appeared1, "  S left DFU mode (/dev/ttyACM1 gone)"}
            << "disconnected" << std::optional<QString>();
        // A board without a record "appeared" in DFU mode; one that already has a record "is" in
        // it. The record left behind as disconnected makes the difference here.
        QTest::newRow("back in DFU mode after leaving")
            << Listings{{dfu_port(P1, "S")}, {}, {dfu_port(P2, "S")}}
            << QStringList{appeared1, "  S left DFU mode (/dev/ttyACM1 gone)", "  S is in DFU mode on /dev/ttyACM2"}
            << "in DFU mode" << std::optional<QString>(P2);
        // Without a serial number there is nothing to tie the port to a board, so no record is
        // made. An empty serial number counts as none.
        QTest::newRow("no serial number") << Listings{{dfu_port(P1, std::nullopt)}} << QStringList{} << "(none)"
                                          << std::optional<QString>();
        QTest::newRow("empty serial number") << Listings{{dfu_port(P1, "")}} << QStringList{} << "(none)"
                                             << std::optional<QString>();
    }
    void matches_dfu_ports_to_records()
    {
        QFETCH(Listings, ticks);
        QFETCH(QStringList, events);
        QFETCH(QString, state);
        QFETCH(std::optional<QString>, port);
        SupervisorRig rig;
        for (const Listing& listing : ticks) {
            rig.ports = listing;
            rig.tick();
        }
        // The fetched variable hides the function of the same name, hence the "::". rig.lines has
        // not been emptied, so it holds the lines of every tick.
        QCOMPARE(::events(rig.lines), events);
        QCOMPARE(rig.state("S"), state);
        // There is no record in the rows that expect "(none)".
        if (const auto board = rig.board("S")) {
            QCOMPARE(board->port, port);
            QCOMPARE(board->serial, std::optional<QString>("S"));
            QVERIFY(board->confirmed);
            // The serial number in DFU mode is enough to confirm the board, but its firmware
            // version comes from a probe, and none has run.
            QVERIFY(!board->firmware);
        }
        QVERIFY(rig.workers.attempts.isEmpty());
        QVERIFY(rig.adopted.isEmpty());
    }

    // A connected board's normal-mode port takes precedence over a DFU port with the same serial
    // number. Once the normal port is gone, one tick both retires the worker and finds the board
    // in DFU mode, in that order.
    void a_known_board_enters_dfu_mode()
    {
        SupervisorRig rig;
        rig.ports = {test::exact_port(P1, "S")};
        rig.adopt(P1);
        // Listed in DFU mode as well: a connected board is left alone.
        rig.ports = {test::exact_port(P1, "S"), test::dfu_port(P2, "S")};
        rig.tick();
        QCOMPARE(rig.state("S"), QString("connected"));
        // Its normal-mode port goes: retired, then found in DFU mode with its firmware kept.
        rig.ports = {test::dfu_port(P2, "S")};
        rig.take_lines();
        rig.tick();
        QCOMPARE(events(rig.take_lines()), QStringList({"  retire S on /dev/ttyACM1: port gone",
                                                        "  S is in DFU mode on /dev/ttyACM2"}));
        QCOMPARE(rig.state("S"), QString("in DFU mode"));
        QCOMPARE(rig.board("S")->firmware, std::optional<QString>("1.2.3"));
        QVERIFY(!rig.board("S")->worker);
    }

    void end_update_data()
    {
        // Says whether the worker is still connected when end_update() is called. The rows differ
        // in nothing else, so the worker's condition alone decides where the board goes.
        QTest::addColumn<bool>("still_connected");
        QTest::newRow("refused before leaving normal mode") << true;
        QTest::newRow("the board went for DFU mode") << false;
    }
    void end_update()
    {
        QFETCH(bool, still_connected);
        SupervisorRig rig;
        rig.ports = {test::exact_port(P1, "S")};
        const auto worker = rig.adopt(P1);
        // A key without a record is refused and changes nothing.
        QVERIFY(!rig.supervisor.begin_update("nobody"));
        QVERIFY(rig.supervisor.begin_update("S"));
        QCOMPARE(rig.state("S"), QString("updating"));
        // While updating: its DFU-mode port changes nothing, and a vanished port retires nothing.
        rig.ports = {test::dfu_port(P2, "S")};
        rig.tick();
        QCOMPARE(rig.state("S"), QString("updating"));
        // P1 is not listed on this tick, which would retire a connected board. During an update
        // the record keeps its very worker, because the update flow may still be using it.
        QCOMPARE(rig.board("S")->worker, worker);
        rig.ports = {test::exact_port(P1, "S")};
        rig.take_lines();
        rig.tick();
        QVERIFY(rig.take_lines().contains("  skip /dev/ttyACM1: S is already updating"));

        if (!still_connected)
            worker->close(0);
        // With the worker still connected, the board goes back to "connected" on the same port and
        // worker. With the worker closed, it drops both and becomes "disconnected".
        rig.supervisor.end_update("S");
        const auto board = rig.board("S");
        if (still_connected) {
            QCOMPARE(rig.state("S"), QString("connected"));
            QCOMPARE(board->port, std::optional<QString>(P1));
            QCOMPARE(board->worker, worker);
        } else {
            QCOMPARE(rig.state("S"), QString("disconnected"));
            QVERIFY(!board->port);
            QVERIFY(!board->worker);
            QCOMPARE(worker->close_calls.size(), size_t(1));  // the flow closed it, not the supervisor
            // With the update over, DFU ports are matched to this board again. Its record was
            // kept, so the log says "is in DFU mode" and not "appeared".
            rig.ports = {test::dfu_port(P2, "S")};
            rig.take_lines();
            rig.tick();
            QCOMPARE(events(rig.take_lines()), QStringList{"  S is in DFU mode on /dev/ttyACM2"});
        }
        // A second call changes nothing.
        const QString before = rig.state("S");
        rig.supervisor.end_update("S");
        rig.supervisor.end_update("nobody");
        QCOMPARE(rig.state("S"), before);
    }

    void quarantine_abandons_a_probe_and_holds_the_port()
    {
        SupervisorRig rig;
        rig.ports = {test::exact_port(P1, "S")};
        rig.tick();
        const auto worker = rig.workers.last(P1);
        rig.take_lines();
        rig.supervisor.quarantine(P1);
        QCOMPARE(rig.take_lines(), QStringList{"  abandon /dev/ttyACM1: the device was quarantined mid-probe"});
        QCOMPARE(worker->close_calls, std::vector<double>{0.0});
        // The board was never confirmed, so its record goes with the abandoned probe.
        QVERIFY(rig.keys().isEmpty());
        // Renewing the quarantine before each tick holds the port although it wears the
        // normal-mode identity.
        for (int i = 0; i < 3; ++i) {
            rig.supervisor.quarantine(P1);
            rig.tick();
        }
        QVERIFY(rig.take_lines().contains("  skip /dev/ttyACM1: quarantined (a DFU-mode port is never probed)"));
        // The one open is that of the first tick, before the quarantine began.
        QCOMPARE(rig.workers.opens(P1), 1);
    }

    void lifts_the_quarantine_data()
    {
        QTest::addColumn<PortDescription>("back");  // what the path shows once the update lets go
        QTest::addColumn<QString>("lifted");        // empty: stays quarantined
        QTest::newRow("default identity")
            << test::exact_port(P1, "S") << "  quarantine on /dev/ttyACM1 lifted: the port now wears the normal-mode identity";
        QTest::newRow("identifiers the user changed")
            << test::named_port(P1, "S") << "  quarantine on /dev/ttyACM1 lifted: the port is no longer in DFU mode";
        QTest::newRow("an unknown identity") << test::unknown_port(P1, "S")
                                             << "  quarantine on /dev/ttyACM1 lifted: the port is no longer in DFU mode";
        QTest::newRow("still in DFU mode") << test::dfu_port(P1, "S") << "";
    }
    void lifts_the_quarantine()
    {
        QFETCH(PortDescription, back);
        QFETCH(QString, lifted);
        SupervisorRig rig;
        // The path is quarantined while it shows a DFU port, as during an update; what it shows
        // afterwards comes from the row.
        rig.ports = {test::dfu_port(P1, "S")};
        rig.supervisor.quarantine(P1);
        rig.tick();
        // Asserted on every redraw: held even while the port wears the normal-mode identity.
        rig.ports = {back};
        for (int i = 0; i < 3; ++i) {
            rig.supervisor.quarantine(P1);
            rig.tick();
        }
        QVERIFY(rig.workers.attempts.isEmpty());
        rig.take_lines();
        // The first tick without a renewed quarantine, and so the first on which the port's
        // identity decides whether the path is let go.
        rig.tick();
        const QStringList lines = rig.take_lines();
        // A port still in DFU mode stays held without renewal, and nothing is logged as an event.
        if (lifted.isEmpty()) {
            QVERIFY(events(lines).isEmpty());
            QVERIFY(rig.workers.attempts.isEmpty());
            return;
        }
        QCOMPARE(lines.mid(1, 1), QStringList{lifted});
        // Probed on the very tick that lifts it, so a good update is seen as the board's return.
        QCOMPARE(rig.workers.attempts, QStringList{P1});
        // The probe opened on the lifting tick gets the new version as its answer, and the next
        // tick adopts the board with it.
        rig.answer_probe(P1, "2.0.0");
        rig.tick();
        QCOMPARE(rig.state("S"), QString("connected"));
        QCOMPARE(rig.board("S")->firmware, std::optional<QString>("2.0.0"));
    }

    void quarantine_of_a_port_not_listed_lapses()
    {
        SupervisorRig rig;
        rig.supervisor.quarantine(P1);
        rig.tick();
        // A path that is not listed leaves no trace of its quarantine in the log, and the
        // quarantine does not keep the port from being probed when it shows up on the next tick.
        QVERIFY(events(rig.take_lines()).isEmpty());
        rig.ports = {test::exact_port(P1, "S")};
        rig.tick();
        QCOMPARE(rig.workers.attempts, QStringList{P1});
    }
};

QTEST_GUILESS_MAIN(TestSupervisorDfu)
#include "tst_supervisor_dfu.moc"
