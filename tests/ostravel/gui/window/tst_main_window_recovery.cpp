// Updates of a board already in DFU mode, from its panel or from the Options menu: the port
// chooser, a whole update on the board's DFU-mode port through to its return, an update of a
// port no board claims, and the refusals when the port changes while the dialogs are open:
// nothing is uploaded and the port is never put in quarantine.
//
// DFU-mode ports and ports of other vendors are only listed: the supervisor never opens them,
// and the uploads are fakes the test completes by hand on a fake flow clock.

#include "dialog_answers.h"
#include "firmware_rig.h"

#include "ostravel/dfu/image_checks.h"
#include "ostravel/dfu/refusals.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/status_bar.h"
#include "ostravel/strings.h"

#include <QAction>
#include <QDir>
#include <QInputDialog>
#include <QPushButton>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;
using strings::fill;

using Ports = std::vector<FakePortInfo>;
Q_DECLARE_METATYPE(Ports)

namespace {

const QString DFU0 = QStringLiteral("/dev/ostravel-test-dfu0");
const QString DFU1 = QStringLiteral("/dev/ostravel-test-dfu1");
const QString OTHER = QStringLiteral("/dev/ostravel-test-other0");
const QString SERIAL = QStringLiteral("SER-DFU-1");
const QString SECOND_SERIAL = QStringLiteral("SER-DFU-2");

QString nothing_sent(const QString& reason)
{
    return fill(strings::NOTHING_SENT, {{"reason", reason}});
}

QString refused_on_line(const QString& problem)
{
    return fill(strings::UPDATE_LINE_REFUSED, {{"problem", problem}});
}

QString colour_css(const char* token)
{
    return "color: " + theme::colour(token) + ";";
}

void save_screenshot(QWidget& window, const QString& name)
{
    window.grab().save(QDir(qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR", QDir::currentPath())).filePath(name));
}

}  // namespace

class TestMainWindowRecovery : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(QStringLiteral("mqt")); }

    // A board held in DFU mode, updated from its panel: uploads straight to its port, stays out
    // of "updating", and its report becomes its outcome once it is back in normal mode.
    void a_board_in_dfu_mode_is_updated_from_its_panel()
    {
        FirmwareRig<> f;
        FakeBoard back;
        FakeBoardModel model;
        model.attach(back);
        back.set_firmware_version("1.4.0");
        const QString key = *back.port_info().serial;
        f.win().show();
        QVERIFY(f.relist({bootloader_port(DFU0, key)}, [&] { return f.state(key) == BoardState::InDfuMode; }));
        QVERIFY(f.win().dfu_button(key)->isEnabled());
        f.win().dfu_button(key)->click();

        QCOMPARE(f.questions, QStringList{fill(strings::RECOVERY_UPDATE_WARNING, {{"device", DFU0},
                                                                                   {"app", "zb310-app-core.bin"},
                                                                                   {"net", "zb310-net-core.bin"}})});
        QCOMPARE(f.win().running_updates().size(), size_t(1));
        const auto flow = f.win().running_updates().front();
        QCOMPARE(flow->board_key(), std::optional<QString>(key));
        QCOMPARE(f.uploads.size(), size_t(1));
        QCOMPARE(f.uploads[0]->path, DFU0);
        QCOMPARE(f.uploads[0]->number, dfu::APP_CORE_IMAGE);
        QVERIFY(!f.win().recovery_action()->isEnabled());
        QVERIFY(f.win().update_line_text().isEmpty());

        f.uploads[0]->at = f.uploads[0]->size / 2;
        f.uploads[0]->open = true;
        f.win().refresh();
        save_screenshot(f.win(), "recovery-uploading.png");
        f.uploads[0]->complete();
        f.win().refresh();
        QCOMPARE(f.uploads.size(), size_t(2));
        QCOMPARE(f.uploads[1]->number, dfu::NET_CORE_IMAGE);
        f.uploads[1]->complete();
        f.win().refresh();
        QCOMPARE(flow->state(), dfu::UpdateState::Flashing);
        f.now += dfu::FLASH_WAIT_SECONDS;
        f.win().refresh();
        QVERIFY(flow->awaiting_return());
        // The supervisor was never told of an update of this board.
        QCOMPARE(f.state(key), std::optional<BoardState>(BoardState::InDfuMode));

        QVERIFY(f.relist({back.port_info()}, [&] { return f.win().running_updates().empty(); }));
        const OutcomePtr outcome = f.win().devices().get(key)->runner->outcome();
        QCOMPARE(outcome->title, QString(strings::OP_FIRMWARE_UPDATE));
        QVERIFY(outcome->ok);
        QCOMPARE(outcome->message, QStringLiteral("The board is back and reports firmware 1.4.0"));
        QCOMPARE(outcome->left_behind, std::nullopt);
        QVERIFY(f.win().recovery_action()->isEnabled());
        QVERIFY(f.win().update_line_text().isEmpty());
        QVERIFY(back.commands().contains("AT+CGMR"));
        f.win().refresh();
        save_screenshot(f.win(), "recovery-done.png");
    }

