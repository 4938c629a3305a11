/*
 * Drives a status bar through messages, temporary texts, the unsaved mark and its History menu,
 * and checks what the user would see. Most tests repeat notes the way a window's redraws do, then
 * read back the line, the history and the Retry button. The helpers at the top find the bar's
 * labels by their traits, since the tests have no accessor for them. The theme is shared by the
 * whole process: it is set before the first test, and a test that switches it ends with "mqt"
 * applied again, because expected colours are read from the theme in force. Tests of layout and
 * painted colours put the bar in a shown main window.
 */
#include "ostravel/gui/window/status_bar.h"

#include "ostravel/gui/theme/theme.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <algorithm>

using ostravel::window::StatusBar;

namespace {

// One call of `note`; the board's shown name is its key.
struct Note {
    QString key;
    QString text;
    bool retry = false;
    // A progress text takes the line but does not enter the history.
    bool progress = false;
};
using Notes = QList<Note>;

// The message line is the one label the user can select text in.
QLabel* message_label(const StatusBar& bar)
{
    for (QLabel* label : bar.findChildren<QLabel*>()) {
        // The whole set of flags is compared, so giving the line another interaction flag means
        // changing this helper too.
        if (label->textInteractionFlags() == Qt::TextSelectableByMouse)
            return label;
    }
    return nullptr;
}

// Finds the mark by its exact text, so new wording has to be repeated here. Hidden children are
// searched as well, so finding the label says nothing about whether it is visible.
QLabel* unsaved_label(const StatusBar& bar)
{
    for (QLabel* label : bar.findChildren<QLabel*>()) {
        if (label->text() == QString::fromUtf8("\u25cf Unsaved changes"))
            return label;
    }
    return nullptr;
}

// An enabled entry gets a prefix, so comparing this list with the plain history also proves that
// each entry is disabled.
QStringList menu_entries(const StatusBar& bar)
{
    QStringList texts;
    for (QAction* action : bar.history_button()->menu()->actions()) {
        if (action->isEnabled())
            texts.append("enabled: " + action->text());
        else
            texts.append(action->text());
    }
    return texts;
}

// The style sheet expected for a theme colour. It is built from the theme in force at the call, so
// a string kept from before a switch still holds the earlier colour.
QString colour_css(const char* token)
{
    return "color: " + ostravel::theme::colour(token) + ";";
}

// Whether any pixel inside `area` of `image` is within a small distance of `colour`.
bool shows_colour(const QImage& image, const QRect& area, const QColor& colour)
{
    // The bottom and right of a QRect are the last pixels inside it, hence the <= in both loops:
    // 10 pixels starting at 0 run from 0 to 9. An empty area gives false.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The distance is the sum over the three channels: differences of 20, 10 and 9 make 39
            // and match, while a sum of 40 does not. Smoothed text blends into its background, so
            // an exact match would be too strict.
            if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 40)
                return true;
        }
    }
    return false;
}

// Writes nothing unless the environment variable names a directory, which must already exist. A
// failed save fails the running test, but QVERIFY returns only from this helper and the caller
// goes on.
void save_screenshot(const QImage& image, const QString& name)
{
    const QString dir = qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR");
    if (!dir.isEmpty())
        QVERIFY(image.save(QDir(dir).filePath(name)));
}

}  // namespace

// Lets a list of notes travel in a QVariant, which the test table needs for its column. The macro
// has to stand outside any namespace.
Q_DECLARE_METATYPE(Notes)

class TestStatusBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ostravel::theme::apply("mqt"); }

    void starts_empty()
    {
        StatusBar bar;
        QCOMPARE(bar.objectName(), QString("statusBar"));
        QVERIFY(!bar.isSizeGripEnabled());
        QCOMPARE(bar.message_text(), QString());
        QCOMPARE(message_label(bar)->toolTip(), QString());
        QVERIFY(!bar.retry_visible());
        QVERIFY(!bar.unsaved_visible());
        QCOMPARE(bar.history_button()->text(), QString("History"));
        QCOMPARE(bar.history_button()->toolTip(), QString("The last six messages, from every board, newest last"));
        QCOMPARE(bar.history_button()->popupMode(), QToolButton::InstantPopup);
        // The menu has to exist before the first message, because menu_entries goes through it
        // without a check.
        QVERIFY(menu_entries(bar).isEmpty());
        QCOMPARE(bar.history(), QStringList());
        QCOMPARE(bar.retry_button()->text(), QString("Retry"));
    }

    void notes_data()
    {
        QTest::addColumn<Notes>("notes");
        QTest::addColumn<QStringList>("lines");  // the line after each note
        // The whole history after the last note, oldest first.
        QTest::addColumn<QStringList>("history");
        // Whether Retry shows after the last note.
        QTest::addColumn<bool>("retry");

        // Not even the "A: " prefix may appear, and nothing enters the history.
        QTest::newRow("an empty text for a new key shows nothing")
            << Notes{{"A", ""}} << QStringList{""} << QStringList{} << false;
        QTest::newRow("a repeated text is taken once")
            << Notes{{"A", "scanning"}, {"A", "scanning"}} << QStringList{"A: scanning", "A: scanning"}
            << QStringList{"A: scanning"} << false;
        // A redraw notes a board's text again even if nothing happened. The third note repeats A's
        // last text, so B's newer message keeps the line.
        QTest::newRow("an unchanged text does not take the line back")
            << Notes{{"A", "saved"}, {"B", "failed"}, {"A", "saved"}}
            << QStringList{"A: saved", "B: failed", "B: failed"} << QStringList{"A: saved", "B: failed"} << false;
        // The empty note leaves the line alone but clears what A last said. The second "saved"
        // therefore counts as new: the line reads the same three times, and the history gets two
        // entries.
        QTest::newRow("an empty text makes the same text new again")
            << Notes{{"A", "saved"}, {"A", ""}, {"A", "saved"}} << QStringList{"A: saved", "A: saved", "A: saved"}
            << QStringList{"A: saved", "A: saved"} << false;
        // Both boards share one limit: the seventh message pushes out "A: 1", the oldest.
        QTest::newRow("the history keeps the newest six")
            << Notes{{"A", "1"}, {"B", "2"}, {"A", "3"}, {"B", "4"}, {"A", "5"}, {"B", "6"}, {"A", "7"}}
            << QStringList{"A: 1", "B: 2", "A: 3", "B: 4", "A: 5", "B: 6", "A: 7"}
            << QStringList{"B: 2", "A: 3", "B: 4", "A: 5", "B: 6", "A: 7"} << false;
        QTest::newRow("progress shows, stays out of the history, still offers Retry")
            << Notes{{"A", "failed"}, {"A", "step 2 of 5", true, true}} << QStringList{"A: failed", "A: step 2 of 5"}
            << QStringList{"A: failed"} << true;
        // B's repeated "idle" carries no retry, but the line shows A's message, so A's Retry must
        // survive it.
        QTest::newRow("a stale note of another key leaves Retry as it was")
            << Notes{{"B", "idle"}, {"A", "failed", true}, {"B", "idle"}}
            << QStringList{"B: idle", "A: failed", "A: failed"} << QStringList{"B: idle", "A: failed"} << true;
        // Retry belongs to the message on the line, so it goes when B's message replaces A's.
        QTest::newRow("a newer text of another key takes the line and Retry goes")
            << Notes{{"A", "failed", true}, {"B", "done"}} << QStringList{"A: failed", "B: done"}
            << QStringList{"A: failed", "B: done"} << false;
        // The failed message stays on the line, yet Retry goes although the empty note asks for
        // it: A has no current text left to retry.
        QTest::newRow("an empty text of the shown key withdraws Retry")
            << Notes{{"A", "failed", true}, {"A", "", true}} << QStringList{"A: failed", "A: failed"}
            << QStringList{"A: failed"} << false;
        // Retry is taken afresh from each note of the shown text. The last note repeats "failed
        // again" and adds no history entry, but it still brings Retry back.
        QTest::newRow("Retry needs the shown text")
            << Notes{{"A", "failed", true}, {"A", "failed again", false}, {"A", "failed again", true}}
            << QStringList{"A: failed", "A: failed again", "A: failed again"}
            << QStringList{"A: failed", "A: failed again"} << true;
    }
    void notes()
    {
        QFETCH(Notes, notes);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, history);
        QFETCH(bool, retry);
        StatusBar bar;
        QStringList shown;
        for (const Note& n : notes) {
            // The key doubles as the name and the colour is left empty. The line is collected
            // after each note, so a wrong line in mid-sequence fails the row even if the last one
            // is right.
            bar.note(n.key, n.key, n.text, QString(), n.retry, n.progress);
            shown.append(bar.message_text());
        }
        QCOMPARE(shown, lines);
        QCOMPARE(bar.history(), history);
        QCOMPARE(menu_entries(bar), history);
        // The number counts the messages kept, not those noted: seven notes in the six-message row
        // give "History (6)".
        QCOMPARE(bar.history_button()->text(),
                 history.isEmpty() ? QString("History") : QString("History (%1)").arg(history.size()));
        QCOMPARE(bar.retry_visible(), retry);
        // The tooltip must be empty exactly when the line is.
        QCOMPARE(message_label(bar)->toolTip().isEmpty(), bar.message_text().isEmpty());
    }

    void retry_follows_transient_and_forget()
    {
        StatusBar bar;
        QSignalSpy asked(&bar, &StatusBar::retry_requested);
        // click() does not need a visible button, so the bar itself must stay silent while there
        // is no message to retry.
        bar.retry_button()->click();  // nothing was ever noted
        QCOMPARE(asked.count(), 0);

        bar.note("A", "Alpha", "failed", "color: #b03030;", true);
        QVERIFY(bar.retry_visible());
        // A transient text covers the message without replacing it: Retry hides and the line turns
        // muted. Setting none uncovers the message with its own colour and its Retry.
        bar.set_transient(QString("Alpha: reading the board\u2026"));
        QVERIFY(!bar.retry_visible());
        QCOMPARE(bar.message_text(), QString("Alpha: reading the board\u2026"));
        QCOMPARE(message_label(bar)->styleSheet(), colour_css("muted"));
        bar.set_transient(std::nullopt);
        QVERIFY(bar.retry_visible());
        QCOMPARE(bar.message_text(), QString("Alpha: failed"));
        QCOMPARE(message_label(bar)->styleSheet(), QString("color: #b03030;"));

        bar.retry_button()->click();
        QCOMPARE(asked.count(), 1);
        // The signal carries the board's key, "A", and not its shown name, "Alpha". Taking the
        // entry also empties the spy.
        QCOMPARE(asked.takeFirst().at(0).toString(), QString("A"));

        bar.forget("B");  // never noted: only renders
        QVERIFY(bar.retry_visible());
        // Forgetting a board withdraws its Retry and its last text, but what was said stays on the
        // line and in the history.
        bar.forget("A");
        QVERIFY(!bar.retry_visible());
        QCOMPARE(bar.message_text(), QString("Alpha: failed"));
        QCOMPARE(bar.history(), QStringList{"Alpha: failed"});
        // Forgotten, the same text counts as new.
        bar.note("A", "Alpha", "failed", "color: #b03030;", true);
        QCOMPARE(bar.history(), QStringList({"Alpha: failed", "Alpha: failed"}));
        QVERIFY(bar.retry_visible());

        // An empty transient (not none) blanks the line and still hides Retry.
        bar.set_transient(QString());
        QCOMPARE(bar.message_text(), QString());
        QCOMPARE(message_label(bar)->toolTip(), QString());
        QVERIFY(!bar.retry_visible());
        // The same transient set a second time must change nothing.
        bar.set_transient(QString());
        QCOMPARE(bar.message_text(), QString());
        QVERIFY(!bar.retry_visible());
    }

    void unsaved_mark_and_theme_change()
    {
        StatusBar bar;
        bar.set_unsaved(true);
        QVERIFY(bar.unsaved_visible());
        QCOMPARE(unsaved_label(bar)->styleSheet(), colour_css("caution"));
        bar.note("A", "Alpha", "done", "color: #123456;", false);

        ostravel::theme::apply("mqt-light");
        // Kept for the last check of this test, which proves that the two themes differ here; with
        // equal colours the next comparison would show nothing.
        const QString light_caution = colour_css("caution");
        // The mark is already on, so nothing changes but the theme; after this call it must wear
        // the new theme's colour.
        bar.set_unsaved(true);
        QCOMPARE(unsaved_label(bar)->styleSheet(), light_caution);
        bar.set_transient(QString("busy"));
        QCOMPARE(message_label(bar)->styleSheet(), colour_css("muted"));
        bar.set_transient(std::nullopt);
        // The colour noted before the switch comes back exactly as it was passed in.
        QCOMPARE(message_label(bar)->styleSheet(), QString("color: #123456;"));
        // The next redraw notes the shown text again in the new theme's colour: the line takes
        // the colour, and the message does not enter the history twice.
        bar.note("A", "Alpha", "done", colour_css("muted"), false);
        QCOMPARE(message_label(bar)->styleSheet(), colour_css("muted"));
        QCOMPARE(bar.history(), QStringList{"Alpha: done"});
        bar.set_unsaved(false);
        QVERIFY(!bar.unsaved_visible());
        ostravel::theme::apply("mqt");
        QVERIFY(colour_css("caution") != light_caution);
    }

    // An update's report is noted once and its key forgotten at once, so no later note brings it
    // a new theme: the line takes the new theme's colour for the same role from the switch alone.
    void a_message_noted_once_follows_a_theme_switch_data()
    {
        // The message is noted under `from` and the theme switched to `to` while it shows; `role`
        // is the colour name looked up in both.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("role");
        QTest::newRow("a failure, to the light theme") << "mqt" << "mqt-light" << "alert";
        QTest::newRow("a success, to the dark theme") << "mqt-light" << "mqt" << "muted";
    }
    void a_message_noted_once_follows_a_theme_switch()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, role);
        ostravel::theme::apply(from);
        QMainWindow window;
        // The window takes ownership of the bar, so the test never deletes it.
        auto* bar = new StatusBar;
        window.setStatusBar(bar);
        window.setCentralWidget(new QWidget);
        window.resize(760, 120);
        const QString key = "update:/dev/ttyACM3";
        bar->note(key, "The board on /dev/ttyACM3", "Firmware update: failed", colour_css(role.toLatin1()), false);
        // From here on the message is only something shown: no key is left through which a later
        // redraw could recolour it.
        bar->forget(key);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        ostravel::theme::apply(to);
        QLabel* line = message_label(*bar);
        const QColor wanted(ostravel::theme::colour(role));
        // Checks painted pixels and not the style sheet. The repaint may follow the switch only
        // after some events, so the line is grabbed again until the colour turns up or the wait
        // runs out.
        QTRY_VERIFY(shows_colour(line->grab().toImage(), line->rect(), wanted));
        QCOMPARE(bar->message_text(), QString("The board on /dev/ttyACM3: Firmware update: failed"));
        // Recolouring the line must not count as a new message.
        QCOMPARE(bar->history(), QStringList{"The board on /dev/ttyACM3: Firmware update: failed"});
        ostravel::theme::apply("mqt");
    }

    // A board renamed while its message is shown: the next redraw's note names it anew, and the
    // history keeps the message as it was said.
    void the_shown_message_follows_its_boards_name()
    {
        StatusBar bar;
        bar.note("A", "ZB310 (S1)", "Set the board name: done.", "color: #123456;", false);
        // The same key with the same text is not a new message, so only the name on the line
        // changes.
        bar.note("A", "Stage Left (S1)", "Set the board name: done.", "color: #123456;", false);
        QCOMPARE(bar.message_text(), QString("Stage Left (S1): Set the board name: done."));
        QCOMPARE(bar.history(), QStringList{"ZB310 (S1): Set the board name: done."});
    }

    void board_text_shows_as_typed()
    {
        StatusBar bar;
        const QString board = "<b>Hall</b> & Co";
        bar.note("A", board, "<i>done</i>", QString(), false);
        const QString display = board + ": <i>done</i>";
        QLabel* label = message_label(bar);
        // As plain text the label shows the tags literally and does not act on them.
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->text(), display);
        // The tooltip is rich text, which Qt wraps over several lines, so the board's own text has
        // to be escaped inside it: "<b>" becomes "&lt;b&gt;".
        QVERIFY(Qt::mightBeRichText(label->toolTip()));
        QVERIFY(label->toolTip().contains(display.toHtmlEscaped()));
        QVERIFY(!label->toolTip().contains("<b>"));
        // In a menu a single "&" marks a shortcut letter, so the entry doubles it. The history
        // keeps the text as typed.
        QCOMPARE(menu_entries(bar), QStringList{"<b>Hall</b> && Co: <i>done</i>"});
        QCOMPARE(bar.history(), QStringList{display});
    }

    // The History menu drops from its button at the screen's right edge and fits the screen: an
    // entry too wide for it is cut there, still disabled, and shows its whole text on hover. An
    // entry that fits, noted while the menu is open, leaves the menu where it stands. These rows
    // also run on a landscape screen (tests/CMakeLists.txt), where a screen's right edge and its
    // bottom differ.
    void the_history_menu_fits_the_screen_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("board");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wide");        // the text repeated until it is wider than the screen
        QTest::addColumn<bool>("while_open");  // noted while the menu is open

        const QString board = "The board on /dev/ttyACM3";
        const QString failure = QString::fromUtf8(
            "\u26a0 Firmware update failed: writing the application core did not complete: the port "
            "closed. To recover: run the update again from \u201cUpdate a board in DFU mode\u201d "
            "\u2014 or if the port no longer answers, unplug the board, hold its button down while "
            "plugging the cable back in \u2014 it comes up in DFU mode \u2014 then run the update "
            "again from \u201cUpdate a board in DFU mode\u201d");
        // The wide rows must be cut at the screen and give the whole text in a tooltip. The short
        // rows must stay whole and have none.
        QTest::newRow("a failed update, dark") << "mqt" << board << failure << true << false;
        QTest::newRow("a failed update, light") << "mqt-light" << board << failure << true << false;
        QTest::newRow("a failed update noted while the menu is open")
            << "mqt" << board << failure << true << true;
        QTest::newRow("board text holding & and markup")
            << "mqt" << "<b>Hall</b> & Co" << "<i>Set the broadcast name</i>: ERROR & then silence" << true
            << false;
        QTest::newRow("a short entry holding & and markup")
            << "mqt" << "<b>Hall</b> & Co" << "<i>done</i> & saved" << false << false;
        QTest::newRow("a short entry noted while the menu is open")
            << "mqt" << "Hall B (E1A2)" << "Stop the broadcast: done" << false << true;
    }
    void the_history_menu_fits_the_screen()
    {
        QFETCH(QString, theme);
        QFETCH(QString, board);
        QFETCH(QString, text);
        QFETCH(bool, wide);
        QFETCH(bool, while_open);
        ostravel::theme::apply(theme);
        // A failed check returns from the test early; the guard restores the theme for the next
        // row even then.
        const auto dark_again = qScopeGuard([] { ostravel::theme::apply("mqt"); });
        // A tooltip left over from an earlier row would be read as this row's, so the test waits
        // until it is gone.
        QToolTip::hideText();
        QTRY_VERIFY(!QToolTip::isVisible());

        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        QMainWindow window;
        auto* bar = new StatusBar;
        window.setStatusBar(bar);
        window.setCentralWidget(new QWidget);
        window.resize(std::min(760, room.width()), 120);
        // Puts the window flush with the screen's right edge, leaving a menu dropped from the
        // History button little room on that side. QRect's right() is the last pixel inside, hence
        // the + 1: on a screen from 0 to 1919 a window of 760 starts at 1160.
        window.move(room.right() + 1 - window.width(), room.top() + room.height() / 3);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // On another screen, `room` would be the wrong measure for the checks below.
        QCOMPARE(window.screen()->availableGeometry(), room);

        bar->note("A", "Hall B (E1A2)", "Start the broadcast: done", QString(), false);
        QString message = text;
        // Widths are measured in the menu's own font. The message grows until it is more than
        // twice as wide as the screen, so it cannot fit whatever the margins are.
        const QFontMetrics metrics(bar->history_button()->menu()->font());
        while (wide && metrics.horizontalAdvance(board + ": " + message) <= 2 * room.width())
            message += " " + text;
        const QString display = board + ": " + message;
        if (!while_open)
            bar->note("B", board, message, QString(), false);

        // What the user meets in the open menu, gathered inside the menu's own event loop and
        // checked once the menu is closed again.
        struct Entry {
            QString text;
            bool enabled = true;
            QRect rect;
            QString tip;  // the tooltip's text as it reads on screen, or none shown
        };
        QMenu* menu = bar->history_button()->menu();
        QRect opened;  // where the menu first showed
        QRect frame;
        QList<Entry> entries;
        // Must be queued before showMenu, which returns only once the menu closes; the timer fires
        // inside that loop. The lambda only gathers, because a failing QVERIFY in it would leave
        // the lambda before the menu is hidden, and showMenu would go on waiting.
        QTimer::singleShot(0, menu, [&] {
            opened = menu->frameGeometry();
            if (while_open)
                bar->note("B", board, message, QString(), false);
            // Measured again because a message noted just now may have resized or moved the menu
            // since `opened` was taken.
            frame = menu->frameGeometry();
            for (QAction* action : menu->actions()) {
                const QRect rect = menu->actionGeometry(action);
                // Sending the tooltip event directly saves waiting for the hover delay. It needs
                // the same point twice, in the menu's coordinates and in the screen's.
                QHelpEvent hover(QEvent::ToolTip, rect.center(), menu->mapToGlobal(rect.center()));
                QApplication::sendEvent(menu, &hover);
                QTextDocument tip;
                // Turns the tooltip's HTML back into plain text, so that it can be compared with
                // the message as typed.
                tip.setHtml(QToolTip::text());
                entries.append({action->text(), action->isEnabled(), rect,
                                QToolTip::isVisible() ? tip.toPlainText() : QString()});
            }
            const QString tag = QString::fromLatin1(QTest::currentDataTag());
            // Each run of characters other than a to z becomes one underscore: "a failed update,
            // dark" gives status_bar_history_a_failed_update_dark. Row names must stay distinct
            // after this, or one picture overwrites another.
            const QString name = "status_bar_history_" + QString(tag).replace(QRegularExpression("[^a-z]+"), "_");
            save_screenshot(menu->grab().toImage(), name + ".png");
            // A tooltip is a top-level window of its own, so the picture of the menu does not
            // include it.
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->windowType() == Qt::ToolTip && top->isVisible())
                    save_screenshot(top->grab().toImage(), name + "_tip.png");
            }
            if (!qEnvironmentVariableIsEmpty("OSTRAVEL_SCREENSHOT_DIR")) {
                // The whole screen as the user has it.
                (void)QTest::qWaitForWindowExposed(menu);
                // Window 0 stands for the whole screen. A platform that does not allow this gives
                // a null pixmap, which is skipped.
                const QPixmap screen = window.screen()->grabWindow(0);
                if (!screen.isNull())
                    save_screenshot(screen.toImage(), name + "_screen.png");
            }
            // Closing the menu is what lets showMenu return.
            menu->hide();
        });
        bar->history_button()->showMenu();

        // Comes first because the checks below index both entries; it also proves that the timer's
        // code ran.
        QCOMPARE(entries.size(), 2);
        const auto where = [](const QRect& r) {
            return QString("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
        };
        QVERIFY2(room.contains(frame), qPrintable("menu " + where(frame) + ", screen " + where(room)));
        // An entry no wider than those shown leaves the menu where the user opened it.
        if (while_open && !wide)
            QVERIFY2(frame.topLeft() == opened.topLeft(),
                     qPrintable("menu " + where(frame) + ", opened " + where(opened)));
        // The other entry stays as it always was: whole, disabled, no tooltip.
        QCOMPARE(entries[0].text, QString("Hall B (E1A2): Start the broadcast: done"));
        QVERIFY(!entries[0].enabled);
        QCOMPARE(entries[0].tip, QString());

        const Entry& entry = entries[1];
        QVERIFY(!entry.enabled);
        // An entry's rectangle is in the menu's own coordinates, so it is held against a rectangle
        // of the menu's size placed at 0,0.
        QVERIFY2(QRect(QPoint(0, 0), frame.size()).contains(entry.rect),
                 qPrintable("entry " + where(entry.rect) + ", menu " + where(frame)));
        // Every "&" of the text is doubled, so the menu shows it and takes none as a mnemonic.
        const QString shown = QString(entry.text).replace("&&", "&");
        // Halving each "&&" and doubling again restores the entry only if it holds no single "&":
        // "a & b" would come back as "a && b" and fail.
        QCOMPARE(entry.text, QString(shown).replace("&", "&&"));
        if (wide) {
            // Cut where the screen ends, as much of it shown as fits.
            QVERIFY(shown.endsWith(QChar(0x2026)));
            // Without its ellipsis, the entry must be an unaltered beginning of the message.
            QVERIFY(display.startsWith(shown.chopped(1)));
            // Guards against cutting too early: on a screen 1000 pixels wide the shown text must
            // take more than 750.
            QVERIFY(menu->fontMetrics().horizontalAdvance(shown) > room.width() * 3 / 4);
            QCOMPARE(entry.tip, display);
        } else {
            QCOMPARE(shown, display);
            QCOMPARE(entry.tip, QString());
        }
    }

    void screenshot()
    {
        QMainWindow window;
        auto* bar = new StatusBar;
        window.setStatusBar(bar);
        window.setCentralWidget(new QWidget);
        window.resize(760, 120);
        bar->note("A", "Hall B (E1A2)", "Start the broadcast: done", QString(), false);
        // Noted last and with Retry, so the line, the alert colour and the button can all be
        // checked in one picture.
        bar->note("B", "Stage (F00D)", "\u26a0 Set the broadcast name: the board answered ERROR", colour_css("alert"),
                  true);
        bar->set_unsaved(true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QImage shot = window.grab().toImage();
        save_screenshot(shot, "status_bar.png");
        // A grab is measured in device pixels: at a ratio of 2, the 760 by 120 window gives 1520
        // by 240.
        QCOMPARE(shot.size(), window.size() * window.devicePixelRatio());
        // The bar must be tall enough for Retry to show without being clipped.
        QVERIFY(bar->height() >= bar->retry_button()->sizeHint().height());
        QCOMPARE(bar->history_button()->text(), QString("History (2)"));

        // Left to right at the right end: Retry, the unsaved mark, History; the line before them.
        QLabel* line = message_label(*bar);
        QLabel* mark = unsaved_label(*bar);
        // Positions are mapped to the window, because a widget's own x counts from its parent.
        const auto x_of = [&](QWidget* w) { return w->mapTo(&window, QPoint(0, 0)).x(); };
        QVERIFY(x_of(line) < x_of(bar->retry_button()));
        QVERIFY(x_of(bar->retry_button()) < x_of(mark));
        QVERIFY(x_of(mark) < x_of(bar->history_button()));
        const auto area = [&](QWidget* w) { return QRect(w->mapTo(&window, QPoint(0, 0)), w->size()); };
        QVERIFY(shows_colour(shot, area(line), QColor(ostravel::theme::colour("alert"))));
        QVERIFY(shows_colour(shot, area(mark), QColor(ostravel::theme::colour("caution"))));
        // The History menu as it drops down: the two messages, newest last, readable but disabled.
        QMenu* menu = bar->history_button()->menu();
        // Unlike showMenu, popup() returns at once, so the open menu can be checked from here
        // without a timer.
        menu->popup(bar->history_button()->mapToGlobal(QPoint(0, 0)));
        QTRY_VERIFY(menu->isVisible());
        const QImage dropped = menu->grab().toImage();
        save_screenshot(dropped, "status_bar_history.png");
        QCOMPARE(menu->actions().size(), 2);
        // The menu is wider than its last entry's text, so that entry was not cut.
        QVERIFY(dropped.width() > bar->fontMetrics().horizontalAdvance(menu->actions().last()->text()));
        menu->hide();

        // A long message is cut at the label's width instead of widening the window.
        bar->note("C", "Long", QString(400, u'x'), QString(), false);
        QCOMPARE(window.width(), 760);
    }
};

// Widgets need a QApplication, which this macro creates before running the tests.
QTEST_MAIN(TestStatusBar)
#include "tst_status_bar.moc"
