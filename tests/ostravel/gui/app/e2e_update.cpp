// Firmware updates as a user runs them, on a virtual X server: start-up runs as the entry point
// runs it, with fake boards on pseudo-terminals that go into DFU mode with a bootloader's SMP
// server and come back with their new firmware. The user presses a board's Update button and
// answers the window's own question; only the file choice and the flows' clock are the test's
// (the clock skips the mandatory wait after the images).
//
// Proved here: the update runs to the new version and the panel ends with its outcome; a board
// plugged in while the first board goes into DFU mode is probed only once its DFU-mode port has
// been found; an update that failed on a write answered too late runs to the new version when
// pressed again on the board it left in DFU mode; closing in the middle of an upload asks its
// question and the program then exits within the shut-down deadline; the DFU-mode ports never
// carry AT traffic. Screenshots of the window mid-update, after it and of the closing question
// go to the build folder.

#include "ostravel/dfu/flow.h"
#include "ostravel/gui/app/startup.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/gui/window/dialog_answers.h"
#include "ostravel/gui/window/main_window.h"
#include "ostravel/strings.h"
#include "ostravel/supervision/supervisor.h"
#include "support/fake_board_model.h"
#include "support/fake_dfu_board.h"
#include "support/port_list_file.h"
#include "support/test_images.h"
#include "support/whole_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace ostravel;
using namespace ostravel::test;
using ostravel::window::MainWindow;

namespace {

// What the run leaves for main() to judge after start-up has returned.
struct Run {
    QElapsedTimer since_close;
    bool closing = false;
    QStringList dfu_devices;
    double skipped = 0;  // seconds the flows' clock is ahead of the monotonic clock
};

QString written(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// A fake board that can be updated, with a model answering the window's status reads.
struct UpdatableBoard {
    UpdatableBoard(LivePortList& ports, DfuBoardPlan plan) : board(ports, std::move(plan))
    {
        normal.attach(board.normal());
        returned.attach(board.returned());
    }
    FakeBoardModel normal;
    FakeBoardModel returned;
    FakeDfuBoard board;
};

}  // namespace

class EndToEndUpdate : public QObject
{
    Q_OBJECT
public:
    EndToEndUpdate(LivePortList& ports, Run& run) : _ports(ports), _run(run) {}

    MainWindow* window = nullptr;

private slots:
    void an_update_runs_to_the_new_version()
    {
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        // Answers a little late, so that the upload spans a few of the window's redraws.
        DfuBoardPlan steady;
        steady.fault.fault = SmpFault::Slow;
        steady.fault.delay_ms = 20;
        _first = std::make_unique<UpdatableBoard>(_ports, steady);
        QVERIFY2(_first->board.is_open(), qPrintable(_first->board.error()));
        const QString key = _first->board.serial();
        _run.dfu_devices << _first->board.dfu_device();
        QTRY_VERIFY_WITH_TIMEOUT(ready(key), 15000);
        QCOMPARE(window->selected_board(), std::optional<QString>(key));

        QString question;
        {
            DialogAnswers answers({[&](QWidget* dialog) {
                question = static_cast<QMessageBox*>(dialog)->text();
                press(dialog, QMessageBox::Yes);
            }});
            QTest::mouseClick(window->update_button(key), Qt::LeftButton);
            QCOMPARE(answers.answered(), 1);
        }
        QVERIFY2(question.startsWith("Update the firmware on ZB310 (" + key + ")?"), qPrintable(question));
        QCOMPARE(window->running_updates().size(), size_t(1));
        const std::shared_ptr<dfu::UpdateFlow> flow = window->running_updates().front();

        // Plugged in while the first board goes into DFU mode: not probed until its port is found.
        // Both are plugged in now, before any DFU-mode port goes, so that none of their ports
        // takes a pseudo-terminal number a DFU-mode port gave up: the record would show that
        // port's AT traffic under the DFU-mode port's path.
        DfuBoardPlan slow;
        slow.fault.fault = SmpFault::Slow;
        slow.fault.delay_ms = 100;
        _second = std::make_unique<UpdatableBoard>(_ports, slow);
        QVERIFY2(_second->board.is_open(), qPrintable(_second->board.error()));
        _run.dfu_devices << _second->board.dfu_device();
        DfuBoardPlan late;
        late.fault.fault = SmpFault::Held;
        late.fault.from_write = 40;
        _third = std::make_unique<UpdatableBoard>(_ports, late);
        QVERIFY2(_third->board.is_open(), qPrintable(_third->board.error()));
        _run.dfu_devices << _third->board.dfu_device();
        QDeadlineTimer deadline(30000);
        while (!flow->dfu_device()) {
            QVERIFY2(_second->board.normal().commands().isEmpty() && _third->board.normal().commands().isEmpty(),
                     "probed while the DFU-mode port was awaited");
            QVERIFY2(!deadline.hasExpired(), qPrintable(flow->progress().value_or("ended")));
            QTest::qWait(5);
        }
        QCOMPARE(*flow->dfu_device(), _first->board.dfu_device());
        QTRY_VERIFY_WITH_TIMEOUT(!_second->board.normal().commands().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!_third->board.normal().commands().isEmpty(), 10000);

        const QRegularExpression app_core(QStringLiteral("writing the application core — [1-9][0-9]?%"));
        QTRY_VERIFY_WITH_TIMEOUT(window->panel(key)->operation_text().contains(app_core) || !flow->busy(), 60000);
        QVERIFY2(flow->busy(), qPrintable(flow->report() ? flow->report()->display() : QString()));
        save_screenshot(whole_screen(*window), QStringLiteral("e2e-update-uploading.png"));
        QTRY_VERIFY_WITH_TIMEOUT(flow->state() == dfu::UpdateState::Flashing || !flow->busy(), 60000);
        _run.skipped += dfu::FLASH_WAIT_SECONDS;

        QTRY_VERIFY_WITH_TIMEOUT(window->running_updates().empty(), 60000);
        QVERIFY2(flow->report()->ok, qPrintable(flow->report()->display()));
        const OutcomePtr outcome = window->devices().get(key)->runner->outcome();
        QCOMPARE(outcome->title, QString(strings::OP_FIRMWARE_UPDATE));
        QCOMPARE(outcome->message, QStringLiteral("The board is back and reports firmware 1.4.0 (was 1.3.0)"));
        QTRY_VERIFY_WITH_TIMEOUT(ready(key), 15000);
        QCOMPARE(window->panel(key)->operation_text(), outcome->display());
        QCOMPARE(window->panel(key)->operation_style(), "color: " + theme::colour("muted") + ";");
        QCOMPARE(_first->board.image(dfu::APP_CORE_IMAGE), _app);
        QCOMPARE(_first->board.image(dfu::NET_CORE_IMAGE), _net);
        save_screenshot(whole_screen(*window), QStringLiteral("e2e-update-done.png"));
    }