    // The port changes while the last question is open. Judged after it, the update is refused:
    // on the board's outcome while the supervisor knows the board, else on the update line.
    void a_port_changed_mid_dialog_is_refused_data()
    {
        QTest::addColumn<QString>("road");  // "panel" or "menu"
        QTest::addColumn<Ports>("listed");
        QTest::addColumn<QString>("device");
        QTest::addColumn<Ports>("changed");
        QTest::addColumn<bool>("dismissed");
        QTest::addColumn<bool>("on_line");
        QTest::addColumn<QString>("refusal");

        const Ports board{bootloader_port(DFU0, SERIAL)};
        const Ports other{foreign_port(OTHER)};
        const QString no_longer = strings::DFU_NO_LONGER;
        const auto on = [](const char* text) { return fill(text, {{"device", OTHER}}); };
        QTest::newRow("its port gone") << "panel" << board << DFU0 << Ports{} << false << false << no_longer;
        QTest::newRow("its port moved") << "panel" << board << DFU0 << Ports{bootloader_port(DFU1, SERIAL)} << false
                                        << false << fill(strings::DFU_PORT_MOVED, {{"was", DFU0}, {"now", DFU1}});
        QTest::newRow("its port given another serial")
            << "panel" << board << DFU0 << Ports{bootloader_port(DFU0, SECOND_SERIAL)} << false << false << no_longer;
        QTest::newRow("the board forgotten") << "panel" << board << DFU0 << Ports{} << true << true << no_longer;
        QTest::newRow("chosen from the menu, its port gone")
            << "menu" << board << DFU0 << Ports{} << false << false << no_longer;
        QTest::newRow("another vendor's port gone")
            << "menu" << other << OTHER << Ports{} << false << true << on(strings::DFU_PORT_GONE);
        QTest::newRow("now in normal mode")
            << "menu" << other << OTHER << Ports{listed_port(OTHER, DEFAULT_VID, DEFAULT_PID, std::nullopt)} << false
            << true << on(strings::DFU_PORT_NORMAL_MODE);
        QTest::newRow("no longer USB") << "menu" << other << OTHER
                                       << Ports{listed_port(OTHER, std::nullopt, std::nullopt, std::nullopt)} << false
                                       << true << on(strings::DFU_PORT_NOT_USB);
        QTest::newRow("now a known board in DFU mode") << "menu" << other << OTHER
                                                       << Ports{bootloader_port(OTHER, SECOND_SERIAL)} << false << true
                                                       << on(strings::DFU_PORT_HAS_ENTRY);
    }
    void a_port_changed_mid_dialog_is_refused()
    {
        QFETCH(QString, road);
        QFETCH(Ports, listed);
        QFETCH(QString, device);
        QFETCH(Ports, changed);
        QFETCH(bool, dismissed);
        QFETCH(bool, on_line);
        QFETCH(QString, refusal);
        FirmwareRig<> f;
        QVERIFY(f.relist(listed, [&] {
            return f.rig->supervisor->present_ports().size() == listed.size()
                && (road == "menu" || f.state(SERIAL) == BoardState::InDfuMode);
        }));
        f.during_question = [&] {
            f.rig->list.write(changed);
            f.win().refresh();
            if (dismissed)
                f.win()._on_dismiss(SERIAL);
        };
        if (road == "panel") {
            QVERIFY(f.win().dfu_button(SERIAL)->isEnabled());
            f.win().dfu_button(SERIAL)->click();
        } else {
            f.chosen_port = device;
            f.win().recovery_action()->trigger();
            QCOMPARE(f.port_choices, 1);
        }
        QCOMPARE(f.questions.size(), 1);
        if (on_line) {
            QCOMPARE(f.win().update_line_text(), refused_on_line(refusal));
            QCOMPARE(f.win().update_line_style(), colour_css("alert"));
        } else {
            QCOMPARE(f.outcome_message(SERIAL), nothing_sent(refusal));
            QVERIFY(f.win().update_line_text().isEmpty());
        }
        QVERIFY(f.win().running_updates().empty());
        QVERIFY(f.uploads.empty());
        QVERIFY(!f.quarantined_any({DFU0, DFU1, OTHER}));
    }

