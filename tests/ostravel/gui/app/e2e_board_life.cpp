// A board's life as a user lives it, on a virtual X server: start-up runs as the entry point runs
// it, with two fake boards on pseudo-terminals that restart, reset and re-enumerate as real ones
// do. Everything is done through the window's own controls, and its own questions are answered
// as a user answers them.
//
// Proved here: a new board name and input are written, saved, and survive a restart; a factory reset brings
// the board back with its factory name; a new USB identifier is stored, and after a restart the
// board is listed under that identity and its panel shows it; a board unplugged while a command
// is unanswered says so on its panel, while the other board's buttons still work and the tick
// goes on; plugged back, it returns with its panel. Screenshots of the board under its new USB
// identifier and of the unplugged panel go to the build folder.
//
// The listing follows the boards as a computer's would: a board that hung up leaves it at once,
// and its next incarnation is listed once the window has seen the old one go.

#include "ostravel/gui/app/startup.h"
#include "ostravel/gui/forms/usb_id_dialog.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/widgets/toggle.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/gui/window/dialog_answers.h"
#include "ostravel/gui/window/main_window.h"
#include "ostravel/gui/window/status_bar.h"
#include "ostravel/strings.h"
#include "support/live_port_list.h"
#include "support/port_list_file.h"
#include "support/restarting_board.h"
#include "support/whole_program.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <optional>

using namespace ostravel;
using namespace ostravel::test;
using ostravel::window::MainWindow;

namespace {

constexpr int LONG = 30000;  // generous: the sanitizer build on a loaded machine

// What the run leaves for main() to judge after start-up has returned.
struct Run {
    QStringList devices_of_first;  // every device path the first board was opened on
    QString first_key;
    QString second_key;
    QString unplugged_device;
};

// One restarting board and the place it holds in the listing.
struct ListedBoard {
    RestartingBoard board;
    std::optional<QString> listed;  // the device path now in the listing
    // The board whose port that is: a new pseudo-terminal may get the path of one closed before,
    // so the path alone cannot tell the board that came back from the one that left.
    const FakeBoard* listed_board = nullptr;
};

}  // namespace

class EndToEndBoardLife : public QObject
{
    Q_OBJECT
public:
    EndToEndBoardLife(LivePortList& ports, Run& run) : _ports(ports), _run(run)
    {
        for (int i = 0; i < 2; ++i)
            _boards.push_back(std::make_unique<ListedBoard>());
        _run.first_key = board(0).port_info().serial.value_or(QString());
        _run.second_key = board(1).port_info().serial.value_or(QString());
        _follow.setInterval(20);
        connect(&_follow, &QTimer::timeout, this, [this] { follow(); });
    }

    MainWindow* window = nullptr;

private slots:
    void two_boards_come_up()
    {
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        _follow.start();
        follow();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTRY_VERIFY_WITH_TIMEOUT(ready(0) && ready(1), LONG);
        QTRY_COMPARE_WITH_TIMEOUT(window->summary_text(), QStringLiteral("2 boards · 2 connected"), LONG);
        _run.devices_of_first << board(0).device();
        select(0);
        QCOMPARE(panel(0)->state_text(), QStringLiteral("Connected"));
        QCOMPARE(panel(0)->board_name_field()->text(), QStringLiteral("ZB310"));
    }

