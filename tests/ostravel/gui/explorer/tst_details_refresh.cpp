// The Stream Explorer's lines, buttons and operation line as its refresh sets them from the
// board's record, runner and status.
#include "explorer_bench.h"
#include "ostravel/gui/theme/theme.h"
#include "support/fake_worker.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ostravel;
using ostravel::explorer::DetailsDialog;
using ostravel::test::ExplorerBench;
using ostravel::test::heard;

namespace {

// Each table row here sets up a board, a runner and a status, refreshes the dialog and reads back
// its button tips, name, board and operation lines. A button is enabled exactly when its tip is
// the plain description; otherwise the tip gives the reason. When several reasons hold at once one
// of them wins, and the button table fixes which. Names and firmware texts come from the board, so
// they must show as plain text with control characters escaped.
const QString SCAN_TIP = "Listen for broadcasts in range for a few seconds";
const QString EXPLORE_TIP = "Read the selected broadcast's subgroups and streams from the air";
const QString STALE = QString::fromUtf8(
    "Unavailable: this broadcast is not among the last scan's results — scan again to explore it");
// The name inside is the one given to start_running, so the two must agree.
const QString RUNNING = "Unavailable: Scan for broadcasts is already running on this board";
const QString READING =
    QString::fromUtf8("Unavailable: the board is being read — the controls unlock when the read completes");
// Both floor texts quote the board's version, so the rows that expect them have to use 1.1.0.
const QString SCAN_FLOOR = "Unavailable: the broadcast scan needs firmware 1.2, and this board reports 1.1.0";
const QString INSPECTION_FLOOR =
    "Unavailable: the broadcast inspection needs firmware 1.2, and this board reports 1.1.0";

// Returns the first label with exactly this text, or null when there is none. The tests compare
// the dialog's text first, and a failed comparison ends the test before the label is used.
QLabel* label_showing(const DetailsDialog& dialog, const QString& text)
{
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

}  // namespace

class TestDetailsRefresh : public QObject
{
    Q_OBJECT
private slots:
    void buttons_data()
    {
        QTest::addColumn<QString>("firmware");   // "-" for none
        QTest::addColumn<QString>("board");      // what else holds the board
        QTest::addColumn<QString>("selection");  // none, heard or stale
        QTest::addColumn<QString>("scan_tip");   // enabled exactly when it is SCAN_TIP
        QTest::addColumn<QString>("explore_tip");

        QTest::newRow("free, heard") << "1.3.0" << "free" << "heard" << SCAN_TIP << EXPLORE_TIP;
        QTest::newRow("free, nothing selected") << "1.3.0" << "free" << "none" << SCAN_TIP
                                                << "Select a broadcast in the list first";
        // Scan does not depend on the selection, so a stale row blocks Explore alone.
        QTest::newRow("free, stale") << "1.3.0" << "free" << "stale" << SCAN_TIP << STALE;
        QTest::newRow("old firmware") << "1.1.0" << "free" << "heard" << SCAN_FLOOR << INSPECTION_FLOOR;
        // A new scan would not help a board that cannot explore, so the firmware reason comes
        // before the stale one.
        QTest::newRow("old firmware beats stale") << "1.1.0" << "free" << "stale" << SCAN_FLOOR << INSPECTION_FLOOR;
        // A version that cannot be read is no proof of old firmware, so the buttons stay enabled.
        QTest::newRow("unreadable firmware is not floored") << "banana" << "free" << "heard" << SCAN_TIP << EXPLORE_TIP;
        QTest::newRow("missing firmware is not floored") << "-" << "free" << "heard" << SCAN_TIP << EXPLORE_TIP;
        // Three reasons hold at once here, and the running operation wins for both buttons.
        QTest::newRow("running beats old firmware") << "1.1.0" << "running" << "stale" << RUNNING << RUNNING;
        QTest::newRow("being read") << "1.3.0" << "reading" << "heard" << READING << READING;
        // The buttons differ here: for Explore the stale selection goes before the reading, while
        // Scan has only the reading to report.
        QTest::newRow("being read, stale") << "1.3.0" << "reading" << "stale" << READING << STALE;
        // Old firmware goes before the reading, as waiting for the read to complete would not
        // unlock anything.
        QTest::newRow("being read, old firmware") << "1.1.0" << "reading" << "heard" << SCAN_FLOOR << INSPECTION_FLOOR;
        QTest::newRow("disconnected") << "1.3.0" << "disconnected" << "stale"
                                      << "Unavailable: the board is disconnected"
                                      << "Unavailable: the board is disconnected";
        // A board that is broadcasting may still scan; the reason concerns Explore alone.
        QTest::newRow("source broadcasting")
            << "1.3.0" << "streaming source" << "heard" << SCAN_TIP
            << QString::fromUtf8("Unavailable: this board is broadcasting and may refuse to explore — stop the "
                                 "broadcast first, or explore from another board");
        QTest::newRow("listening") << "1.3.0" << "synced" << "heard" << SCAN_TIP
                                   << QString::fromUtf8("Unavailable: this board is listening to a broadcast — "
                                                        "press Stop first, or explore from another board");
    }
    void buttons()
    {
        QFETCH(QString, firmware);
        QFETCH(QString, board);
        QFETCH(QString, selection);
        QFETCH(QString, scan_tip);
        QFETCH(QString, explore_tip);
        ExplorerBench bench;
        DetailsDialog dialog(bench.board.key);
        bench.scan({heard("Hall", "AAAAAA"), heard("Lobby", "BBBBBB")});
        // The window has to list Hall before the next scan leaves it out; otherwise row 0 would be
        // Lobby and not stale.
        bench.refresh(dialog);
        if (selection == "stale")
            bench.scan({heard("Lobby", "BBBBBB")});
        if (board == "running")
            bench.start_running("Scan for broadcasts");
        // The dash stands for no version at all, which is a different case from a text that cannot
        // be parsed.
        bench.board.firmware = firmware == "-" ? std::nullopt : std::optional<QString>(firmware);
        bench.status.refreshing = board == "reading";
        if (board == "disconnected")
            bench.board.state = "disconnected";
        // Two things make this case: the board is not a listener, and its broadcast state reads
        // STREAMING.
        if (board == "streaming source") {
            bench.listener = false;
            bench.status.broadcast = test::value("STREAMING");
        }
        if (board == "synced") {
            bench.status.sink_state = test::value("2");
            // The state is held as text and as a number, so both are set to agree.
            bench.status.sink_state_number = 2;
        }
        // This refresh brings the new board state and the stale mark in; the one after the
        // selection lets Explore follow the selected row.
        bench.refresh(dialog);
        if (selection != "none")
            dialog.select_found(0);
        bench.refresh(dialog);
        QCOMPARE(dialog.scan_button()->toolTip(), scan_tip);
        // Enabled and tip are checked against each other, so a button cannot be disabled without a
        // reason or enabled with one.
        QCOMPARE(dialog.scan_button()->isEnabled(), scan_tip == SCAN_TIP);
        QCOMPARE(dialog.explore_button()->toolTip(), explore_tip);
        QCOMPARE(dialog.explore_button()->isEnabled(), explore_tip == EXPLORE_TIP);
    }

