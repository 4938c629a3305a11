// The main window's dialogs: saving the AT session with every answer it can give, the share
// dialog's life, the About dialog and the shipped documents from the Help menu, the default
// question, notice and USB identifier dialogs, and the sidebar entry of a board in each state.
// With OSTRAVEL_SCREENSHOT_DIR set, screenshots of the window with the share dialog and with
// the About dialog are written there for a person to look at.

#include "window_rig.h"

#include "ostravel/gui/forms/usb_id_dialog.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/share/share_dialog.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/window/about.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/product.h"
#include "ostravel/sessionlog/sessionlog.h"
#include "support/device_rows.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;
using window::UsbIdTexts;

namespace {

// Runs `work`; the first modal widget it opens is handed to `answer`, which must close it.
template <typename Work, typename Answer>
bool answering_modal(Work work, Answer answer)
{
    // Shared by the timer callback and the return value: it makes sure `answer` runs at most once
    // and tells the caller whether a modal widget turned up at all.
    bool seen = false;
    // A modal dialog run with exec() keeps `work` from returning until it is closed, so nothing
    // after `work()` could answer it. A timer still fires inside the dialog's own event loop, and
    // that is where the answer is given.
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // Ticks before the dialog is up find no modal widget and wait for the next one, 5 ms
        // later; ticks after the first answer do nothing.
        if (!modal || seen)
            return;
        // Set before calling `answer`, not after: an answer may run the event loop itself, as the
        // About test does while it waits for pixels, and the timer would then hand it the same
        // dialog again.
        seen = true;
        answer(modal);
    });
    // Has to be running before `work` starts, since `work` may block until the dialog is answered.
    watcher.start();
    work();
    // Stays false when `work` returned without a modal widget being seen. Callers check it,
    // because the values their answer should have filled in would otherwise be left at their
    // starting values.
    return seen;
}

// The screen over `window`'s frame, dialogs on top as they are shown; saved under `name` when
// a folder for screenshots is given.
QImage screen_shot(const QWidget& window, const QString& name)
{
    // The frame geometry takes in the title bar and borders and is in global coordinates, which is
    // what a grab of window 0, the whole screen, is measured in. Grabbing the widget itself would
    // leave out a separate dialog lying over it.
    const QRect area = window.frameGeometry();
    const QImage image =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    const QString dir = qEnvironmentVariable("OSTRAVEL_SCREENSHOT_DIR");
    // An unset variable and an empty one both read as an empty string, so neither writes a file.
    // Callers that poll save under the same name each time, so the last shot taken is the one that
    // remains.
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(name));
    return image;
}

// Whether `dialog` shows in a screen shot of `window`: its background at its corner, and its
// text colour somewhere inside `label`.
bool drawn_over(const QWidget& window, const QWidget& dialog, const QLabel& label, const QString& name)
{
    const QImage shot = screen_shot(window, name);
    // Pixel (0, 0) of the shot is the top left of the window's frame, so global positions become
    // image positions by subtracting this point.
    const QPoint origin = window.frameGeometry().topLeft();
    // For a top-level dialog geometry() is global and leaves the frame out. With the window's
    // frame at (100, 50) and the dialog's contents at (300, 200), the pixel looked at is (300 + 4
    // - 100, 200 + 4 - 50) = (204, 154).
    const QPoint corner = dialog.geometry().topLeft() + QPoint(4, 4) - origin;
    // The match is exact. A dialog not painted yet, or one whose corner lies outside the shot,
    // where pixelColor() gives an invalid colour, counts as not drawn, and a polling caller tries
    // again.
    if (shot.pixelColor(corner) != dialog.palette().color(QPalette::Window))
        return false;
    // The background alone could also belong to something of the same colour underneath, so the
    // label's text has to be found as well.
    const QColor text = label.palette().color(QPalette::WindowText);
    const QRect area(label.mapToGlobal(QPoint(0, 0)) - origin, label.size());
    // QRect::bottom() and right() are the last row and column inside the rectangle, hence `<=`: a
    // label 20 pixels high at top 10 is scanned from row 10 to row 29.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            // One pixel of the pure text colour is enough. Smoothed edges of the letters are
            // blends and do not match, so the whole label is searched rather than one chosen
            // point.
            if (shot.pixelColor(x, y) == text)
                return true;
        }
    }
    return false;
}