    // The name keeps by itself; the input is kept only by a Save.
    void new_settings_are_saved_and_kept_through_a_restart()
    {
        BoardPanel* shown = panel(0);
        auto* field = shown->findChild<QLineEdit*>(QStringLiteral("boardNameField"));
        auto* apply = shown->findChild<QPushButton*>(QStringLiteral("applyBoardName"));
        auto* input = shown->findChild<QComboBox*>(QStringLiteral("inputSelector"));
        QVERIFY(field && apply && input);
        // Editable once the panel has shown the board's first whole read.
        QTRY_VERIFY2_WITH_TIMEOUT(field->isEnabled(), qPrintable(apply->toolTip()), LONG);
        retype(field, QStringLiteral("Stage Left"));
        QTRY_VERIFY2_WITH_TIMEOUT(apply->isEnabled(), qPrintable(apply->toolTip()), LONG);
        QTest::mouseClick(apply, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(says(0, QStringLiteral("Set the board name: done.")), qPrintable(told(0)), LONG);
        QTRY_COMPARE_WITH_TIMEOUT(entry_name(0), as_named(0, "Stage Left"), LONG);
        QVERIFY(shown->save_style().isEmpty());

        QCOMPARE(input->currentText(), QStringLiteral("USB"));
        QTRY_VERIFY_WITH_TIMEOUT(input->isEnabled(), LONG);
        QTest::keyClick(input, Qt::Key_Down);
        QTRY_VERIFY2_WITH_TIMEOUT(says(0, QStringLiteral("Change the input source: done.")), qPrintable(told(0)), LONG);
        QTRY_COMPARE_WITH_TIMEOUT(input->currentText(), QStringLiteral("I2S"), LONG);
        // Save stands out while the board holds something unsaved, and no longer once saved.
        QTRY_VERIFY_WITH_TIMEOUT(shown->save_style().contains(QStringLiteral("bold")), LONG);

        click(0, "saveButton");
        QTRY_VERIFY2_WITH_TIMEOUT(says(0, QStringLiteral("Save the configuration: done.")), qPrintable(told(0)), LONG);
        QTRY_VERIFY_WITH_TIMEOUT(shown->save_style().isEmpty(), LONG);

        restart(0, "Restart " + as_named(0, "Stage Left") + "?");
        QCOMPARE(_boards[0]->board.returns(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(panel(0)->board_name_field()->text(), QStringLiteral("Stage Left"), LONG);
        QTRY_COMPARE_WITH_TIMEOUT(entry_name(0), as_named(0, "Stage Left"), LONG);
        QTRY_COMPARE_WITH_TIMEOUT(panel(0)->input_selector()->currentText(), QStringLiteral("I2S"), LONG);
        QVERIFY(panel(0)->save_style().isEmpty());
    }

    void a_factory_reset_brings_back_the_factory_name()
    {
        const QString question = answered_click(0, "factoryResetButton");
        QVERIFY2(question.startsWith("Restore " + as_named(0, "Stage Left") + " to factory defaults?"),
                 qPrintable(question));
        const QString done = QStringLiteral("Restore factory defaults: done. ") + strings::FACTORY_RESET_DONE;
        QTRY_VERIFY2_WITH_TIMEOUT(says(0, done), qPrintable(told(0)), LONG);
        came_back(0, 2);
        QTRY_COMPARE_WITH_TIMEOUT(panel(0)->board_name_field()->text(), QStringLiteral("ZB310"), LONG);
        QTRY_COMPARE_WITH_TIMEOUT(entry_name(0), as_named(0, "ZB310"), LONG);
        QTRY_COMPARE_WITH_TIMEOUT(panel(0)->input_selector()->currentText(), QStringLiteral("USB"), LONG);
    }

    void a_new_usb_identifier_is_presented_after_a_restart()
    {
        if (!window->advanced_shown())
            QTest::mouseClick(window->findChild<ToggleSwitch*>(QStringLiteral("advancedSwitch")), Qt::LeftButton);
        QVERIFY(window->advanced_shown());
        QTRY_COMPARE_WITH_TIMEOUT(panel(0)->usb_id_text(), QStringLiteral("1915:530A"), LONG);
        auto* change = panel(0)->findChild<QPushButton*>(QStringLiteral("changeUsbId"));
        QVERIFY(change);
        QTRY_VERIFY_WITH_TIMEOUT(change->isVisible() && change->isEnabled(), LONG);

        QString opened_with;
        QString question;
        {
            DialogAnswers answers({[&](QWidget* dialog) {
                                       QCOMPARE(dialog->objectName(), QStringLiteral("usbIdDialog"));
                                       auto* vendor = dialog->findChild<QLineEdit*>(QStringLiteral("vendorIdField"));
                                       auto* product = dialog->findChild<QLineEdit*>(QStringLiteral("productIdField"));
                                       QVERIFY(vendor && product);
                                       opened_with = vendor->text() + u':' + product->text();
                                       retype(vendor, QStringLiteral("1234"));
                                       retype(product, QStringLiteral("abcd"));
                                       QPushButton* ok = static_cast<forms::UsbIdDialog*>(dialog)->ok_button();
                                       QVERIFY(ok->isEnabled());
                                       QTest::mouseClick(ok, Qt::LeftButton);
                                   },
                                   [&](QWidget* dialog) {
                                       question = static_cast<QMessageBox*>(dialog)->text();
                                       press(dialog, QMessageBox::Yes);
                                   }});
            QTest::mouseClick(change, Qt::LeftButton);
            QCOMPARE(answers.answered(), 2);
        }
        QCOMPARE(opened_with, QStringLiteral("1915:530A"));
        QVERIFY2(question.startsWith("Change the USB ID of " + as_named(0, "ZB310") + " to 1234:ABCD?"),
                 qPrintable(question));
        const QString stored = QStringLiteral("Change the USB ID: done. The board has stored 1234:ABCD and uses it "
                                              "from its next restart; until then its USB ID stays as it is.");
        QTRY_VERIFY2_WITH_TIMEOUT(says(0, stored), qPrintable(told(0)), LONG);
        QCOMPARE(panel(0)->usb_id_text(), QStringLiteral("1915:530A — 1234:ABCD from the next restart"));

        restart(0, "Restart " + as_named(0, "ZB310") + "?");
        QCOMPARE(_boards[0]->board.returns(), 3);
        const FakePortInfo listed = listing_of(0);
        QCOMPARE(listed.vid, std::optional<int>(0x1234));
        QCOMPARE(listed.pid, std::optional<int>(0xABCD));
        QTRY_COMPARE_WITH_TIMEOUT(panel(0)->usb_id_text(), QStringLiteral("1234:ABCD — changed from the Ostravel default"),
                                  LONG);
        QCOMPARE(panel(0)->state_text(), QStringLiteral("Connected"));
        save_screenshot(whole_screen(*window), QStringLiteral("e2e-life-new-usb-id.png"));
    }

    void a_board_unplugged_mid_command_comes_back_with_its_panel()
    {
        select(1);
        FakeBoard& present = board(1);
        _run.unplugged_device = present.device();
        present.once("AT+CONFSAVE", Reply::silent());
        click(1, "saveButton");
        QVERIFY(present.wait_for_command("AT+CONFSAVE", LONG));
        QTRY_VERIFY_WITH_TIMEOUT(panel(1)->operation_in_progress(), LONG);
        present.hang_up();  // the follower takes its port out of the listing

        QTRY_COMPARE_WITH_TIMEOUT(panel(1)->state_text(), QStringLiteral("Disconnected"), LONG);
        QTRY_COMPARE_WITH_TIMEOUT(window->summary_text(), QStringLiteral("2 boards · 1 connected"), LONG);
        QTRY_VERIFY_WITH_TIMEOUT(!panel(1)->operation_in_progress(), LONG);
        QVERIFY2(says(1, QStringLiteral("⚠ Save the configuration failed at Save (AT+CONFSAVE): the board disconnected — "
                                        "the save was sent but never answered, so what is saved on the board is unknown.")),
                 qPrintable(told(1)));
        QVERIFY(!panel(1)->save_button()->isEnabled());
        QVERIFY(!panel(1)->restart_button()->isEnabled());
        QVERIFY(panel(1)->dismiss_button()->isVisible() && panel(1)->dismiss_button()->isEnabled());
        save_screenshot(whole_screen(*window), QStringLiteral("e2e-life-unplugged.png"));

        // The window still works for the other board, on its tick and by its buttons.
        select(0);
        click(0, "refreshButton");
        click(0, "saveButton");
        QTRY_VERIFY2_WITH_TIMEOUT(says(0, QStringLiteral("Save the configuration: done.")), qPrintable(told(0)), LONG);
        QCOMPARE(panel(0)->state_text(), QStringLiteral("Connected"));
        QCOMPARE(panel(1)->state_text(), QStringLiteral("Disconnected"));

        _boards[1]->board.replug();
        QTRY_VERIFY_WITH_TIMEOUT(ready(1), LONG);
        QTRY_COMPARE_WITH_TIMEOUT(window->summary_text(), QStringLiteral("2 boards · 2 connected"), LONG);
        select(1);
        QCOMPARE(panel(1)->state_text(), QStringLiteral("Connected"));
        QVERIFY(shows_its_port(1));
        QPushButton* save = panel(1)->save_button();
        QTRY_VERIFY2_WITH_TIMEOUT(save->isEnabled(), qPrintable(save->toolTip()), LONG);
    }

    void cleanupTestCase() { _follow.stop(); }

private:
    FakeBoard& board(int i) { return _boards[size_t(i)]->board.board(); }
    BoardPanel* panel(int i) const { return window->panel(key_of(i)); }
    QString key_of(int i) const { return i == 0 ? _run.first_key : _run.second_key; }
    QString operation(int i) const { return panel(i) ? panel(i)->operation_text() : QString(); }
    QString entry_name(int i) const { return window->sidebar()->entry(key_of(i))->name_shown(); }
    // A board's name as the window shows it, with its serial number.
    QString as_named(int i, const char* name) const { return QString::fromUtf8(name) + " (" + key_of(i) + u')'; }

    // The board's panel says `text` on its operation line, and the status bar says it of the
    // board by the name its sidebar entry shows.
    bool says(int i, const QString& text) const
    {
        const SidebarEntry* entry = window->sidebar()->entry(key_of(i));
        return operation(i) == text && entry
            && window->status_bar()->message_text() == entry->name_shown() + QStringLiteral(": ") + text;
    }
    QString told(int i) const
    {
        return QStringLiteral("the panel says “%1”, the status bar “%2”")
            .arg(operation(i), window->status_bar()->message_text());
    }

    bool ready(int i) const
    {
        const auto row = window->devices().get(key_of(i));
        return row && row->connected() && row->status && !row->status->refreshing && window->panel(key_of(i));
    }

    // The panel names the port the board is on now: "/dev/pts/1" is also how "/dev/pts/12" begins.
    bool shows_its_port(int i)
    {
        const QString shown = panel(i)->identity_text();
        const QString device = board(i).device();
        return shown == device || shown.startsWith(device + u' ');
    }

    void select(int i)
    {
        QTest::mouseClick(window->sidebar()->entry(key_of(i)), Qt::LeftButton);
        QCOMPARE(window->selected_board(), std::optional<QString>(key_of(i)));
    }

    void click(int i, const char* name)
    {
        auto* button = panel(i)->findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY2(button, name);
        QTRY_VERIFY2_WITH_TIMEOUT(button->isEnabled(), name, LONG);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Clicks a button that asks first, says Yes, and gives back the question.
    QString answered_click(int i, const char* name)
    {
        QString question;
        DialogAnswers answers({[&](QWidget* dialog) {
            question = static_cast<QMessageBox*>(dialog)->text();
            press(dialog, QMessageBox::Yes);
        }});
        click(i, name);
        if (answers.answered() != 1)
            return QStringLiteral("(no question was asked)");
        return question;
    }

    void restart(int i, const QString& asked)
    {
        const int before = _boards[size_t(i)]->board.returns();
        const QString question = answered_click(i, "restartButton");
        QVERIFY2(question.startsWith(asked), qPrintable(question));
        const QString done = QStringLiteral("Restart the board: done. ") + strings::RESTART_DONE;
        QTRY_VERIFY2_WITH_TIMEOUT(says(i, done), qPrintable(told(i)), LONG);
        came_back(i, before + 1);
    }

    // The board restarted `returns` times in all, was seen to go, and is connected again on its
    // new port.
    void came_back(int i, int returns)
    {
        QTRY_COMPARE_WITH_TIMEOUT(_boards[size_t(i)]->board.returns(), returns, LONG);
        QTRY_VERIFY_WITH_TIMEOUT(ready(i) && shows_its_port(i), LONG);
        QCOMPARE(panel(i)->state_text(), QStringLiteral("Connected"));
        if (i == 0)
            _run.devices_of_first << board(i).device();
    }

    static void retype(QLineEdit* field, const QString& text)
    {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        QCOMPARE(field->text(), text);
    }

    FakePortInfo listing_of(int i)
    {
        const QString device = board(i).device();
        for (const FakePortInfo& port : _ports.ports()) {
            if (port.device == device)
                return port;
        }
        return {};
    }

    // Keeps the listing in step with the boards: a hung-up board leaves it at once, and the one
    // now present is listed once the window has seen the earlier one go (or at the start).
    void follow()
    {
        for (size_t i = 0; i < _boards.size(); ++i) {
            ListedBoard& listed = *_boards[i];
            FakeBoard& present = listed.board.board();
            if (present.hung_up_at()) {
                if (listed.listed_board == &present) {
                    _ports.hide(*listed.listed);
                    listed.listed.reset();
                    listed.listed_board = nullptr;
                }
                continue;
            }
            if (listed.listed_board == &present)
                continue;
            if (listed.listed) {
                _ports.hide(*listed.listed);
                listed.listed.reset();
                listed.listed_board = nullptr;
            }
            const auto row = window ? window->devices().get(key_of(int(i))) : nullptr;
            if (!row || !row->connected()) {
                _ports.show(present.port_info());
                listed.listed = present.device();
                listed.listed_board = &present;
            }
        }
    }

    LivePortList& _ports;
    Run& _run;
    std::vector<std::unique_ptr<ListedBoard>> _boards;
    QTimer _follow;
};

int main(int argc, char** argv)
{
    WholeProgram program;
    PortListFile list;
    LivePortList ports(list);
    Run run;
    EndToEndBoardLife tests(ports, run);

    const int status = program.run(argc, argv, tests, [&](MainWindow& window) { tests.window = &window; });

    program.expect(status == 0, QStringLiteral("the run ended with status %1").arg(status));
    const QStringList lines = program.record();
    const auto holds = [&](const QString& text) { return !lines.filter(text).isEmpty(); };
    const auto count = [&](const QString& text) { return int(lines.filter(text).size()); };
    const QString first = QStringLiteral(" — asked of ") + run.first_key + QStringLiteral(" on ");
    struct Asked {
        QString title;
        int times;
    };
    for (const Asked& asked : {Asked{QStringLiteral("Set the board name"), 1},
                               Asked{QStringLiteral("Change the input source"), 1},
                               Asked{QStringLiteral("Save the configuration"), 2},
                               Asked{QStringLiteral("Restart the board"), 2},
                               Asked{QStringLiteral("Restore factory defaults"), 1},
                               Asked{QStringLiteral("Change the USB ID"), 1}}) {
        const int seen = count(asked.title + first);
        program.expect(seen == asked.times,
                       QStringLiteral("the record holds %1 request line(s) “%2” of the first board: %3")
                           .arg(asked.times)
                           .arg(asked.title)
                           .arg(seen));
    }
    for (const QString& command :
         {QStringLiteral(" > AT+BTDEVNAME=\"Stage Left\""), QStringLiteral(" > AT+AUDDEVSET=1"),
          QStringLiteral(" > AT+CONFSAVE"), QStringLiteral(" > AT+REBOOT"), QStringLiteral(" > AT+CONFDEF"),
          QStringLiteral(" > AT+USBID=1234,ABCD")})
        program.expect(holds(command), QStringLiteral("the record holds the command “%1”").arg(command.mid(3)));
    program.expect(run.devices_of_first.size() == 4 && run.devices_of_first.removeDuplicates() == 0,
                   QStringLiteral("the first board came back on a new port each time: ") + run.devices_of_first.join(", "));
    program.expect(holds(QStringLiteral("Save the configuration — asked of ") + run.second_key),
                   QStringLiteral("the record holds the save asked of the second board before its unplug"));
    program.expect(holds(QStringLiteral("retire ") + run.second_key + QStringLiteral(" on ") + run.unplugged_device),
                   QStringLiteral("the record holds the unplugged board's retirement from ") + run.unplugged_device);
    program.expect(!lines.isEmpty() && lines.back().endsWith(QLatin1String(" app     session ended")),
                   QStringLiteral("the record ends with its end line: ") + lines.value(lines.size() - 1));
    return program.finish();
}

#include "e2e_board_life.moc"
