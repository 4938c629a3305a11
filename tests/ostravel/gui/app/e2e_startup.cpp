// The program as a new user meets it, on a virtual X server: start-up runs exactly as the entry
// point runs it (the real record, supervisor and window), with fake boards on pseudo-terminals
// listed through the port-list file. The window first shows that no board is there; each board
// listed then appears in the sidebar within 3 s; closing while both boards are stuck in the
// middle of a command ends the run within the shut-down deadline with status 0, and the record
// runs from its start line to its end line. Screenshots of the empty window and of two boards
// are written to the build folder.
//
// The checks inside the running program are Qt Test functions, run from the shown window; those
// that can only be made once start-up has returned are made by main().

#include "ostravel/gui/app/startup.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/theme/theme_tables.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/gui/window/main_window.h"
#include "support/fake_board.h"
#include "support/fake_board_model.h"
#include "support/port_list_file.h"
#include "support/whole_program.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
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
struct Closing {
    QElapsedTimer since;
    bool started = false;
};

int colour_distance(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

}  // namespace

class EndToEndStartup : public QObject
{
    Q_OBJECT
public:
    EndToEndStartup(PortListFile& list, Closing& closing) : _list(list), _closing(closing)
    {
        for (int i = 0; i < 2; ++i) {
            _boards.push_back(std::make_unique<FakeBoard>());
            _models.push_back(std::make_unique<FakeBoardModel>());
            _models.back()->attach(*_boards.back());
        }
    }

    MainWindow* window = nullptr;

private slots:
    void the_window_opens_empty()
    {
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(window->empty_notice_visible());
        QCOMPARE(window->summary_text(), QStringLiteral("0 boards · 0 connected"));
        QCOMPARE(window->sidebar()->heading(), QStringLiteral("BOARDS"));
        QVERIFY(window->is_running());
        QVERIFY(window->frameless());
        const QImage image = window_shot(*window);
        save_screenshot(image, QStringLiteral("e2e-empty-window.png"));
        QCOMPARE(image.size(), window->size() * image.devicePixelRatio());
        QCOMPARE(image.pixelColor(window->sidebar()->mapTo(window, QPoint(4, window->sidebar()->height() - 4))),
                 QColor(*theme::lookup(theme::MQT_TOKENS(), QStringLiteral("sidebar"))));
    }

    void each_listed_board_appears_within_three_seconds()
    {
        QElapsedTimer listed;
        _list.list({_boards[0].get()});
        listed.start();
        QTRY_VERIFY_WITH_TIMEOUT(window->sidebar()->column().contains(key(0)), 3000);
        qInfo("the first board appeared after %lld ms", listed.elapsed());
        _list.list({_boards[0].get(), _boards[1].get()});
        listed.start();
        QTRY_VERIFY_WITH_TIMEOUT(window->sidebar()->column().contains(key(1)), 3000);
        qInfo("the second board appeared after %lld ms", listed.elapsed());
        QCOMPARE(window->sidebar()->column(), (QStringList{key(0), key(1)}));
    }

    void two_connected_boards()
    {
        QTRY_COMPARE_WITH_TIMEOUT(window->summary_text(), QStringLiteral("2 boards · 2 connected"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!window->sidebar()->entry(key(1))->name_shown().startsWith(key(1)), 15000);
        QVERIFY(!window->empty_notice_visible());
        QVERIFY(window->panel(key(0)) && window->panel(key(0))->isVisible());
        QCOMPARE(window->sidebar()->heading(), QStringLiteral("BOARDS · 2"));
        QCOMPARE(window->selected_board(), std::optional<QString>(key(0)));
        QVERIFY(window->sidebar()->entry(key(0))->marked());
        const QImage image = window_shot(*window);
        save_screenshot(image, QStringLiteral("e2e-two-boards.png"));
        QCOMPARE(image.size(), window->size() * image.devicePixelRatio());
        // Each dot in the theme's colour of a connected board.
        const QColor connected(theme::state_colour(QStringLiteral("connected"), QStringLiteral("#2e9e4f")));
        for (int i = 0; i < 2; ++i) {
            SidebarEntry* entry = window->sidebar()->entry(key(i));
            auto* dot = entry->findChildren<QLabel*>().front();
            const QRect area(dot->mapTo(window, QPoint(0, 0)), dot->size());
            int nearest = 1000;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    nearest = qMin(nearest, colour_distance(image.pixelColor(x, y), connected));
            }
            QVERIFY2(nearest < 40, qPrintable(QStringLiteral("dot of board %1 is %2 away").arg(i).arg(nearest)));
        }
    }

    // Both boards stop answering in the middle of a command; the user closes the window.
    void closing_with_boards_stuck_mid_command()
    {
        std::vector<int> before;
        for (auto& board : _boards) {
            before.push_back(int(board->commands().size()));
            board->set_mute(true);
        }
        window->_on_refresh(key(0));
        window->_on_refresh(key(1));
        for (size_t i = 0; i < _boards.size(); ++i)
            QVERIFY(_boards[i]->wait_for_commands(before[i] + 1, 10000));
        _closing.since.start();
        _closing.started = true;
        QVERIFY(window->close());
        QVERIFY(!window->is_running());
    }

private:
    QString key(int i) const { return _boards[i]->port_info().serial.value_or(QString()); }

    PortListFile& _list;
    Closing& _closing;
    std::vector<std::unique_ptr<FakeBoard>> _boards;
    std::vector<std::unique_ptr<FakeBoardModel>> _models;
};

int main(int argc, char** argv)
{
    WholeProgram program;
    PortListFile list;
    Closing closing;
    EndToEndStartup tests(list, closing);

    const int status = program.run(argc, argv, tests, [&](MainWindow& window) { tests.window = &window; });
    const double seconds = closing.started ? double(closing.since.elapsed()) / 1000.0 : -1.0;

    program.expect(status == 0, QStringLiteral("the run ended with status %1").arg(status));
    // The deadline is 1.25 s for every worker together; the rest is room for a loaded machine.
    program.expect(closing.started && seconds < app::shutdown_deadline() + 1.5,
                   QStringLiteral("start-up returned %1 s after the window was closed").arg(seconds));
    const QStringList& printed = program.printed();
    program.expect(printed.size() == 1 && printed.front().startsWith(QLatin1String("Session log: ")),
                   QStringLiteral("one line on standard output: ") + printed.join(QLatin1Char('|')));
    const QStringList lines = program.record();
    program.expect(!lines.isEmpty() && lines.front().contains(QLatin1String(" app     session started, ZB310 Config Tool ")),
                   QStringLiteral("the record begins with its start line: ") + lines.value(0));
    program.expect(!lines.isEmpty() && lines.back().endsWith(QLatin1String(" app     session ended")),
                   QStringLiteral("the record ends with its end line: ") + lines.value(lines.size() - 1));
    return program.finish();
}

#include "e2e_startup.moc"
