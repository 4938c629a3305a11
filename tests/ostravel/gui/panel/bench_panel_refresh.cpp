// GUI-thread cost of one board panel refresh, the call the main window makes for every board on
// every redraw: once for a board that changed nothing since the last refresh, and once for a
// board whose every reading changed (two read-through states taken in turn). The panel has both
// settings forms attached and is shown, as in the window. Prints figures; asserts only what was
// done, never a time.

#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/status/vocabulary.h"
#include "support/bench_report.h"
#include "support/panel_board.h"
#include "support/status_fixtures.h"

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <numeric>

using namespace ostravel;

namespace {

constexpr int RUNS = 400;

// A Source read through, with every reading the panel shows answered; `turn` picks one of two
// states that differ in each of them.
std::shared_ptr<BoardStatus> read(int turn)
{
    auto status = std::make_shared<BoardStatus>();
    if (turn % 2 == 0) {
        test::read_through(*status);
    } else {
        test::split_read_through(*status);
        status->broadcast = test::value("STREAMING");
        status->broadcast_number = STREAMING_NUMBER;
        status->name = test::value("Foyer");
    }
    const QString n = QString::number(turn % 2);
    status->device_name = test::value("Stage " + n);
    status->source = test::value("USB " + n);
    status->inputs = test::value("USB " + n + ", I2S");
    status->devices = {{0, "USB " + n}, {1, "I2S"}};
    status->source_index = turn % 2;
    status->usb_id = test::value(turn % 2 ? "1234:5678" : "1915:530A");
    status->usb_ids = turn % 2 ? UsbIds{0x1234, 0x5678} : UsbIds{0x1915, 0x530A};
    return status;
}

}  // namespace

class BenchPanelRefresh : public QObject
{
    Q_OBJECT
private slots:
    void one_refresh()
    {
        BoardPanel panel("SER1");
        panel.attach_settings(new forms::ConfigDialog("SER1"));
        panel.attach_listener_settings(new forms::ListenerForm("SER1"));
        panel.show();
        test::PanelBoard board;
        board.status = read(0);
        board.refresh(panel);
        QCoreApplication::processEvents();

        QElapsedTimer timer;
        std::vector<qint64> unchanged;
        for (int i = 0; i < RUNS; ++i) {
            timer.start();
            board.refresh(panel);
            unchanged.push_back(timer.nsecsElapsed());
        }
        ostravel::test::report_timings("a refresh with nothing changed", unchanged);

        std::vector<qint64> changed;
        for (int i = 1; i <= RUNS; ++i) {
            board.status = read(i);
            timer.start();
            board.refresh(panel);
            changed.push_back(timer.nsecsElapsed());
        }
        ostravel::test::report_timings("a refresh with every reading changed", changed);
        QCOMPARE(panel.state_detail_text(), QString::fromUtf8("\u201cHall\u201d"));  // the last state is read(RUNS)
    }
};

QTEST_MAIN(BenchPanelRefresh)
#include "bench_panel_refresh.moc"
