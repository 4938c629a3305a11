// What a running firmware update holds and lets go of in the main window: starting one forgets
// the board's Sink membership on every road; while its flow is busy each redraw keeps the port
// it writes from probes, and once it awaits the board's return it stops; and two updates that
// run at once each keep to their own board, on the panels, in the Options menu and on the
// status bar.
//
// DFU-mode ports and ports of other vendors are only listed, and the uploads are fakes the test
// moves by hand on a fake flow clock.

#include "firmware_rig.h"

#include "ostravel/controller/roles.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/gui/window/status_bar.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

const QString DFU0 = QStringLiteral("/dev/ostravel-test-dfu0");
const QString DFU1 = QStringLiteral("/dev/ostravel-test-dfu1");
const QString OTHER = QStringLiteral("/dev/ostravel-test-other0");
const QString FIRST = QStringLiteral("SER-DFU-1");
const QString SECOND = QStringLiteral("SER-DFU-2");

// Whether the supervisor has written that it lifted the quarantine of `device`.
bool lifted(const WindowRig<>& rig, const QString& device)
{
    return !rig.supervision.filter(QStringLiteral("quarantine on ") + device + QStringLiteral(" lifted")).isEmpty();
}

// Moves an upload to `percent` of its image.
void move_to(FakeUpload& upload, int percent)
{
    upload.open = true;
    upload.at = upload.size * percent / 100;
}

}  // namespace

