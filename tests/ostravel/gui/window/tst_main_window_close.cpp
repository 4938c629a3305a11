// Closing the main window over work in flight: the question gathered from the running updates
// and the boards' operations, what the session record is told, what declining and confirming
// leave, and the general warnings that stand in for one that could not be worded.
//
// Operations are made to hang by muting their fake board; the update runs on a port no board
// claims, with an upload the test never completes.

#include "firmware_rig.h"

#include "ostravel/control/records.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/strings.h"

#include <QTimer>
#include <QtTest>

#include <stdexcept>

using namespace ostravel;
using namespace ostravel::test;
using strings::fill;

namespace {

const QString OTHER = QStringLiteral("/dev/ostravel-test-other0");

// An operation of `steps` AT steps whose commands wait ten minutes for an answer. With
// `unjudgeable`, asking whether its later steps would be sent fails.
OperationPtr hanging(const QString& title, int steps, bool changes = true, bool unjudgeable = false)
{
    Steps list;
    for (int i = 0; i < steps; ++i) {
        Step step(QStringLiteral("step%1").arg(i), QStringLiteral("waiting"), QStringLiteral("left at step %1").arg(i),
                  QString(), [](const OpState&) { return QStringLiteral("AT+WAIT"); });
        step.timeout = 600;
        if (unjudgeable && i > 0)
            step.skip = [](const OpState&) -> bool { throw std::runtime_error("the next step cannot be judged"); };
        list.push_back(step);
    }
    auto operation = std::make_shared<Operation>(title, list);
    operation->changes = changes;
    return operation;
}

// A window whose updates cannot be given their board's name.
class NamelessWindow : public window::MainWindow
{
public:
    using MainWindow::MainWindow;
    QString _update_board_name(const dfu::UpdateFlow&) const override
    {
        throw std::runtime_error("no name for this update");
    }
};

// Boards with the given serial numbers, connected and then muted.
template <class Window>
bool add_muted_boards(FirmwareRig<Window>& f, const QStringList& serials)
{
    WindowRig<Window>& rig = *f.rig;
    for (const QString& serial : serials) {
        rig.boards.push_back(std::make_unique<FakeBoard>());
        FakePortInfo info = rig.boards.back()->port_info();
        info.serial = serial;
        rig.boards.back()->set_port_info(info);
        rig.models.push_back(std::make_unique<FakeBoardModel>());
        rig.models.back()->attach(*rig.boards.back());
    }
    rig.list_all();
    if (!rig.tick_until([&] { return rig.all_connected(); }))
        return false;
    for (const auto& board : rig.boards)
        board->set_mute(true);
    return true;
}

// A recovery update on a port of another vendor, whose upload never moves.
template <class Window>
bool start_portless_update(FirmwareRig<Window>& f)
{
    auto ports = std::vector<FakePortInfo>{foreign_port(OTHER)};
    for (const auto& board : f.rig->boards)
        ports.push_back(board->port_info());
    f.rig->list.write(ports);
    f.win().refresh();
    f.chosen_port = OTHER;
    f.win()._on_recovery_update();
    return f.win().running_updates().size() == 1;
}

QStringList closing_lines(const QStringList& events)
{
    QStringList lines;
    bool in = false;
    for (const QString& line : events) {
        in = in || line.startsWith("closing over work in flight");
        if (in)
            lines << line;
    }
    return lines;
}

}  // namespace