    void name_line_data()
    {
        // Either a keyword that picks the kind of reading below, or the device name itself.
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("title");
        const QString bare = QString::fromUtf8("Stream Explorer — SER1");
        QTest::newRow("no status") << "none" << "Not read" << bare;
        QTest::newRow("never answered") << "unanswered" << "Not read" << bare;
        QTest::newRow("not understood") << "unrecognised" << "Not read" << bare;
        QTest::newRow("placeholder") << "placeholder" << "Not read" << bare;
        // An empty name that was read is not the same as no reading: the line says so, while the
        // title falls back to the key.
        QTest::newRow("cleared") << "empty" << "(cleared)" << bare;
        QTest::newRow("read") << "Stage left" << "Stage left" << QString::fromUtf8("Stream Explorer — Stage left (SER1)");
        // After a failed read the last good name stays, with the failure behind it on the line.
        // The title shows the name without the failure.
        QTest::newRow("failed after a good read")
            << "failed" << QString::fromUtf8("Stage left  \u26a0 last read failed: refused")
            << QString::fromUtf8("Stream Explorer — Stage left (SER1)");
        // The line feed turns into the four characters \x0a, and the word in braces must come
        // through as it is, not be filled in.
        QTest::newRow("markup and a line break show as sent, escaped")
            << "<img src=x>\n{failure}" << "<img src=x>\\x0a{failure}"
            << QString::fromUtf8("Stream Explorer — <img src=x>\\x0a{failure} (SER1)");
    }
    void name_line()
    {
        QFETCH(QString, reading);
        QFETCH(QString, line);
        QFETCH(QString, title);
        ExplorerBench bench;
        // The "none" row turns the status off, so the name set in it plays no part.
        bench.with_status = reading != "none";
        if (reading == "unanswered")
            bench.status.device_name = test::timed_out(1);
        else if (reading == "unrecognised")
            bench.status.device_name = test::unrecognised("Stage left");
        else if (reading == "placeholder")
            bench.status.device_name = test::placeholder("Stage left");
        else if (reading == "empty")
            bench.status.device_name = test::value("");
        else if (reading == "failed")
            bench.status.device_name = test::failed(test::value("Stage left"));
        else if (reading != "none")
            bench.status.device_name = test::value(reading);
        DetailsDialog dialog(bench.board.key);
        // Until the first refresh the title has neither name nor key.
        QCOMPARE(dialog.windowTitle(), QString("Stream Explorer"));
        bench.refresh(dialog);
        QCOMPARE(dialog.board_name_text(), line);
        QCOMPARE(dialog.windowTitle(), title);
        // A QLabel left to itself guesses the format and would draw a name with tags as rich text.
        QCOMPARE(label_showing(dialog, line)->textFormat(), Qt::PlainText);
    }