class TestMainWindowUpdateHolds : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(QStringLiteral("mqt")); }

    // A board that joined a broadcast (and saved the join, so that it would outlive a
    // reconnection) is no longer counted as the broadcast's listener once an update of it starts,
    // whichever way the update was asked for.
    void starting_an_update_forgets_the_sink_membership_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("panel, connected board") << "update";
        QTest::newRow("panel, board in DFU mode") << "dfu";
        QTest::newRow("Options menu, board in DFU mode") << "menu";
    }
    void starting_an_update_forgets_the_sink_membership()
    {
        QFETCH(QString, road);
        FirmwareRig<> f(road == "update" ? 1 : 0);
        QString key;
        if (road == "update") {
            key = f.rig->key(0);
            // Unanswered, the update stays under way while the test looks.
            f.rig->boards[0]->on("AT+DFU", Reply::silent());
            QVERIFY(f.rig->tick_until([&] { return f.rig->connected(0); }));
        } else {
            key = FIRST;
            QVERIFY(f.relist({bootloader_port(DFU0, FIRST)}, [&] { return f.state(key) == BoardState::InDfuMode; }));
        }
        Roles& roles = f.win()._roles();
        roles.record_join(key, QStringLiteral("Hall"));
        roles.record_save(key);
        f.win().refresh();
        QCOMPARE(roles.joined_to(key), std::optional<QString>(QStringLiteral("Hall")));
        QVERIFY(f.win().devices().get(key)->is_listener());

        if (road == "update") {
            QVERIFY(f.win().update_button(key)->isEnabled());
            f.win().update_button(key)->click();
        } else if (road == "dfu") {
            QVERIFY(f.win().dfu_button(key)->isEnabled());
            f.win().dfu_button(key)->click();
        } else {
            f.chosen_port = DFU0;
            f.win().recovery_action()->trigger();
        }

        QVERIFY2(f.win().running_updates().size() == 1, qPrintable(f.outcome_message(key)));
        QCOMPARE(f.win().running_updates().front()->board_key(), std::optional<QString>(key));
        QCOMPARE(roles.joined_to(key), std::nullopt);
        QVERIFY(!roles.observed(key));
        QCOMPARE(roles.listeners_of(QStringLiteral("Hall")), QStringList());
    }

    // The window keeps the port an update writes out of the probes by asserting its quarantine
    // on every redraw; the supervisor lifts a quarantine at the first tick that finds it not
    // asserted since the tick before. The port here is another vendor's, which any lapse would
    // free at once.
    void a_busy_update_holds_its_port_until_it_awaits_the_board()
    {
        FirmwareRig<> f;
        WindowRig<>& rig = *f.rig;
        QVERIFY(f.relist({foreign_port(OTHER)}, [&] { return rig.supervisor->present_ports().size() == 1; }));
        f.chosen_port = OTHER;
        f.win().recovery_action()->trigger();
        QCOMPARE(f.win().running_updates().size(), size_t(1));
        const auto flow = f.win().running_updates().front();

        // Writing each core, tick after tick (a tick is followed by its redraw).
        for (int image = 0; image < 2; ++image) {
            for (int percent : {10, 40, 70}) {
                move_to(*f.uploads.back(), percent);
                f.win().refresh();
                QVERIFY2(!lifted(rig, OTHER), qPrintable(rig.supervision.join('\n')));
            }
            f.uploads.back()->complete();
            f.win().refresh();
            QVERIFY(!lifted(rig, OTHER));
        }
        QCOMPARE(flow->state(), dfu::UpdateState::Flashing);
        f.win().refresh();
        QVERIFY(!lifted(rig, OTHER));

        // Flashed: from the redraw at which the flow awaits the board, the port is let go.
        f.now += dfu::FLASH_WAIT_SECONDS;
        f.win().refresh();
        QVERIFY(flow->busy() && flow->awaiting_return());
        f.win().refresh();
        QVERIFY2(lifted(rig, OTHER), qPrintable(rig.supervision.join('\n')));
        QVERIFY(flow->busy() && flow->awaiting_return());
    }

    // Two boards in DFU mode updated at once: each panel follows its own flow, the Options
    // menu's recovery stays off until both have ended, and the status bar gives only the
    // selected board's progress.
    void two_updates_at_once()
    {
        FirmwareRig<> f;
        window::MainWindow& window = f.win();
        QVERIFY(f.relist({bootloader_port(DFU0, FIRST), bootloader_port(DFU1, SECOND)}, [&] {
            return f.state(FIRST) == BoardState::InDfuMode && f.state(SECOND) == BoardState::InDfuMode;
        }));
        window.dfu_button(FIRST)->click();
        QVERIFY(window.dfu_button(SECOND)->isEnabled());
        window.dfu_button(SECOND)->click();
        const auto flows = window.running_updates();
        QCOMPARE(flows.size(), size_t(2));
        QCOMPARE(flows[0]->board_key(), std::optional<QString>(FIRST));
        QCOMPARE(flows[1]->board_key(), std::optional<QString>(SECOND));
        QCOMPARE(f.uploads.size(), size_t(2));
        QCOMPARE(f.uploads[0]->path, DFU0);
        QCOMPARE(f.uploads[1]->path, DFU1);

        QTest::mouseClick(window.sidebar()->entry(FIRST), Qt::LeftButton);
        QCOMPARE(window.selected_board(), std::optional<QString>(FIRST));
        move_to(*f.uploads[0], 50);
        move_to(*f.uploads[1], 20);
        window.refresh();
        const QString first = *flows[0]->progress();
        const QString second = *flows[1]->progress();
        QVERIFY2(first != second && first.contains(QLatin1String("50%")), qPrintable(first + " / " + second));
        QCOMPARE(window.panel(FIRST)->operation_text(), first);
        QCOMPARE(window.panel(SECOND)->operation_text(), second);
        QVERIFY(!window.recovery_action()->isEnabled());
        const auto said_of = [&](const QString& key, const QString& progress) {
            return window.sidebar()->entry(key)->name_shown() + QStringLiteral(": ") + progress;
        };
        QCOMPARE(window.status_bar()->message_text(), said_of(FIRST, first));

        // The board not selected moves on: its panel follows, the status bar does not.
        move_to(*f.uploads[1], 60);
        window.refresh();
        const QString moved = *flows[1]->progress();
        QVERIFY(moved != second);
        QCOMPARE(window.panel(SECOND)->operation_text(), moved);
        QCOMPARE(window.panel(FIRST)->operation_text(), first);
        QCOMPARE(window.status_bar()->message_text(), said_of(FIRST, first));

        // Selected, the other board's progress takes the status bar.
        QTest::mouseClick(window.sidebar()->entry(SECOND), Qt::LeftButton);
        QCOMPARE(window.selected_board(), std::optional<QString>(SECOND));
        QCOMPARE(window.status_bar()->message_text(), said_of(SECOND, moved));

        // One ends: the recovery stays off while the other runs, and comes back once both ended.
        f.uploads[0]->failure = QStringLiteral("the port went away");
        window.refresh();
        QCOMPARE(window.running_updates().size(), size_t(1));
        QVERIFY(!flows[0]->busy());
        QVERIFY(!window.recovery_action()->isEnabled());
        QCOMPARE(window.panel(SECOND)->operation_text(), moved);
        f.uploads[1]->failure = QStringLiteral("the port went away");
        window.refresh();
        QVERIFY(window.running_updates().empty());
        QVERIFY(window.recovery_action()->isEnabled());
    }
};

QTEST_MAIN(TestMainWindowUpdateHolds)
#include "tst_main_window_update_holds.moc"
