// Starting the firmware update of a connected board from the main window: what it asks, what it
// refuses (also when the board changes while a dialog is open), what it starts and how the
// update's report ends up as the board's outcome. The board is a fake board on a
// pseudo-terminal; whether "AT+DFU" ever reached it is read from what it received.

#include "dialog_answers.h"
#include "firmware_rig.h"

#include "ostravel/dfu/image_checks.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/strings.h"
#include "support/waiting.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <atomic>

using namespace ostravel;
using namespace ostravel::test;
using strings::fill;

namespace {

QString nothing_sent(const QString& reason)
{
    return fill(strings::NOTHING_SENT, {{"reason", reason}});
}

bool sent_dfu(const FakeBoard& board)
{
    return board.commands().contains("AT+DFU");
}

}  // namespace

class TestMainWindowUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(QStringLiteral("mqt")); }

    // A board updated from its panel: the questions, the flow it gets, the state while it runs,
    // and its report as the board's outcome once it ends (here the board refuses DFU mode).
    void an_update_starts_and_its_report_becomes_the_outcome()
    {
        std::vector<dfu::FlowOptions> made;
        window::MainWindowOptions options;
        options.make_flow = [&](const QString& app, const QString& net, dfu::FlowOptions o) {
            made.push_back(o);
            return std::make_shared<dfu::UpdateFlow>(app, net, std::move(o));
        };
        FirmwareRig<> f(1, options);
        const QString key = f.rig->key(0);
        FakeBoard& board = *f.rig->boards[0];
        // The board refuses DFU mode, but only once the test has seen the update running.
        std::atomic<bool> answer{false};
        board.add_responder([&answer](const QByteArray& command) -> std::optional<Reply> {
            if (command != "AT+DFU")
                return std::nullopt;
            wait_until([&] { return answer.load(); }, 20000);
            return Reply::error();
        });
        QVERIFY(f.rig->tick_until([&] { return f.rig->connected(0); }));
        // Swapped by their names: the user is asked about them first.
        const QString app = f.dir.filePath("x-net-core.bin");
        const QString net = f.dir.filePath("x-app-core.bin");
        QVERIFY(QFile::copy(f.app, app) && QFile::copy(f.net, net));
        f.files = window::FilePair{app, net};

        QVERIFY(f.win().update_button(key)->isEnabled());
        f.win().update_button(key)->click();

        QCOMPARE(f.questions.size(), 2);
        QCOMPARE(f.questions[0], fill(strings::CONFIRM_FILES, {{"warning", *dfu::describe_pair_warning(app, net)}}));
        QCOMPARE(f.questions[1], fill(strings::UPDATE_WARNING, {{"board", "ZB310 (" + key + ")"},
                                                                {"app", "x-net-core.bin"},
                                                                {"net", "x-app-core.bin"}}));
        QCOMPARE(made.size(), size_t(1));
        QCOMPARE(made[0].key, std::optional<QString>(key));
        QVERIFY(made[0].stable_identity);
        QCOMPARE(made[0].board_device, std::optional<QString>(board.device()));
        QCOMPARE(made[0].firmware, f.record(key)->firmware);
        QVERIFY(made[0].firmware.has_value());
        QVERIFY(made[0].worker && !made[0].recovery_device);

        // Running: the board is "updating", new ports wait, the menu's recovery is off, and the
        // panel's button says why it is disabled.
        const auto flows = f.win().running_updates();
        QCOMPARE(flows.size(), size_t(1));
        QVERIFY(made[0].others().empty());
        QCOMPARE(f.state(key), std::optional<BoardState>(BoardState::Updating));
        QVERIFY(f.rig->supervisor->hold_new_ports);
        QVERIFY(!f.win().recovery_action()->isEnabled());
        QVERIFY(!f.win().update_button(key)->isEnabled());
        QCOMPARE(f.win().update_button(key)->toolTip(),
                 fill(strings::UNAVAILABLE, {{"reason", strings::UPDATE_RUNNING_HERE}}));
        f.win()._on_update(key);
        QCOMPARE(f.outcome_message(key), nothing_sent(strings::UPDATE_RUNNING_HERE));
        QCOMPARE(f.file_choices, 1);

        answer = true;
        QVERIFY(f.rig->tick_until([&] { return f.win().running_updates().empty(); }));
        const OutcomePtr outcome = f.win().devices().get(key)->runner->outcome();
        QCOMPARE(outcome->title, QString(strings::OP_FIRMWARE_UPDATE));
        QVERIFY(!outcome->ok);
        QCOMPARE(outcome->message, fill(strings::UPDATE_DFU_REFUSED, {{"rejection", "The board rejected the command."}}));
        QCOMPARE(outcome->left_behind, std::optional<QString>(strings::UPDATE_UNTOUCHED_NOTHING_WRITTEN));
        QCOMPARE(f.state(key), std::optional<BoardState>(BoardState::Connected));
        QVERIFY(!f.rig->supervisor->hold_new_ports);
        QVERIFY(f.win().recovery_action()->isEnabled());
        QCOMPARE(board.commands().count("AT+DFU"), 1);
    }

    // An image that can no longer be read when the update starts ends it at once: released and
    // retired within the same call, the board untouched and connected.
    void an_unreadable_image_ends_the_update_at_once()
    {
        FirmwareRig<> f(1);
        const QString key = f.rig->key(0);
        QVERIFY(f.rig->tick_until([&] { return f.rig->connected(0); }));
        f.during_question = [&] { QFile::remove(f.app); };
        f.win()._on_update(key);
        QVERIFY(f.win().running_updates().empty());
        const OutcomePtr outcome = f.win().devices().get(key)->runner->outcome();
        QVERIFY(outcome && !outcome->ok);
        QCOMPARE(outcome->title, QString(strings::OP_FIRMWARE_UPDATE));
        QVERIFY(outcome->message.startsWith("the firmware file could not be read ("));
        QCOMPARE(outcome->left_behind, std::optional<QString>(strings::UPDATE_UNTOUCHED_NORMAL));
        QCOMPARE(f.state(key), std::optional<BoardState>(BoardState::Connected));
        QVERIFY(!f.rig->supervisor->hold_new_ports);
        QVERIFY(!sent_dfu(*f.rig->boards[0]));
    }

    // The board changes while the last question is open: judged again after it, the update is
    // refused on the board's outcome (or, for a board the supervisor has forgotten, on the
    // update line), and nothing reaches the board.
    void a_board_changed_mid_dialog_is_refused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("refusal");  // "" for the running operation's own
        QTest::addColumn<bool>("on_line");
        QTest::newRow("an operation started") << "operation" << "" << false;
        QTest::newRow("the board unplugged") << "unplugged" << fill(strings::BOARD_IS, {{"state", "disconnected"}}) << false;
        QTest::newRow("the board back as a new record")
            << "replaced" << QString(strings::UPDATE_BOARD_WENT_AWAY) << false;
        QTest::newRow("the board forgotten") << "forgotten" << QString(strings::UPDATE_BOARD_WENT_AWAY) << true;
    }
    void a_board_changed_mid_dialog_is_refused()
    {
        QFETCH(QString, change);
        QFETCH(QString, refusal);
        QFETCH(bool, on_line);
        FirmwareRig<> f(1);
        WindowRig<>& rig = *f.rig;
        const QString key = rig.key(0);
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
        const auto before = f.record(key);
        f.question_hook_at = 1;
        f.during_question = [&] {
            if (change == "operation") {
                // Unanswered, the save stays under way past the update's second check.
                rig.boards[0]->set_mute(true);
                f.win()._on_save(key);
                refusal = fill(strings::ALREADY_RUNNING, {{"operation", strings::OP_SAVE}});
                return;
            }
            rig.list.list({});
            QVERIFY(rig.tick_until([&] { return f.state(key) == BoardState::Disconnected; }));
            if (change == "unplugged")
                return;
            f.win()._on_dismiss(key);
            if (change == "replaced") {
                rig.list_all();
                QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
            }
        };
        f.win()._on_update(key);
        QCOMPARE(f.questions.size(), 1);
        if (on_line) {
            QCOMPARE(f.win().update_line_text(), fill(strings::UPDATE_LINE_REFUSED, {{"problem", refusal}}));
            QCOMPARE(f.win().update_line_style(), "color: " + theme::colour("alert") + ";");
            QCOMPARE(f.record(key), nullptr);
        } else {
            QCOMPARE(f.outcome_message(key), nothing_sent(refusal));
            QVERIFY(f.win().update_line_text().isEmpty());
        }
        QCOMPARE(change == "replaced", f.record(key) && f.record(key) != before);
        QVERIFY(f.win().running_updates().empty());
        QVERIFY(f.state(key) != BoardState::Updating);
        QVERIFY(!rig.supervisor->hold_new_ports);
        QVERIFY(!sent_dfu(*rig.boards[0]));
    }

    // Every way the request ends before an update starts: cancelled, declined, a refused pair.
    // Only a refusal leaves a trace, on the board's outcome.
    void an_update_that_never_starts_data()
    {
        QTest::addColumn<QString>("files");    // "none", "documented", "swapped", "same"
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("files cancelled") << "none" << QList<bool>{} << 0 << "";
        QTest::newRow("update declined") << "documented" << QList<bool>{false} << 1 << "";
        QTest::newRow("file names declined") << "swapped" << QList<bool>{false} << 1 << "";
        QTest::newRow("one file for both slots") << "same" << QList<bool>{} << 0 << "both slots";
    }
    void an_update_that_never_starts()
    {
        QFETCH(QString, files);
        QFETCH(QList<bool>, answers);
        QFETCH(int, questions);
        QFETCH(QString, outcome);
        FirmwareRig<> f(1);
        const QString key = f.rig->key(0);
        QVERIFY(f.rig->tick_until([&] { return f.rig->connected(0); }));
        if (files == "none")
            f.files.reset();
        else if (files == "swapped")
            f.files = window::FilePair{f.net, f.app};
        else if (files == "same")
            f.files = window::FilePair{f.app, f.app};
        f.answers = answers;
        f.win()._on_update(key);
        QCOMPARE(f.questions.size(), questions);
        if (outcome.isEmpty())
            QCOMPARE(f.outcome_message(key), QString());
        else
            QCOMPARE(f.outcome_message(key), nothing_sent(*dfu::describe_pair_problem(f.app, f.app)));
        QVERIFY(f.win().running_updates().empty());
        QCOMPARE(f.state(key), std::optional<BoardState>(BoardState::Connected));
        QVERIFY(!sent_dfu(*f.rig->boards[0]));
    }

    // The window's own file chooser: an explanation, then a file browser, for each core in
    // turn; the second browser opens where the first file was; Cancel anywhere ends it.
    void the_default_file_chooser()
    {
        FirmwareRig<> f;
        window::MainWindow& w = f.win();
        QStringList titles;
        QStringList folders;
        const auto explain = [&](QMessageBox::StandardButton answer) {
            return [&titles, answer](QWidget* dialog) {
                titles << dialog->windowTitle();
                press(dialog, answer);
            };
        };
        const auto browse = [&](const QString& path) {
            return [&titles, &folders, path](QWidget* dialog) {
                auto* browser = qobject_cast<QFileDialog*>(dialog);
                QVERIFY(browser);
                titles << browser->windowTitle();
                folders << browser->directory().absolutePath();
                QCOMPARE(browser->selectedNameFilter(), browser->nameFilters().value(0));
                if (path.isEmpty()) {
                    browser->reject();
                    return;
                }
                browser->selectFile(path);
                QMetaObject::invokeMethod(browser, "accept");
            };
        };

        {
            DialogAnswers answers({explain(QMessageBox::Cancel)});
            QCOMPARE(w._ask_update_files(), std::nullopt);
            QCOMPARE(answers.answered(), 1);
        }
        titles.clear();
        QDir(f.dir.path()).mkdir("net");
        const QString net = f.dir.filePath("net/zb310-net-core.bin");
        QVERIFY(QFile::copy(f.net, net));
        {
            DialogAnswers answers({explain(QMessageBox::Ok), browse(net), explain(QMessageBox::Ok), browse(f.app)});
            QCOMPARE(w._ask_update_files(), std::optional<window::FilePair>(window::FilePair{net, f.app}));
            QCOMPARE(answers.answered(), 4);
        }
        QCOMPARE(titles, (QStringList{"Choose the application core (1 of 2)",
                                      "Choose the application core (1 of 2) — *-app-core.bin",
                                      "Choose the network core (2 of 2)",
                                      "Choose the network core (2 of 2) — *-net-core.bin"}));
        QCOMPARE(folders.value(1), QFileInfo(net).absolutePath());
        {
            DialogAnswers answers({explain(QMessageBox::Ok), browse(f.app), explain(QMessageBox::Ok), browse({})});
            QCOMPARE(w._ask_update_files(), std::nullopt);
            QCOMPARE(answers.answered(), 4);
        }
    }
};

QTEST_MAIN(TestMainWindowUpdate)
#include "tst_main_window_update.moc"