class TestMainWindowClose : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(QStringLiteral("mqt")); }

    // Nothing that closing would cut short: the window closes at once and shuts down.
    void closing_over_nothing_in_flight_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("no operation") << false;
        QTest::newRow("an operation that changes nothing") << true;
    }
    void closing_over_nothing_in_flight()
    {
        QFETCH(bool, busy);
        FirmwareRig<> f;
        QVERIFY(add_muted_boards(f, {"a"}));
        f.rig->tick_timer->start(window::TICK_MS);
        if (busy)
            f.win().start_operation("a", hanging("Look around", 1, false));
        QCOMPARE(f.win().devices().get("a")->runner->busy(), busy);
        f.win().show();
        QVERIFY(f.win().close());
        QVERIFY(f.questions.isEmpty());
        QVERIFY(closing_lines(f.rig->events).isEmpty());
        QVERIFY(!f.win().is_running());
        QVERIFY(!f.rig->stepper->isActive());
        QCOMPARE(f.record("a")->worker, nullptr);
    }

    // The updates' warnings first, then the boards' by key; declined, everything goes on and the
    // next close asks again; confirmed, the window closes.
    void the_question_and_its_answers()
    {
        FirmwareRig<> f;
        QVERIFY(add_muted_boards(f, {"b", "a"}));
        f.win().start_operation("b", hanging("Rename", 2));
        f.win().start_operation("a", hanging("Save", 1));
        QVERIFY(start_portless_update(f));
        f.win().show();

        const QString update = fill(strings::ABANDON_UPDATE_WARNING,
                                    {{"of", fill(strings::UPDATE_OF, {{"board", "the board on " + OTHER}})}});
        const QString a = fill(strings::INTERRUPT_LAST_COMMAND_WARNING, {{"operation", "Save"}, {"board", "ZB310 (a)"}});
        const QString b = fill(strings::INTERRUPT_OPERATION_WARNING,
                               {{"operation", "Rename"}, {"board", "ZB310 (b)"}, {"left_behind", "left at step 1"}});
        const QString question = QStringList{update, a, b, strings::CLOSE_ANYWAY}.join("\n\n");

        f.questions.clear();
        f.answers = {false, true};
        QVERIFY(!f.win().close());
        QCOMPARE(f.questions, QStringList{question});
        QStringList logged{"closing over work in flight — the question put to the user follows"};
        for (const QString& paragraph : question.split("\n\n"))
            logged << "  " + paragraph;
        QCOMPARE(closing_lines(f.rig->events), logged + QStringList{"closing declined — the window stays open"});
        QVERIFY(f.win().isVisible());
        QVERIFY(f.record("a")->worker != nullptr);
        QVERIFY(f.rig->stepper->isActive());
        QVERIFY(f.win().devices().get("a")->runner->busy());
        QCOMPARE(f.win().running_updates().size(), size_t(1));

        f.rig->events.clear();
        QVERIFY(f.win().close());
        QCOMPARE(f.questions, (QStringList{question, question}));
        QCOMPARE(closing_lines(f.rig->events), logged + QStringList{"closing confirmed — the window closes over the work above"});
        QVERIFY(!f.win().is_running());
        QCOMPARE(f.record("a")->worker, nullptr);
    }

    // A warning that cannot be worded is logged with its failure, and the general warning of its
    // kind takes its place: the user is asked all the same.
    void a_warning_that_cannot_be_worded_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("named");   // who the log line names
        QTest::addColumn<QString>("warning");
        QTest::newRow("an operation's")
            << "Rename" << "ZB310 (a)"
            << fill(strings::INTERRUPT_UNKNOWN_RISK_WARNING, {{"operation", "Rename"}, {"board", "ZB310 (a)"}});
        QTest::newRow("an untitled operation's")
            << "" << "ZB310 (a)"
            << fill(strings::INTERRUPT_UNKNOWN_RISK_WARNING, {{"operation", "An operation"}, {"board", "ZB310 (a)"}});
        QTest::newRow("an update's") << "update" << "the board on " + OTHER
                                     << fill(strings::ABANDON_UPDATE_WARNING, {{"of", ""}});
    }
    void a_warning_that_cannot_be_worded()
    {
        QFETCH(QString, title);
        QFETCH(QString, named);
        QFETCH(QString, warning);
        FirmwareRig<NamelessWindow> f;
        if (title == "update") {
            QVERIFY(start_portless_update(f));
        } else {
            QVERIFY(add_muted_boards(f, {"a"}));
            f.win().start_operation("a", hanging(title, 2, true, true));
        }
        f.answers = {false};
        f.questions.clear();
        f.rig->events.clear();
        QVERIFY(!f.win().close());
        QCOMPARE(f.questions, QStringList{warning + "\n\n" + strings::CLOSE_ANYWAY});
        const QStringList& events = f.rig->events;
        const int at = int(events.indexOf("could not word the risk of closing over " + named + " — traceback follows"));
        QVERIFY2(at >= 0, qPrintable(events.join('\n')));
        QVERIFY(events.value(at + 1).startsWith("  runtime_error: "));
        QVERIFY(!f.win().fault_line_shown());
    }
};

QTEST_MAIN(TestMainWindowClose)
#include "tst_main_window_close.moc"