    // An update that fails on a write the board answers too late leaves the board in DFU mode;
    // the user presses Update… on it again once the board has sent that answer to the port the
    // failed update closed, and the update runs to the new version.
    void an_update_failed_on_a_late_write_succeeds_from_dfu_mode_on_the_next_try()
    {
        const QString key = _third->board.serial();
        QTRY_VERIFY_WITH_TIMEOUT(ready(key), 15000);
        QTest::mouseClick(window->sidebar()->entry(key), Qt::LeftButton);
        QCOMPARE(window->selected_board(), std::optional<QString>(key));
        // Presses Update… and answers its question; gives the questions asked.
        const auto update = [&] {
            DialogAnswers answers({[](QWidget* dialog) { press(dialog, QMessageBox::Yes); }});
            QTest::mouseClick(window->update_button(key), Qt::LeftButton);
            return answers.answered();
        };

        QCOMPARE(update(), 1);
        QCOMPARE(window->running_updates().size(), size_t(1));
        std::shared_ptr<dfu::UpdateFlow> flow = window->running_updates().front();
        QTRY_VERIFY_WITH_TIMEOUT(window->running_updates().empty(), 60000);
        const OutcomePtr failed = window->devices().get(key)->runner->outcome();
        QCOMPARE(failed->message, QStringLiteral("writing the application core did not complete: ")
                                      + strings::UPLOAD_WRITE_TIMEOUT);
        // It says to run the update again from "Update a board in DFU mode".
        QVERIFY(failed->display().contains(
            strings::fill(strings::UPDATE_RETRY_RECOVERY, {{"pushbutton", dfu::PUSHBUTTON_RECOVERY}})));
        QTRY_COMPARE_WITH_TIMEOUT(window->panel(key)->operation_text(), failed->display(), 15000);
        QVERIFY(_third->board.release(5000));
        QTRY_VERIFY_WITH_TIMEOUT(_third->board.unread_on_dfu_port() > 0, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(window->devices().get(key)->record->state == BoardState::InDfuMode
                                     && window->update_button(key) && window->update_button(key)->isEnabled(),
                                 15000);

        QCOMPARE(update(), 1);
        QCOMPARE(window->running_updates().size(), size_t(1));
        flow = window->running_updates().front();
        QTRY_VERIFY_WITH_TIMEOUT(flow->state() == dfu::UpdateState::Flashing || !flow->busy(), 60000);
        _run.skipped += dfu::FLASH_WAIT_SECONDS;
        QTRY_VERIFY_WITH_TIMEOUT(window->running_updates().empty(), 60000);
        QVERIFY2(flow->report()->ok, qPrintable(flow->report()->display()));
        const OutcomePtr outcome = window->devices().get(key)->runner->outcome();
        QCOMPARE(outcome->message, QStringLiteral("The board is back and reports firmware 1.4.0"));
        QTRY_VERIFY_WITH_TIMEOUT(ready(key), 15000);
        QCOMPARE(window->panel(key)->operation_text(), outcome->display());
        QCOMPARE(_third->board.image(dfu::APP_CORE_IMAGE), _app);
        QCOMPARE(_third->board.image(dfu::NET_CORE_IMAGE), _net);
    }

    void closing_mid_upload_asks_first()
    {
        const QString key = _second->board.serial();
        QTRY_VERIFY_WITH_TIMEOUT(ready(key), 15000);
        QTest::mouseClick(window->sidebar()->entry(key), Qt::LeftButton);
        QCOMPARE(window->selected_board(), std::optional<QString>(key));
        {
            DialogAnswers answers({[](QWidget* dialog) { press(dialog, QMessageBox::Yes); }});
            QTest::mouseClick(window->update_button(key), Qt::LeftButton);
            QCOMPARE(answers.answered(), 1);
        }
        QCOMPARE(window->running_updates().size(), size_t(1));
        const std::shared_ptr<dfu::UpdateFlow> flow = window->running_updates().front();
        QTRY_VERIFY_WITH_TIMEOUT(flow->state() == dfu::UpdateState::UploadingApp || !flow->busy(), 60000);
        QVERIFY(flow->busy());
        // Some of the application core is written: the question comes in the middle of it.
        const QRegularExpression app_core(QStringLiteral("writing the application core — [1-9][0-9]?%"));
        QTRY_VERIFY_WITH_TIMEOUT(window->panel(key)->operation_text().contains(app_core), 30000);

        QString question;
        DialogAnswers answers({[&](QWidget* dialog) {
            question = static_cast<QMessageBox*>(dialog)->text();
            save_screenshot(whole_screen(*dialog), QStringLiteral("e2e-close-question.png"));
            _run.since_close.start();
            _run.closing = true;
            press(dialog, QMessageBox::Yes);
        }});
        QVERIFY(window->close());
        QCOMPARE(answers.answered(), 1);
        QVERIFY2(question.startsWith("A firmware update of ZB310 (" + key + ") is still running."), qPrintable(question));
        QVERIFY(question.endsWith("\n\nClose anyway?"));
        QVERIFY(!window->is_running());
    }

public:
    QByteArray _app = image_of(96 * 1024 + 5, 21);
    QByteArray _net = image_of(48 * 1024 + 3, 22);

private:
    bool ready(const QString& key) const
    {
        const auto row = window->devices().get(key);
        return row && row->connected() && row->status && !row->status->refreshing && window->panel(key);
    }

    LivePortList& _ports;
    Run& _run;
    std::unique_ptr<UpdatableBoard> _first;
    std::unique_ptr<UpdatableBoard> _second;
    std::unique_ptr<UpdatableBoard> _third;
};

int main(int argc, char** argv)
{
    WholeProgram program;
    PortListFile list;
    LivePortList ports(list);
    Run run;
    EndToEndUpdate tests(ports, run);
    QTemporaryDir images;
    const window::FilePair files{written(images, QStringLiteral("zb310-app-core.bin"), tests._app),
                                 written(images, QStringLiteral("zb310-net-core.bin"), tests._net)};

    const int status = program.run(
        argc, argv, tests, [&](MainWindow& window) { tests.window = &window; },
        [&](window::MainWindowOptions& options) {
            options.pick_files = [files] { return std::optional<window::FilePair>(files); };
            options.flow_clock = [&run] { return ostravel::monotonic_seconds() + run.skipped; };
        });
    const double seconds = run.closing ? double(run.since_close.elapsed()) / 1000.0 : -1.0;

    program.expect(status == 0, QStringLiteral("the run ended with status %1").arg(status));
    program.expect(run.closing && seconds < app::shutdown_deadline() + 1.5,
                   QStringLiteral("start-up returned %1 s after closing was confirmed").arg(seconds));
    const QStringList lines = program.record();
    program.expect(!lines.filter(QStringLiteral(" app     closing confirmed — the window closes over the work above")).isEmpty(),
                   QStringLiteral("the record holds the confirmed close"));
    program.expect(!lines.isEmpty() && lines.back().endsWith(QLatin1String(" app     session ended")),
                   QStringLiteral("the record ends with its end line: ") + lines.value(lines.size() - 1));
    program.expect(!lines.filter(QStringLiteral(" > AT+DFU")).isEmpty(), QStringLiteral("the record holds the boards' AT traffic"));
    int dfu_traffic = 0;
    for (const QString& device : run.dfu_devices) {
        dfu_traffic += int(lines.filter(device + QStringLiteral(" >")).size() + lines.filter(device + QStringLiteral(" <")).size());
    }
    program.expect(run.dfu_devices.size() == 3 && dfu_traffic == 0,
                   QStringLiteral("no AT traffic on the DFU-mode ports %1: %2 lines").arg(run.dfu_devices.join(", ")).arg(dfu_traffic));
    return program.finish();
}

#include "e2e_update.moc"