    // Refused before any file is asked for, or for the files themselves: a file problem goes to
    // the update line on both roads.
    void a_dfu_request_refused_before_the_question_data()
    {
        QTest::addColumn<QString>("refused");
        QTest::newRow("an update that cannot tell its board runs") << "unmatched";
        QTest::newRow("one file for both slots") << "same file";
    }
    void a_dfu_request_refused_before_the_question()
    {
        QFETCH(QString, refused);
        FirmwareRig<> f;
        QVERIFY(f.relist({bootloader_port(DFU0, SERIAL), foreign_port(OTHER)},
                         [&] { return f.state(SERIAL) == BoardState::InDfuMode; }));
        if (refused == "unmatched") {
            f.chosen_port = OTHER;
            f.win()._on_recovery_update();
            QCOMPARE(f.win().running_updates().size(), size_t(1));
            // The menu offers nothing more while an update is listed.
            f.win()._on_recovery_update();
            QCOMPARE(f.port_choices, 1);
            QCOMPARE(f.win().dfu_button(SERIAL)->toolTip(),
                     fill(strings::UNAVAILABLE, {{"reason", strings::UPDATE_RUNNING_UNMATCHED}}));
            f.win()._on_dfu_update(SERIAL);
            QCOMPARE(f.outcome_message(SERIAL), nothing_sent(strings::UPDATE_RUNNING_UNMATCHED));
            QCOMPARE(f.file_choices, 1);
        } else {
            f.files = window::FilePair{f.app, f.app};
            f.win()._on_dfu_update(SERIAL);
            QCOMPARE(f.win().update_line_text(), refused_on_line(*dfu::describe_pair_problem(f.app, f.app)));
            QCOMPARE(f.outcome_message(SERIAL), QString());
            QVERIFY(f.questions.isEmpty());
            QVERIFY(f.win().running_updates().empty());
        }
    }

    // A port no board claims: the update shows on the update line while it runs and its report
    // stays there and enters the status bar's history once it ends.
    void an_update_of_a_port_without_a_board_reports_on_the_update_line()
    {
        FirmwareRig<> f;
        QVERIFY(f.relist({foreign_port(OTHER)}, [&] { return f.rig->supervisor->present_ports().size() == 1; }));
        f.chosen_port = OTHER;
        f.win().recovery_action()->trigger();
        QCOMPARE(f.win().running_updates().size(), size_t(1));
        const auto flow = f.win().running_updates().front();
        QCOMPARE(flow->board_key(), std::nullopt);
        QCOMPARE(f.uploads.size(), size_t(1));
        QCOMPARE(f.win().update_line_text(), *flow->progress());
        QCOMPARE(f.win().update_line_style(), colour_css("muted"));
        QVERIFY(!f.win().recovery_action()->isEnabled());

        f.uploads[0]->failure = QStringLiteral("the port went away");
        f.win().refresh();
        QVERIFY(f.win().running_updates().empty());
        const QString display = flow->report()->display();
        QVERIFY(!flow->report()->ok);
        QCOMPARE(f.win().update_line_text(), display);
        QCOMPARE(f.win().update_line_style(), colour_css("alert"));
        QCOMPARE(f.win().status_bar()->history().value(f.win().status_bar()->history().size() - 1),
                 fill(strings::STATUS_MESSAGE, {{"board", fill(strings::UPDATE_BOARD_ON_PORT, {{"device", OTHER}})},
                                                {"message", display}}));
        QVERIFY(f.win().recovery_action()->isEnabled());
        // The port was held while the upload ran.
        QVERIFY(f.quarantined_any({OTHER}));
    }