    void board_lines_of_a_board_that_is_gone()
    {
        // The supervisor's record, through the same reading the main window's redraw uses.
        BasicBoardRecord<test::FakeWorker> record;
        // The record has no port and no serial yet, so the identity line shows a dash and this
        // key.
        record.key = "port:/dev/ttyACM3";
        record.state = BoardState::Disconnected;
        record.firmware = "1.3.0";
        record.firmware_detail = QStringList{"1.3.0", "<b>build</b>\t7"};
        ExplorerBench bench;
        DetailsDialog dialog(record.key);
        // The record is handed over directly, since bench.refresh would use the bench's own board.
        dialog.update_from(record, bench.runner, nullptr, {}, true);
        QCOMPARE(dialog.identity_text(), QString::fromUtf8("— · port:/dev/ttyACM3"));
        QCOMPARE(dialog.state_text(), QString("Disconnected"));
        // The detail's parts go on separate lines, and the tab becomes \x09 with the 7 right after
        // it.
        QCOMPARE(dialog.firmware_text(), QString("1.3.0\n<b>build</b>\\x097"));
        QCOMPARE(label_showing(dialog, dialog.firmware_text())->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.scan_button()->toolTip(), QString("Unavailable: the board is disconnected"));

        // The same window now gets the board back, so every line set above has to be replaced.
        record.state = BoardState::Connected;
        record.port = "/dev/ttyACM3";
        record.serial = "ZB310-0042";
        // The version stays 1.3.0 while the detail is emptied: the firmware line goes by the
        // detail, and the Scan button by the version.
        record.firmware_detail.clear();
        record.worker = std::make_shared<test::FakeWorker>("/dev/ttyACM3");
        dialog.update_from(record, bench.runner, nullptr, {}, true);
        QCOMPARE(dialog.identity_text(), QString::fromUtf8("/dev/ttyACM3 · ZB310-0042"));
        QCOMPARE(dialog.state_text(), QString("Connected"));
        QCOMPARE(dialog.firmware_text(), QString::fromUtf8("Not identified yet — nothing has been read from this board"));
        QCOMPARE(dialog.scan_button()->toolTip(), SCAN_TIP);
    }

    void operation_line_data()
    {
        QTest::addColumn<QString>("runner");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("colour");  // a theme colour key; empty: no style set
        QTest::newRow("idle, nothing yet") << "idle" << "" << "";
        // The note is given with two blanks at its end, which are gone from the shown text; three
        // blanks part it from the progress.
        QTest::newRow("running with a note") << "note" << "Scan for broadcasts: listening…   Hold the board still."
                                             << "muted";
        QTest::newRow("running without a note") << "running" << "Scan for broadcasts: listening…" << "muted";
        // The message has no full stop of its own, so the line adds one.
        QTest::newRow("failed") << "failed" << "\u26a0 Scan for broadcasts failed: the board said no." << "alert";
        // The text is left empty on purpose; the test fills it in from the outcome, so this row
        // fixes the colour rather than the wording.
        QTest::newRow("done with a warning") << "warning" << "" << "caution";
        QTest::newRow("done") << "done" << "Scan for broadcasts: done. Heard two." << "muted";
    }
    void operation_line()
    {
        QFETCH(QString, runner);
        QFETCH(QString, text);
        QFETCH(QString, colour);
        ExplorerBench bench;
        if (runner == "note")
            bench.start_running("Scan for broadcasts", "Hold the board still.  ");
        else if (runner == "running")
            bench.start_running("Scan for broadcasts");
        else if (runner != "idle") {
            // The second argument is success, so a warning still counts as done.
            auto outcome = std::make_shared<Outcome>("Scan for broadcasts", runner != "failed");
            outcome->message = runner == "failed" ? "the board said no" : "Heard two.";
            if (runner == "warning")
                outcome->warning = "two names were alike";
            bench.runner.conclude(outcome);
            // This must follow the warning being set, because the text is taken from the finished
            // outcome.
            if (text.isEmpty())
                text = outcome->display();
        }
        DetailsDialog dialog(bench.board.key);
        bench.refresh(dialog);
        QCOMPARE(dialog.operation_text(), text);
        // No colour key means no style at all, not a colour without a value.
        QCOMPARE(dialog.operation_style(), colour.isEmpty() ? QString() : "color: " + theme::colour(colour) + ";");
        // With nothing to say the label is hidden, not merely empty.
        QCOMPARE(label_showing(dialog, text)->isHidden(), text.isEmpty());
    }
};

QTEST_MAIN(TestDetailsRefresh)
#include "tst_details_refresh.moc"