// Stands in for the desktop: takes every file it is asked to open.
class Desktop : public QObject
{
    Q_OBJECT
public:
    // Kept in the order of the calls, so comparing the whole list also catches a document opened
    // twice.
    QList<QUrl> opened;
public slots:
    // QDesktopServices finds this by the name "open" given to setUrlHandler(), so it must stay a
    // slot taking one QUrl, and renaming it means changing that string too.
    void open(const QUrl& url) { opened.append(url); }
};

}  // namespace

// Each slot is a test of its own with a fresh WindowRig; where a slot has a partner ending in
// `_data`, Qt Test runs it once for each row the partner adds. Dialogs that block are answered
// through answering_modal, while the save pickers are replaced by callbacks in MainWindowOptions
// that note what they were asked.
class TestMainWindowDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { theme::apply(QStringLiteral("mqt")); }
    // Runs before each test and each data row, so a row of sidebar_entry that switched to
    // "mqt-light" does not leave that theme to whatever runs next.
    void init() { theme::apply(QStringLiteral("mqt")); }

    // File > Save AT session…: what it suggests, and the one message each ending gives.
    void save_session_data()
    {
        QTest::addColumn<QString>("record");  // "none", "open", "unopened", "ended"
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("answer");  // "cancel", "empty", "file", "itself", "unwritable"
        QTest::addColumn<QString>("message");  // "{path}" stands for the chosen path
        QTest::newRow("no record") << "none" << true << "file" << "This run has no session record to save.";
        QTest::newRow("cancelled") << "open" << true << "cancel" << "";
        // An empty message means that nothing at all may be told, not that an empty notice is
        // expected.
        QTest::newRow("empty path") << "open" << true << "empty" << "";
        QTest::newRow("saved") << "open" << true << "file" << "Saved to {path}.";
        // `{error}` is filled in from the session's own error() once the log has failed to open,
        // so the row does not depend on the system's wording.
        QTest::newRow("never opened") << "unopened" << true << "file" << "There is no session record to save ({error}).";
        QTest::newRow("ended") << "ended" << true << "file" << "There is no session record to save (the session ended).";
        QTest::newRow("no board") << "open" << false << "file"
                                  << "No board has been confirmed this session — there is no AT traffic to save.";
        QTest::newRow("the record itself") << "open" << true << "itself"
                                           << "That is the session record itself — choose another file.";
        // Only the start of the notice; the reason that follows it differs by system and is
        // checked just for being there.
        QTest::newRow("unwritable") << "open" << true << "unwritable" << "The session could not be saved there: ";
    }
    void save_session()
    {
        QFETCH(QString, record);
        QFETCH(bool, confirmed);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        // Declared before the session and the window, so it is destroyed after them and the folder
        // is removed only when they are gone.
        QTemporaryDir dir;
        // Leaves an empty ordinary file called "blocker": the temporary QFile closes at the end of
        // the statement. A folder cannot be made beneath a file, so a log under "blocker/logs"
        // cannot be opened.
        QFile(dir.filePath("blocker")).open(QIODevice::WriteOnly);
        std::shared_ptr<SessionLog> session;
        if (record != QLatin1String("none")) {
            const QString folder = record == QLatin1String("unopened") ? dir.filePath("blocker/logs") : dir.path();
            // The time in this name matters: the suggested name checked further down is built from
            // it.
            session = std::make_shared<SessionLog>(folder + "/session-20250102-030405.log");
            // One line of AT traffic and one plain event, so the saved file can show that the
            // first is kept and the second left out.
            session->wire("/dev/ttyACM0", "tx", "AT+CGMR");
            session->event("not traffic");
            // The mark is for the same port as the traffic above. The "no board" row differs from
            // "saved" only in lacking it.
            if (confirmed)
                session->mark_board("/dev/ttyACM0");
            // Closed last, after the traffic and the mark, so that the ended session is the only
            // thing that can stop the save in this row.
            if (record == QLatin1String("ended"))
                session->close();
        }
        // Stays empty for the "empty" row, where the picker does return a value but an empty one.
        // That is a different ending from "cancel", which returns no value.
        QString chosen;
        if (answer == QLatin1String("file"))
            chosen = dir.filePath("saved.log");
        else if (answer == QLatin1String("itself"))
            chosen = session->path();
        else if (answer == QLatin1String("unwritable"))
            chosen = dir.filePath("missing/saved.log");
        QStringList suggested;
        QList<QPair<QString, QString>> told;
        window::MainWindowOptions options;
        options.session = session;
        // The callbacks hold references to the locals above, which are declared before `rig` and
        // therefore outlive the window that calls them.
        options.pick_save_path = [&](const QString& name) -> std::optional<QString> {
            suggested << name;
            if (answer == QLatin1String("cancel"))
                return std::nullopt;
            return chosen;
        };
        options.notify = [&](const QString& title, const QString& text) { told.append({title, text}); };
        WindowRig<> rig(0, options);

        rig.window->_on_save_session();
        // With a session the picker is asked exactly once, even in rows that end in a refusal such
        // as "never opened" or "no board"; without one it is not asked.
        // "session-20250102-030405.log" is suggested as "at-session-20250102-030405.log".
        QCOMPARE(suggested, record == QLatin1String("none") ? QStringList() : QStringList{"at-session-20250102-030405.log"});
        // Cancelling and an empty path both end in silence: no notice, and no file under the name
        // the "file" rows use.
        if (message.isEmpty()) {
            QVERIFY(told.isEmpty());
            QVERIFY(!QFile::exists(dir.filePath("saved.log")));
            return;
        }
        // One notice for each attempt; a second one would fail here even if the first were right.
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].first, QStringLiteral("Save AT session"));
        message.replace("{path}", chosen);
        // Changes nothing in rows whose message has no `{error}`, so it needs no condition on the
        // row.
        if (session && session->error())
            message.replace("{error}", *session->error());
        // Requiring the text to be longer than the prefix makes sure that some reason follows the
        // colon.
        if (answer == QLatin1String("unwritable"))
            QVERIFY2(told[0].second.startsWith(message) && told[0].second.size() > message.size(), qPrintable(told[0].second));
        else
            QCOMPARE(told[0].second, message);
        // Reached with a "Saved" message in the "saved" row alone; the notice by itself would not
        // show that the right lines were written.
        if (message.startsWith("Saved")) {
            QFile saved(chosen);
            QVERIFY(saved.open(QIODevice::ReadOnly));
            const QByteArray text = saved.readAll();
            QVERIFY(text.contains("AT+CGMR") && !text.contains("not traffic"));
        }
        QVERIFY(!rig.window->fault_line_shown());
    }

    // A Source whose broadcast can be shared opens one window-modal share dialog, forgotten and
    // deleted when it finishes; a board with nothing to share opens none.
    void share_dialog_life_data()
    {
        QTest::addColumn<bool>("held");
        QTest::newRow("a broadcast held") << true;
        QTest::newRow("nothing held") << false;
    }
    void share_dialog_life()
    {
        QFETCH(bool, held);
        WindowRig<> rig(1);
        // Emptied before the ticks that wait for the connection, so that the window has no
        // broadcast to offer when the share is requested.
        if (!held)
            rig.models[0]->edit([](FakeBoardState& state) { state.instances.clear(); });
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
        const QString key = rig.key(0);
        rig.window->resize(800, 600);
        rig.window->show();
        // The screen shots further down read real screen pixels, so the window has to be up before
        // the dialog opens over it.
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        BoardPanel* panel = rig.window->panel(key);
        // The panel's signal is emitted directly, which tests the window's handling of the request
        // apart from the control that normally sends it.
        emit panel->share_requested(panel->key);
        // Having nothing to share is an ordinary outcome: no dialog, and no fault line either.
        if (!held) {
            QCOMPARE(rig.window->share_dialog(), nullptr);
            QVERIFY(!rig.window->fault_line_shown());
            return;
        }
        // A QPointer turns null when its object is deleted, which lets the end of the test see the
        // deletion without touching a dead dialog.
        QPointer<gui::ShareDialog> dialog = rig.window->share_dialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        // Window modality blocks the windows a dialog descends from, so the parent is what decides
        // that this window is the one held.
        QCOMPARE(dialog->parent(), rig.window.get());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->name_text(), QStringLiteral("Broadcast"));
        // Looked up by its text, because drawn_over needs the label itself to know where to search
        // for the text colour.
        QLabel* name = nullptr;
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->text() == dialog->name_text())
                name = label;
        }
        QVERIFY(name);
        // Showing the dialog does not put its pixels on the screen at once, so the shot is taken
        // again until it matches or the wait runs out.
        QVERIFY(QTest::qWaitFor([&] { return drawn_over(*rig.window, *dialog, *name, "main-window-share.png"); }));

        // Another dialog finishing leaves this one in place, and is deleted itself.
        QPointer<gui::ShareDialog> other = new gui::ShareDialog(bau::Share{"BLUETOOTH:;;", "x", false}, rig.window.get());
        rig.window->_share_finished(other);
        // The window must compare the dialog that finished with the one it holds; clearing its
        // pointer regardless would lose the dialog still open.
        QCOMPARE(rig.window->share_dialog(), dialog.data());
        QTRY_VERIFY(other.isNull());

        dialog->reject();
        // Forgetting is expected at once and is checked without waiting, while the deletion below
        // is given time, since a deferred one needs the event loop to run.
        QCOMPARE(rig.window->share_dialog(), nullptr);
        QTRY_VERIFY(dialog.isNull());
    }

    // The share dialog the window opens saves where the window's share picker says, asked with
    // the suggested name and the filter of the kind pressed; a cancelled pick writes nothing.
    void share_dialog_saves_through_the_window_picker_data()
    {
        QTest::addColumn<bool>("svg");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("png") << false << false;
        QTest::newRow("svg") << true << false;
        QTest::newRow("cancelled") << false << true;
    }
    void share_dialog_saves_through_the_window_picker()
    {
        QFETCH(bool, svg);
        QFETCH(bool, cancelled);
        QTemporaryDir folder;
        const QString path = folder.filePath(svg ? "code.svg" : "code.png");
        QStringList asked;
        window::MainWindowOptions options;
        // Each call adds two entries, the suggested name and then the filter, so a size of 2 below
        // means the picker was asked once.
        options.pick_share_path = [&](const QString& suggested, const QString& filter) -> std::optional<QString> {
            asked << suggested << filter;
            if (cancelled)
                return std::nullopt;
            return path;
        };
        WindowRig<> rig(1, std::move(options));
        QVERIFY(rig.tick_until([&] { return rig.connected(0); }));
        BoardPanel* panel = rig.window->panel(rig.key(0));
        emit panel->share_requested(panel->key);
        QPointer<gui::ShareDialog> dialog = rig.window->share_dialog();
        QVERIFY(dialog);
        (svg ? dialog->save_svg_button() : dialog->save_png_button())->click();
        QCOMPARE(asked.size(), 2);
        // The suggestion is the broadcast's name, "Broadcast" on the rig's board, followed by
        // "-qr" and the ending of the kind pressed.
        QCOMPARE(asked[0], svg ? QStringLiteral("Broadcast-qr.svg") : QStringLiteral("Broadcast-qr.png"));
        QVERIFY2(asked[1].contains(svg ? "*.svg" : "*.png"), qPrintable(asked[1]));
        // Checks both directions: a pick that was accepted leaves a file, and a cancelled one
        // leaves none.
        QCOMPARE(QFile::exists(path), !cancelled);
        // The PNG is loaded again to show that it holds a readable image; for the SVG, being there
        // is all that is checked.
        if (!cancelled && !svg)
            QVERIFY(!QImage(path).isNull());
        // A finished save leaves a line of text in the dialog, and a cancelled pick leaves it
        // empty.
        QCOMPARE(dialog->result_text().isEmpty(), cancelled);
        dialog->reject();
    }

    // Help > About opens a new dialog over the window each time and deletes it once closed.
    void about_from_the_help_menu()
    {
        WindowRig<> rig;
        rig.window->resize(800, 600);
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        // These pointers do not keep the dialogs alive; they only show, after the loop, whether
        // each has been deleted.
        QList<QPointer<window::AboutDialog>> opened;
        QStringList titles;
        bool drawn = false;
        // Opened twice, since a single round could not tell a new dialog from one that is kept and
        // shown again.
        for (int time = 0; time < 2; ++time) {
            const bool seen = answering_modal([&] { rig.window->about_action()->trigger(); },
                                              [&](QWidget* modal) {
                                                  opened << qobject_cast<window::AboutDialog*>(modal);
                                                  titles << modal->windowTitle();
                                                  // Takes the first label found. Without one `drawn`
                                                  // becomes false and the check after the dialog
                                                  // closes fails.
                                                  const QLabel* name = modal->findChild<QLabel*>();
                                                  // The wait belongs inside the answer, because the
                                                  // dialog is on the screen only until it is rejected.
                                                  drawn = name && QTest::qWaitFor([&] {
                                                      return drawn_over(*rig.window, *modal, *name,
                                                                        "main-window-about.png");
                                                  });
                                                  // Ends the dialog whether or not it was seen drawn,
                                                  // so that trigger() can return and the result is
                                                  // judged outside.
                                                  static_cast<QDialog*>(modal)->reject();
                                              });
            QVERIFY(seen);
            QVERIFY(drawn);
        }
        QCOMPARE(titles, QStringList(2, QStringLiteral("About ZB310 Config Tool")));
        QVERIFY(opened[0] != opened[1]);
        for (const QPointer<window::AboutDialog>& about : opened)
            QTRY_VERIFY(about.isNull());
        QVERIFY(!rig.window->fault_line_shown());
    }

    // Each document entry of the Help menu opens its own document through the desktop, or says
    // under its own title that this copy of the program has none. Whether the build has made
    // the documents beside the test is looked up the way the window looks it up.
    void documents_from_the_help_menu_data()
    {
        // The text of the menu entry, which is also the title expected on the box when the
        // document is absent.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("what");
        QTest::newRow("user guide") << "ZB310 Config Tool User Guide" << QString(product::GUIDE_FILE) << "user guide";
        QTest::newRow("AT commands") << "Ostravel AT Command Specification" << QString(product::AT_SPEC_FILE)
                                     << "AT Command Specification";
        QTest::newRow("notices") << "Third-party notices" << QString(product::NOTICES_FILE) << "notices file";
    }
    void documents_from_the_help_menu()
    {
        QFETCH(QString, entry);
        QFETCH(QString, file);
        QFETCH(QString, what);
        Desktop desktop;
        // Takes over the "file" scheme for the whole program, so triggering an entry records the
        // URL here instead of starting a viewer on the machine running the tests.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
        WindowRig<> rig;
        QAction* action = nullptr;
        for (QAction* each : rig.window->findChildren<QAction*>()) {
            if (each->text() == entry)
                action = each;
        }
        QVERIFY(action);
        QString title;
        QString shown;
        // When the document is found no box opens, trigger() simply returns, and `boxed` stays
        // false.
        const bool boxed = answering_modal([&] { action->trigger(); },
                                           [&](QWidget* modal) {
                                               title = modal->windowTitle();
                                               if (auto* box = qobject_cast<QMessageBox*>(modal))
                                                   shown = box->text();
                                               // Closes whatever modal widget came up, even one
                                               // that is not a message box, so the trigger cannot
                                               // stay blocked; `shown` then stays empty and the
                                               // comparison fails.
                                               modal->close();
                                           });
        // The handler is program-wide and refers to a local object, so it is taken away before the
        // results are compared: a failing check leaves the function at once.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        if (const std::optional<QString> path = product::shipped_file(file)) {
            QVERIFY(!boxed);
            // Comparing the whole list requires exactly one request, for this document and no
            // other.
            QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(*path)});
        } else {
            QVERIFY(boxed);
            QCOMPARE(title, entry);
            QCOMPARE(shown, "This run has no " + what + " to open: it ships with the installed application.");
            QVERIFY(desktop.opened.isEmpty());
        }
        QVERIFY(!rig.window->fault_line_shown());
    }

    // The default question: Yes alone agrees; No, Escape and the close button decline.
    void the_default_question_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("agreed");
        QTest::newRow("Yes") << "yes" << true;
        QTest::newRow("No") << "no" << false;
        QTest::newRow("Escape") << "escape" << false;
        QTest::newRow("closed") << "close" << false;
    }
    void the_default_question()
    {
        QFETCH(QString, answer);
        QFETCH(bool, agreed);
        WindowRig<> rig;
        bool answered = false;
        // The question holds both tags and an ampersand, so any reading of it as markup would
        // alter what is shown.
        const bool seen = answering_modal([&] { answered = rig.window->_ask(QStringLiteral("Restart <b>A&B</b>?")); },
                                          [&](QWidget* modal) {
                                              auto* box = qobject_cast<QMessageBox*>(modal);
                                              QVERIFY(box);
                                              QCOMPARE(box->windowTitle(), QStringLiteral("Are you sure?"));
                                              QCOMPARE(box->text(), QStringLiteral("Restart <b>A&B</b>?"));
                                              // Under Qt's automatic format the tags could be
                                              // taken for rich text and vanish into bold type; as
                                              // plain text they appear as written.
                                              QCOMPARE(box->textFormat(), Qt::PlainText);
                                              // Pressing Enter without choosing therefore
                                              // declines.
                                              QCOMPARE(box->defaultButton(), box->button(QMessageBox::No));
                                              // Each way out is tried separately. With Yes and No
                                              // as the only buttons, Qt treats No as the escape
                                              // button, so Escape and closing the box come back as
                                              // No.
                                              if (answer == QLatin1String("yes"))
                                                  box->button(QMessageBox::Yes)->click();
                                              else if (answer == QLatin1String("no"))
                                                  box->button(QMessageBox::No)->click();
                                              else if (answer == QLatin1String("escape"))
                                                  QTest::keyClick(box, Qt::Key_Escape);
                                              else
                                                  box->close();
                                          });
        // Needed beside the next check: `answered` starts as false, so the three declining rows
        // would match even if no question had appeared.
        QVERIFY(seen);
        QCOMPARE(answered, agreed);
    }

    // The default notice: an information box with the given title, its message as plain text.
    void the_default_notice()
    {
        WindowRig<> rig;
        const QString message = QStringLiteral("Saved to /tmp/<b>A&B</b>.log.");
        // Icon and format start at values other than the expected ones, so a modal widget that is
        // not a message box cannot pass by leaving them untouched.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        const bool seen = answering_modal([&] { rig.window->_tell(QStringLiteral("Save AT session"), message); },
                                          [&](QWidget* modal) {
                                              if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                                                  icon = box->icon();
                                                  shown = box->text();
                                                  format = box->textFormat();
                                              }
                                              title = modal->windowTitle();
                                              // Outside the `if`, so that any kind of modal widget
                                              // is closed and _tell can return.
                                              modal->close();
                                          });
        QVERIFY(seen);
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(title, QStringLiteral("Save AT session"));
        QCOMPARE(shown, message);
        QCOMPARE(format, Qt::PlainText);
    }

    // The default USB identifier dialog starts from the current pair and gives what was typed,
    // or nothing when cancelled.
    void the_default_usb_id_dialog_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void the_default_usb_id_dialog()
    {
        QFETCH(bool, accept);
        WindowRig<> rig;
        std::optional<UsbIdTexts> chosen;
        QStringList fields;
        const bool seen = answering_modal(
            [&] { chosen = rig.window->_ask_usb_id(QStringLiteral("ZB310 (A1)"), UsbIdTexts{"00AB", "0001"}); },
            [&](QWidget* modal) {
                auto* dialog = qobject_cast<forms::UsbIdDialog*>(modal);
                QVERIFY(dialog);
                // Read before anything is typed, to show that the dialog starts from the pair it
                // was given.
                fields << dialog->vendor_field()->text() << dialog->product_field()->text();
                // Only the vendor field is edited, and in both rows: OK must return the new "ABCD"
                // with the untouched "0001", and Cancel must drop the edit.
                dialog->vendor_field()->setText(QStringLiteral("ABCD"));
                if (accept)
                    dialog->ok_button()->click();
                else
                    dialog->reject();
            });
        QVERIFY(seen);
        QCOMPARE(fields, (QStringList{"00AB", "0001"}));
        // Cancel gives no value at all rather than the starting pair, so a caller can tell it from
        // accepting the pair unchanged.
        QCOMPARE(chosen, accept ? std::optional<UsbIdTexts>({"ABCD", "0001"}) : std::nullopt);
    }

    // The sidebar entry: the role, the broadcast's word while connected or else the state's
    // caption, the port when there is one; a dot of the connection state's colour.
    void sidebar_entry_data()
    {
        QTest::addColumn<bool>("listener");
        QTest::addColumn<BoardState>("state");
        QTest::addColumn<bool>("port");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("dot");  // empty: the theme's own colour for the state
        // The separator belongs to the port part, so a row without a port must end without a
        // trailing dot.
        const QString on = QStringLiteral(" · /dev/ttyACM0");
        // Connected rows show a word about the broadcast after the role, "Not read" for a Source
        // and "Not joined" for a Sink; the other states show their own caption there.
        QTest::newRow("connected Source") << false << BoardState::Connected << true << "mqt" << "Source · Not read" + on << "";
        QTest::newRow("connected Sink") << true << BoardState::Connected << true << "mqt" << "Sink · Not joined" + on << "";
        QTest::newRow("identifying") << false << BoardState::Identifying << true << "mqt" << "Source · Identifying…" + on << "";
        // The two "mqt-light" rows fix the colour itself. Rows with an empty dot only show that
        // the entry agrees with the theme, which would still hold if the theme's colour changed.
        QTest::newRow("unresponsive") << false << BoardState::Unresponsive << true << "mqt-light"
                                      << "Source · Not answering" + on << "#b03030";
        QTest::newRow("unavailable") << false << BoardState::Unavailable << true << "mqt-light"
                                     << "Source · Port in use" + on << "#b03030";
        QTest::newRow("updating") << false << BoardState::Updating << true << "mqt" << "Source · Updating…" + on << "";
        QTest::newRow("DFU mode") << false << BoardState::InDfuMode << true << "mqt" << "Source · DFU mode" + on << "";
        QTest::newRow("disconnected, no port") << true << BoardState::Disconnected << false << "mqt"
                                               << "Sink · Disconnected" << "";
    }
    void sidebar_entry()
    {
        QFETCH(bool, listener);
        QFETCH(BoardState, state);
        QFETCH(bool, port);
        QFETCH(QString, theme);
        QFETCH(QString, summary);
        QFETCH(QString, dot);
        // Applied before the window is built and before the entry is made, as the expected dot is
        // also taken from the theme in force.
        theme::apply(theme);
        WindowRig<> rig;
        RowSpec spec;
        spec.listener = listener;
        spec.state = state;
        const std::shared_ptr<Device> row = device_row(spec);
        // The record is copied, changed and put back whole, so the row ends up with a new record
        // and the one it came with is left as it was.
        auto record = std::make_shared<Device::Record>(*row->record);
        // The serial is what the entry is expected to show as its name.
        record->serial = QStringLiteral("A1B2C3");
        if (!port)
            record->port.reset();
        row->record = record;
        // The row goes straight to the method, so states that are hard to bring about on a
        // connected board can be tested without one.
        const window::SidebarItem entry = rig.window->_sidebar_entry(*row);
        QCOMPARE(entry.key, spec.key);
        QCOMPARE(entry.name, QStringLiteral("A1B2C3"));
        QCOMPARE(entry.summary, summary);
        QCOMPARE(entry.dot, dot.isEmpty() ? theme::state_colour(to_text(state), QStringLiteral("#000000")) : dot);
        // Covers the rows compared with the theme: if the theme gave something that is not a
        // colour, both sides would match and only this check would fail.
        QVERIFY(QColor::isValidColorName(entry.dot));
    }
};

// Supplies main() with the application object that widgets need. The .moc file included after it
// holds the generated code for the Q_OBJECT classes defined in this source file, which would not
// link without it.
QTEST_MAIN(TestMainWindowDialogs)
#include "tst_main_window_dialogs.moc"