    // The board is dismissed while its update awaits its return: the progress moves to the update
    // line. Back in time, its report goes to its outcome and the line clears; back too late, the
    // report stays on the line until the board is connected again.
    void a_board_dismissed_while_awaited_data()
    {
        QTest::addColumn<bool>("in_time");
        QTest::newRow("back in time") << true;
        QTest::newRow("back after the deadline") << false;
    }
    void a_board_dismissed_while_awaited()
    {
        QFETCH(bool, in_time);
        FirmwareRig<> f;
        FakeBoard back;
        FakeBoardModel model;
        model.attach(back);
        back.set_firmware_version("1.4.0");
        const QString key = *back.port_info().serial;
        QVERIFY(f.relist({bootloader_port(DFU0, key)}, [&] { return f.state(key) == BoardState::InDfuMode; }));
        f.win()._on_dfu_update(key);
        const auto flow = f.win().running_updates().front();
        for (int image = 0; image < 2; ++image) {
            f.uploads.back()->complete();
            f.win().refresh();
        }
        f.now += dfu::FLASH_WAIT_SECONDS;
        QVERIFY(f.relist({}, [&] { return f.state(key) == BoardState::Disconnected; }));
        QVERIFY(flow->awaiting_return());
        f.win()._on_dismiss(key);
        QCOMPARE(f.record(key), nullptr);
        QCOMPARE(f.win().update_line_text(), *flow->progress());
        QCOMPARE(f.win().update_line_style(), colour_css("muted"));

        if (in_time) {
            QVERIFY(f.relist({back.port_info()}, [&] { return f.win().running_updates().empty(); }));
            QVERIFY(f.win().devices().get(key)->runner->outcome()->ok);
            QVERIFY(f.win().update_line_text().isEmpty());
            return;
        }
        f.now += dfu::RETURN_DEADLINE + 1;
        f.win().refresh();
        QVERIFY(f.win().running_updates().empty());
        QVERIFY(!flow->report()->ok);
        QCOMPARE(f.win().update_line_text(), flow->report()->display());
        QCOMPARE(f.win().update_line_style(), colour_css("alert"));
        QVERIFY(f.relist({back.port_info()}, [&] { return f.state(key) == BoardState::Connected; }));
        QVERIFY(f.win().update_line_text().isEmpty());
        QVERIFY(!f.win().devices().get(key)->runner->outcome());
    }

    // The window's own port chooser: DFU-mode ports first and preselected, each port named by
    // what is known of it; with no port at all, a notice instead.
    void the_default_port_chooser()
    {
        FirmwareRig<> f;
        const std::vector<UnclaimedPort> ports{{DFU0, "ZB310 bootloader", true, SERIAL},
                                               {DFU1, "", true, std::nullopt},
                                               {OTHER, "USB serial", false, std::nullopt},
                                               {"/dev/ttyS0", "", false, std::nullopt}};
        const QStringList labels{DFU0 + " — board in DFU mode (serial " + SERIAL + ") — ZB310 bootloader",
                                 DFU1 + " — board in DFU mode", OTHER + " — USB serial", "/dev/ttyS0"};
        QStringList shown;
        QString first;
        DialogAnswers chooser({[&](QWidget* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            QVERIFY(input);
            QCOMPARE(input->windowTitle(), QString(strings::DFU_RECOVERY_TITLE));
            QCOMPARE(input->labelText(), QString(strings::DFU_RECOVERY_WHICH_PORT));
            shown = input->comboBoxItems();
            first = input->textValue();
            input->setTextValue(labels[2]);
            QMetaObject::invokeMethod(input, "accept");
        }});
        QCOMPARE(f.win()._ask_dfu_port(ports), std::optional<QString>(OTHER));
        QCOMPARE(shown, labels);
        QCOMPARE(first, labels[0]);

        QString notice;
        DialogAnswers none({[&](QWidget* dialog) {
            notice = dialog->windowTitle() + "|" + static_cast<QMessageBox*>(dialog)->text();
            press(dialog, QMessageBox::Ok);
        }});
        QCOMPARE(f.win()._ask_dfu_port({}), std::nullopt);
        QCOMPARE(notice, QString(strings::DFU_RECOVERY_TITLE) + "|" + strings::DFU_RECOVERY_NO_PORTS);
    }
};

QTEST_MAIN(TestMainWindowRecovery)
#include "tst_main_window_recovery.moc"
