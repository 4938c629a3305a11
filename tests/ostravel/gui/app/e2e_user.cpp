// The program as a user drives it, on a virtual X server: start-up runs as the entry point runs
// it (the real record, supervisor and window), with three fake boards on pseudo-terminals listed
// through the port-list file. Everything is done through the window's own controls, found by
// object name, clicked and typed as a user does; the program's questions are answered as a user
// would, and only the save-file choices go through the window's pickers.
//
// The user's day: three boards appear, one on old firmware whose panel explains what it lacks;
// the first board is named and started as an encrypted Source, and its code is shown, saved as
// PNG (which decodes to the link the dialog copies) and as SVG; the second board becomes a Sink,
// scans, explores the broadcast in the stream explorer, joins it with the passphrase and
// streams; both are stopped; the AT traffic monitor shows the commands with the passphrase
// masked, and the saved AT session holds none of it. main() then checks the record: every
// request is there and the passphrase nowhere. Screenshots go to the build folder.

#include "ostravel/gui/app/startup.h"
#include "ostravel/gui/explorer/details_dialog.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/share/share_dialog.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/gui/window/dialog_answers.h"
#include "ostravel/gui/window/main_window.h"
#include "ostravel/gui/window/traffic_monitor.h"
#include "ostravel/gui/window/traffic_view.h"
#include "support/fake_board.h"
#include "support/fake_board_model.h"
#include "support/fake_sink_ops.h"
#include "support/fake_source_ops.h"
#include "support/port_list_file.h"
#include "support/squeezed.h"
#include "support/whole_program.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

using namespace ostravel;
using namespace ostravel::test;
using ostravel::window::MainWindow;

namespace {

// Typed into both boards' passphrase fields and then searched for in the traffic view, the saved
// session and the record. Its length shows in the mask: 12 characters give <redacted:12>.
const QString PASSPHRASE = QStringLiteral("riverstone42");
// The literals "Hall A-qr.png", "Hall A-qr.svg" and "on 'Hall A'" further down repeat this name,
// so a change here has to be made there as well.
const QString BROADCAST = QStringLiteral("Hall A");
const QString BOARD_NAME = QStringLiteral("Stage Left");
// An upper bound, not a delay: the QTRY macros go on as soon as their condition holds. The shorter
// 5000 ms waits are for changes inside the window that follow a click.
constexpr int WAIT_MS = 30000;

// One fake board with its model and the operations it answers.
struct Board {
    // The model is rebuilt from a state that already carries the identifier before it is attached
    // to the board. The firmware version goes both to the board and to the Source options, so the
    // two report the same one.
    explicit Board(const QByteArray& identifier, const QByteArray& firmware = "1.3.0")
    {
        FakeBoardState state;
        state.instances[0].identifier = identifier;
        model = FakeBoardModel(state);
        board.set_firmware_version(firmware);
        model.attach(board);
        FakeSourceOptions options;
        options.firmware = firmware;
        source = std::make_unique<FakeSourceOps>(model, options);
    }
    // The serial number of the pseudo-terminal's port, which the window uses to find the board's
    // row, sidebar entry and panel. A port without a serial gives an empty key.
    QString key() const { return board.port_info().serial.value_or(QString()); }

    // Members are destroyed in reverse order, so the operations go before the model they were
    // built on, and the model before the board it is attached to.
    FakeBoard board;
    FakeBoardModel model;
    std::unique_ptr<FakeSourceOps> source;
};

// What the run leaves for main() to judge once start-up has returned.
struct Run {
    // Deletes its directory when destroyed. Run lives in main(), so the files written during the
    // tests are still there when main() reads the session file back.
    QTemporaryDir files;
    QString session_file;
    // Filled by the EndToEndUser constructor; main() uses the names to look for each board's
    // firmware query in the record.
    QStringList devices;
};

// Chooses `row` of a combo box as a user does from the keyboard: the box takes the focus and
// the arrow keys move its choice, each move taken at once.
void choose(QComboBox* box, int row)
{
    // A failed check in a helper like this one returns from the helper alone: the test is marked
    // failed, but the calling slot goes on with its next line.
    QVERIFY(box && box->isEnabled());
    // Also catches the -1 that findText() and findData() return when the entry is not in the box.
    QVERIFY(row >= 0 && row < box->count());
    box->setFocus();
    // From row 0 to row 2 this presses Down twice; from row 2 to row 0, Up twice. If the row is
    // already current, no key is pressed.
    while (box->currentIndex() != row) {
        const int before = box->currentIndex();
        QTest::keyClick(box, before < row ? Qt::Key_Down : Qt::Key_Up);
        // Without this check a box that ignores the key, for example at a disabled row, would keep
        // the loop running for ever.
        QVERIFY2(box->currentIndex() != before, "the box would not move to the row");
    }
}

// Replaces a line field's text as a user does: select all, then type.
void retype(QLineEdit* field, const QString& text)
{
    QVERIFY(field && field->isEnabled());
    field->setFocus();
    // The selected text is replaced by the first typed character. An empty text types nothing and
    // leaves the old content, so the comparison below would then fail unless the field was already
    // empty.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    // Catches characters dropped on the way in, such as by a validator or a maximum length.
    QCOMPARE(field->text(), text);
}

// Runs a menu command as a user does: the menu's title in the bar, then the command.
void use_menu(MainWindow& window, QAction* command)
{
    QVERIFY(command);
    auto* bar = window.findChild<QMenuBar*>();
    QVERIFY(bar);
    QMenu* menu = nullptr;
    // Looks for the menu that holds the command directly; a command inside a submenu is not found,
    // and the check after the loop fails with the command's text.
    for (QAction* title : bar->actions()) {
        if (title->menu() && title->menu()->actions().contains(command))
            menu = title->menu();
    }
    QVERIFY2(menu, qPrintable(command->text()));
    // Entries of a menu bar are actions, not widgets, so the click is aimed at the centre of the
    // title's rectangle in the bar. menuAction() is the action that stands for the menu there.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    // The second click needs the open menu, because the command's rectangle is taken from the menu
    // as it is laid out.
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(command).center());
}

// The text must match exactly, including the ellipsis character in a title such as "Save AT
// session…". No match gives null, which use_menu() rejects.
QAction* menu_command(MainWindow& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Searches all descendants for a widget with both this name and this type. A null parent gives
// null, so lookups can be nested, as with the encryption box inside "sourceSettings".
template <class T>
T* named(QWidget* parent, const char* name)
{
    return parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

// An absent label gives text such as "<no signalWord>", so a comparison fails with a readable
// message instead of dereferencing null.
QString label_text(QWidget* parent, const char* name)
{
    auto* label = named<QLabel>(parent, name);
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, and each one builds on what the
// earlier ones left: the Source started in the second slot is what the Sink hears in the third,
// and the fourth looks for the commands both of them caused. Reordering the slots, or running one
// alone, breaks these assumptions.
class EndToEndUser : public QObject
{
    Q_OBJECT
public:
    explicit EndToEndUser(Run& run) : _run(run)
    {
        // The fake Sink accepts a start, and hears whatever the Source board's model is airing;
        // this link is what lets the second board's scan find the first board's broadcast.
        _sink.set_start_answer("OK");
        _sink.hear(_source_board.model);
        _run.devices = {_source_board.board.device(), _sink_board.board.device(), _old_board.board.device()};
    }

    // Null until the callback in main() sets it during start-up. The first slot checks it; the
    // later slots use it unchecked.
    MainWindow* window = nullptr;
    PortListFile list;

private slots:
    // Three listed boards appear; the one on old firmware says what it cannot do and why.
    void three_boards_appear()
    {
        QVERIFY(window && QTest::qWaitForWindowExposed(window));
        // The boards are listed only now, with the window already on screen, so they arrive in a
        // running program as if they had just been plugged in.
        QVERIFY(list.list({&_source_board.board, &_sink_board.board, &_old_board.board}));
        for (Board* board : {&_source_board, &_sink_board, &_old_board})
            QTRY_VERIFY2_WITH_TIMEOUT(ready(board->key()), qPrintable(explain(board->key())), WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(window->summary_text(), QStringLiteral("3 boards · 3 connected"), WAIT_MS);
        QCOMPARE(window->sidebar()->heading(), QStringLiteral("BOARDS · 3"));
        QStringList shown = window->sidebar()->column();
        // Both lists are sorted because the order in the sidebar is not what is checked here: the
        // comparison asks for exactly these three keys, with none twice and none extra.
        shown.sort();
        QStringList keys{_source_board.key(), _sink_board.key(), _old_board.key()};
        keys.sort();
        QCOMPARE(shown, keys);

        select(_old_board.key());
        BoardPanel* old = window->panel(_old_board.key());
        QTRY_COMPARE_WITH_TIMEOUT(label_text(old, "firmwareText"), QStringLiteral("1.0.0"), WAIT_MS);
        auto* flag = named<QLabel>(old, "versionFlag");
        QVERIFY(flag && flag->isVisible());
        // Firmware 1.0.0 is below all the limits the texts here name: 1.1 for the USB ID, 1.2 for
        // the sink role and for encryption, and 1.3 for the validated version.
        QCOMPARE(flag->text(), QStringLiteral("⚠ older than validated"));
        QCOMPARE(flag->toolTip(), QStringLiteral("The board reports firmware 1.0.0, older than 1.3, the version this "
                                                 "application is validated against. Update it with Update… beside "
                                                 "the version, using the image files you supply."));
        auto* role = named<QComboBox>(old, "roleSelector");
        // Just the explanation is checked, not that the box is disabled: select() has waited for
        // ready(), which requires this same box to be enabled.
        QCOMPARE(role->toolTip(), QStringLiteral("the sink role needs firmware 1.2, and this board reports 1.0.0 "
                                                 "(firmware release notes)"));
        auto* usb = named<QPushButton>(old, "changeUsbId");
        // Clicked only while the advanced controls are hidden, so that the click cannot switch
        // them off. The USB ID button becomes visible with them.
        if (!window->advanced_shown())
            QTest::mouseClick(named<QWidget>(window, "advancedSwitch"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(usb->isVisible(), 5000);
        QVERIFY(!usb->isEnabled());
        QCOMPARE(usb->toolTip(), QStringLiteral("Unavailable: changing the USB ID needs firmware 1.1, and this "
                                                "board reports 1.0.0"));
        auto* encrypted = named<QCheckBox>(named<QWidget>(old, "sourceSettings"), "encryptedBox");
        QVERIFY(encrypted && !encrypted->isEnabled());
        QCOMPARE(encrypted->text(), QStringLiteral("Encrypted — unavailable on this firmware"));
        QCOMPARE(encrypted->toolTip(), QStringLiteral("Unavailable: broadcast encryption needs firmware 1.2, and "
                                                      "this board reports 1.0.0"));
        save_screenshot(window_shot(*window), QStringLiteral("e2e-user-old-firmware.png"));
        // A board on current firmware shows no flag and lets the USB ID be changed.
        select(_source_board.key());
        BoardPanel* current = window->panel(_source_board.key());
        // The label exists on this panel too and is merely hidden: the board reports 1.3.0, which
        // is not older than 1.3.
        QVERIFY(!named<QLabel>(current, "versionFlag")->isVisible());
        QVERIFY(named<QPushButton>(current, "changeUsbId")->isEnabled());
        save_screenshot(window_shot(*window), QStringLiteral("e2e-user-three-boards.png"));
    }

    // The first board is named and started as an encrypted Source; its code is shown and saved.
    void a_named_encrypted_source_is_shared()
    {
        const QString key = _source_board.key();
        select(key);
        BoardPanel* panel = window->panel(key);
        retype(named<QLineEdit>(panel, "boardNameField"), BOARD_NAME);
        // Apply follows the typed text at the panel's next refresh.
        auto* apply = named<QPushButton>(panel, "applyBoardName");
        QTRY_VERIFY2_WITH_TIMEOUT(apply->isEnabled(), qPrintable(apply->toolTip()), WAIT_MS);
        QTest::mouseClick(apply, Qt::LeftButton);
        // The entry is still looked up by the serial, since naming a board does not change its
        // key; the name is shown in front of it, as in "Stage Left (serial)".
        QTRY_COMPARE_WITH_TIMEOUT(label_text(window->sidebar()->entry(key), "sidebarName"),
                                  BOARD_NAME + " (" + key + ")", WAIT_MS);
        // Read from the fake board's own state, so it proves that the name reached the board and
        // was not just shown by the window.
        QCOMPARE(_source_board.model.state().device_name, BOARD_NAME.toUtf8());
        // Once the board has been read again, the field must still show the new name and not an
        // earlier one.
        QTRY_VERIFY2_WITH_TIMEOUT(ready(key), qPrintable(explain(key)), WAIT_MS);
        QCOMPARE(named<QLineEdit>(panel, "boardNameField")->text(), BOARD_NAME);

        retype(named<QLineEdit>(panel, "broadcastNameField"), BROADCAST);
        auto* form = named<QWidget>(panel, "sourceSettings");
        auto* encrypted = named<QCheckBox>(form, "encryptedBox");
        QVERIFY(encrypted && encrypted->isEnabled() && !encrypted->isChecked());
        // The click goes 8 pixels from the left edge, onto the indicator. The default position is
        // the widget's centre, and a check box ignores clicks beyond its indicator and text when
        // it is stretched wider than they are.
        QTest::mouseClick(encrypted, Qt::LeftButton, {}, QPoint(8, encrypted->height() / 2));
        QVERIFY(encrypted->isChecked());
        auto* code = named<QLineEdit>(form, "passphraseField");
        QTRY_VERIFY_WITH_TIMEOUT(code->isEnabled(), 5000);
        retype(code, PASSPHRASE);
        // displayText() is what the user sees, so equality means the field shows the characters
        // themselves and not dots.
        QCOMPARE(code->displayText(), PASSPHRASE);
        auto* start = named<QPushButton>(panel, "startButton");
        QTRY_VERIFY2_WITH_TIMEOUT(start->isEnabled(), qPrintable(start->toolTip()), WAIT_MS);
        QTest::mouseClick(start, Qt::LeftButton);
        // The word is awaited before ready(), because ready() may still be true from before the
        // click, while the start has not yet begun.
        QTRY_COMPARE_WITH_TIMEOUT(label_text(panel, "signalWord"), QStringLiteral("STREAMING"), WAIT_MS);
        QTRY_VERIFY2_WITH_TIMEOUT(ready(key), qPrintable(explain(key)), WAIT_MS);
        QCOMPARE(label_text(panel, "stateDetail"), "\u201c" + BROADCAST + "\u201d");
        // The board must have received the real name and passphrase; masking belongs to what is
        // displayed and recorded, not to what is sent.
        const FakeInstance aired = _source_board.model.state().instances.at(0);
        QCOMPARE(aired.name, BROADCAST.toUtf8());
        QCOMPARE(aired.code, PASSPHRASE.toUtf8());
        QVERIFY(named<QPushButton>(panel, "stopButton")->isEnabled());
        QVERIFY(!start->isEnabled());

        auto* share = named<QPushButton>(panel, "shareButton");
        QTRY_VERIFY2_WITH_TIMEOUT(share->isEnabled(), qPrintable(share->toolTip()), WAIT_MS);
        QTest::mouseClick(share, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window->share_dialog() && window->share_dialog()->isVisible(), WAIT_MS);
        // QPointer becomes null when the dialog is deleted. The end of this slot waits for exactly
        // that, where a plain pointer would be left dangling.
        QPointer<gui::ShareDialog> dialog = window->share_dialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));
        auto* code_picture = named<QLabel>(dialog, "shareCode");
        auto* save_png = named<QPushButton>(dialog, "savePngButton");
        // The code stays hidden until the user asks for it, and until then the PNG button must be
        // either disabled or out of sight.
        QVERIFY(!code_picture->isVisible());
        QVERIFY(!save_png->isEnabled() || !save_png->isVisible());
        QTest::mouseClick(named<QPushButton>(dialog, "showCodeButton"), Qt::LeftButton);
        QVERIFY(code_picture->isVisible());
        // The dialog opened without the code: it grows for it rather than cut its quiet zone.
        QTRY_COMPARE_WITH_TIMEOUT(ostravel::test::squeezed_child(dialog), QString(), WAIT_MS);
        QVERIFY(save_png->isEnabled());

        // Emptied first, so that text left over from earlier cannot pass for the copied link.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(named<QPushButton>(dialog, "copyLinkButton"), Qt::LeftButton);
        QCOMPARE(label_text(dialog, "shareResult"), QStringLiteral("Link copied."));
        const QString uri = QGuiApplication::clipboard()->text();
        QVERIFY2(uri.startsWith(QLatin1String("BLUETOOTH:")), qPrintable(uri));

        // The picker answers at once through pick_share_path(), so the result line can be compared
        // straight after the click, without waiting.
        QTest::mouseClick(save_png, Qt::LeftButton);
        QCOMPARE(label_text(dialog, "shareResult"), "Saved to " + png_path() + ".");
        QTest::mouseClick(named<QPushButton>(dialog, "saveSvgButton"), Qt::LeftButton);
        QCOMPARE(label_text(dialog, "shareResult"), "Saved to " + svg_path() + ".");
        // The suggested names come from the broadcast's name, in the order the buttons were
        // clicked. The files themselves are saved under other names, chosen by pick_share_path().
        QCOMPARE(_asked, (QStringList{"Hall A-qr.png", "Hall A-qr.svg"}));
        save_screenshot(whole_screen(*dialog), QStringLiteral("e2e-user-share.png"));

        // Needs zbarimg on the machine's path. With --raw it prints the decoded data without a
        // type prefix, followed by a line break that trimmed() removes before the comparison with
        // the copied link.
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png_path()});
        QVERIFY2(zbar.waitForFinished(WAIT_MS), "zbarimg did not finish");
        QCOMPARE(zbar.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), uri);

        QFile svg(svg_path());
        QVERIFY(svg.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&svg);
        int rectangles = 0;
        QString root;
        // atEnd() also turns true on a parse error, so hasError() is checked after the loop. The
        // first start element is taken as the root, and each rect or path adds 1 to the count,
        // which shows that the picture has something drawn in it.
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (root.isEmpty())
                root = xml.name().toString();
            rectangles += xml.name() == QLatin1String("rect") || xml.name() == QLatin1String("path");
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QCOMPARE(root, QStringLiteral("svg"));
        QVERIFY(rectangles > 0);

        // Return must close the dialog for good: the object is deleted and the window no longer
        // holds it.
        QTest::keyClick(dialog.data(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull() && !window->share_dialog(), WAIT_MS);
    }

    // The second board becomes a Sink, hears the broadcast, explores it, joins it and streams;
    // then both boards are stopped.
    void a_sink_joins_the_broadcast()
    {
        const QString key = _sink_board.key();
        select(key);
        BoardPanel* panel = window->panel(key);
        auto* role = named<QComboBox>(panel, "roleSelector");
        {
            // Ready to press Yes although no question is expected: if one did appear, it would be
            // answered and counted, and the comparison with 0 would fail instead of the test
            // hanging on an open dialog.
            DialogAnswers answers({[&](QWidget* dialog) { press(dialog, QMessageBox::Yes); }});
            // Found by the stored value and not by the visible word, which is "Sink".
            choose(role, role->findData(QStringLiteral("listener")));
            // An idle Source becomes a Sink without a question.
            QCOMPARE(answers.answered(), 0);
        }
        QCOMPARE(role->currentText(), QStringLiteral("Sink"));
        auto* scan = named<QPushButton>(panel, "scanButton");
        QTRY_VERIFY2_WITH_TIMEOUT(scan->isVisible() && scan->isEnabled(), qPrintable(explain(key) + scan->toolTip()),
                                  WAIT_MS);
        QTest::mouseClick(scan, Qt::LeftButton);
        auto* found = named<QComboBox>(panel, "foundSelector");
        const QString heard = BROADCAST + QStringLiteral(" (encrypted)");
        // A broadcast can be listed while the scan is still running, so the wait for ready() that
        // follows makes sure the scan is over before the explorer asks the board for more.
        QTRY_VERIFY2_WITH_TIMEOUT(found->findText(heard) >= 0, qPrintable(explain(key)), WAIT_MS);
        QTRY_VERIFY2_WITH_TIMEOUT(ready(key), qPrintable(explain(key)), WAIT_MS);

        // The stream explorer lists what the scan heard and explores it.
        QTest::mouseClick(named<QPushButton>(panel, "detailsButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window->details_dialog(key) && window->details_dialog(key)->isVisible(), WAIT_MS);
        explorer::DetailsDialog* explorer = window->details_dialog(key);
        QVERIFY(QTest::qWaitForWindowExposed(explorer));
        auto* list = named<QListWidget>(explorer, "explorerFound");
        // Exactly one entry: the Sink was set to hear a single model, which airs one broadcast.
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, WAIT_MS);
        QVERIFY2(list->item(0)->text().contains(BROADCAST), qPrintable(list->item(0)->text()));
        // List items are not widgets. The click goes to the viewport, whose coordinates
        // visualItemRect() uses.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
        QCOMPARE(list->currentRow(), 0);
        auto* explore = named<QPushButton>(explorer, "explorerExplore");
        QTRY_VERIFY2_WITH_TIMEOUT(explore->isEnabled(), qPrintable(explore->toolTip()), WAIT_MS);
        QTest::mouseClick(explore, Qt::LeftButton);
        auto* tree = named<QTreeWidget>(explorer, "explorerTree");
        QTRY_VERIFY2_WITH_TIMEOUT(tree->topLevelItemCount() > 0, qPrintable(label_text(explorer, "explorerOperation")),
                                  WAIT_MS);
        const QString explored = explorer->explored_text();
        QVERIFY2(explored.contains(QLatin1String("eng")), qPrintable(explored));
        // The first answer in a window already open shows whole, with no bar to scroll.
        QTRY_COMPARE_WITH_TIMEOUT(ostravel::test::squeezed_child(explorer), QString(), WAIT_MS);
        QTRY_VERIFY_WITH_TIMEOUT(!tree->verticalScrollBar()->isVisible(), WAIT_MS);
        QVERIFY(!tree->horizontalScrollBar()->isVisible());
        save_screenshot(whole_screen(*explorer), QStringLiteral("e2e-user-explorer.png"));
        // Unlike the share dialog, the explorer is expected to be hidden and kept: the plain
        // pointer is still read in the next line.
        QTest::keyClick(explorer, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!explorer->isVisible(), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(ready(key), qPrintable(explain(key)), WAIT_MS);

        // Joined with the passphrase.
        if (found->currentText() != heard)
            choose(found, found->findText(heard));
        auto* code = named<QLineEdit>(panel, "sinkPassphraseField");
        QTRY_VERIFY_WITH_TIMEOUT(code->isVisible() && code->isEnabled(), WAIT_MS);
        retype(code, PASSPHRASE);
        auto* join = named<QPushButton>(panel, "joinButton");
        QTRY_VERIFY2_WITH_TIMEOUT(join->isEnabled(), qPrintable(join->toolTip()), WAIT_MS);
        // Declared outside the block, so that the text outlives the answering object and can be
        // checked after the join.
        QString question;
        {
            DialogAnswers answers({[&](QWidget* dialog) {
                question = static_cast<QMessageBox*>(dialog)->text();
                press(dialog, QMessageBox::Yes);
            }});
            QTest::mouseClick(join, Qt::LeftButton);
            // Awaited inside the block, while the object that answers the question still exists.
            QTRY_COMPARE_WITH_TIMEOUT(answers.answered(), 1, WAIT_MS);
        }
        QVERIFY2(question.contains("as a sink on 'Hall A'?"), qPrintable(question));
        QTRY_COMPARE_WITH_TIMEOUT(label_text(panel, "signalWord"), QStringLiteral("STREAMING"), WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(label_text(panel, "stateDetail"), "\u201c" + BROADCAST + "\u201d", WAIT_MS);
        QVERIFY(_sink.listening());
        // One click makes one join: it carries the typed passphrase, and the id is the Source
        // board's identifier, which came from the scan and was never typed.
        QCOMPARE(int(_sink.joins().size()), 1);
        QCOMPARE(_sink.joins().front().code, std::optional<QString>(PASSPHRASE));
        QCOMPARE(_sink.joins().front().id, QStringLiteral("0A1B2C"));
        QTRY_VERIFY2_WITH_TIMEOUT(ready(key), qPrintable(explain(key)), WAIT_MS);
        save_screenshot(window_shot(*window), QStringLiteral("e2e-user-sink-streaming.png"));

        // Both stopped.
        auto* leave = named<QPushButton>(panel, "leaveButton");
        QVERIFY2(leave->isEnabled(), qPrintable(leave->toolTip()));
        QTest::mouseClick(leave, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(!_sink.listening() && ready(key), qPrintable(explain(key)), WAIT_MS);
        // A Sink that has left shows IDLE with no detail, while a stopped Source shows STOPPED.
        QTRY_COMPARE_WITH_TIMEOUT(label_text(panel, "signalWord"), QStringLiteral("IDLE"), WAIT_MS);
        QCOMPARE(label_text(panel, "stateDetail"), QString());
        QTRY_VERIFY2_WITH_TIMEOUT(!leave->isEnabled(), qPrintable(explain(key) + " / " + label_text(panel, "signalWord")), 5000);

        const QString source = _source_board.key();
        select(source);
        BoardPanel* source_panel = window->panel(source);
        auto* stop = named<QPushButton>(source_panel, "stopButton");
        // The Source has been streaming since the previous slot, so its Stop button must be
        // enabled already.
        QVERIFY2(stop->isEnabled(), qPrintable(stop->toolTip()));
        QTest::mouseClick(stop, Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(_source_board.model.state().instances.at(0).state != 2 && ready(source),
                                  qPrintable(explain(source)), WAIT_MS);
        QTRY_COMPARE_WITH_TIMEOUT(label_text(source_panel, "signalWord"), QStringLiteral("STOPPED"), WAIT_MS);
        QTRY_VERIFY2_WITH_TIMEOUT(!stop->isEnabled() && named<QPushButton>(source_panel, "startButton")->isEnabled(),
                                  qPrintable(explain(source) + " / " + stop->toolTip()), 5000);
    }

    // The AT traffic monitor shows the commands with the passphrase masked; the saved session
    // has none of it.
    void the_traffic_shows_no_passphrase()
    {
        QAction* monitor = window->monitor_action();
        QVERIFY(!monitor->isChecked());
        use_menu(*window, monitor);
        QTRY_VERIFY_WITH_TIMEOUT(window->traffic_monitor() && window->traffic_monitor()->isVisible(), WAIT_MS);
        auto* view = named<gui::TrafficView>(window, "trafficView");
        QVERIFY(view);
        const QString masked = "<redacted:" + QString::number(PASSPHRASE.size()) + ">";
        // These commands were sent in the earlier slots, before the monitor was opened, so the
        // view has to show past traffic too. On failure the message prints the last 3000
        // characters of it.
        QTRY_VERIFY2_WITH_TIMEOUT(view->text().contains("AT+PBSRCCONF=0,\"CODE\",\"" + masked + "\""),
                                  qPrintable(view->text().right(3000)), WAIT_MS);
        // The id and the passphrase share one command; the id stays readable and the passphrase
        // alone is masked.
        QVERIFY2(view->text().contains("AT+PBSNKSTART=0A1B2C,\"" + masked + "\""),
                 qPrintable(view->text().split('\n').filter("PBSNKSTART").join('\n')));
        QVERIFY(view->text().contains("AT+BTDEVNAME="));
        QVERIFY(!view->text().contains(PASSPHRASE));
        save_screenshot(window_shot(*window), QStringLiteral("e2e-user-traffic.png"));

        QString told;
        {
            DialogAnswers answers({[&](QWidget* dialog) {
                told = static_cast<QMessageBox*>(dialog)->text();
                press(dialog, QMessageBox::Ok);
            }});
            use_menu(*window, menu_command(*window, QStringLiteral("Save AT session…")));
            QTRY_COMPARE_WITH_TIMEOUT(answers.answered(), 1, WAIT_MS);
        }
        QCOMPARE(told, "Saved to " + _run.session_file + ".");
        QFile saved(_run.session_file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(saved.readAll());
        // An empty file would hold no passphrase either. Finding the mask and the join command
        // first gives the absence check its meaning.
        QVERIFY(text.contains(masked));
        QVERIFY(text.contains("AT+PBSNKSTART="));
        QVERIFY(!text.contains(PASSPHRASE));
    }

public:
    QString png_path() const { return _run.files.filePath(QStringLiteral("hall-a.png")); }
    QString svg_path() const { return _run.files.filePath(QStringLiteral("hall-a.svg")); }
    // The window's share picker: the user names a file of the kind the filter offers.
    std::optional<QString> pick_share_path(const QString& suggested, const QString& filter)
    {
        _asked << suggested;
        // A filter that does not offer *.svg gets the PNG path. A path is always returned, so the
        // user of this run never cancels.
        return filter.contains(QLatin1String("*.svg")) ? svg_path() : png_path();
    }

private:
    // Tested from left to right: the row before its fields, the status before its refreshing flag,
    // and the panel before its role box. A board that has not appeared yet therefore counts as not
    // ready, and the waits can poll this from the start.
    bool ready(const QString& key) const
    {
        // Read, idle, and with the panel's controls unlocked: the role choice is locked exactly
        // while the board is being read or an operation runs.
        const auto row = window->devices().get(key);
        BoardPanel* panel = window->panel(key);
        return row && row->connected() && row->status && !row->status->refreshing && !row->runner->busy() && panel
               && named<QComboBox>(panel, "roleSelector")->isEnabled();
    }
    // The message for a wait that ran out: what the panel says about state, operation and start
    // reason. It copes with a board that has no row or panel yet, since that can be the very
    // reason for the failure.
    QString explain(const QString& key) const
    {
        const auto row = window->devices().get(key);
        BoardPanel* panel = window->panel(key);
        if (!row || !panel)
            return key + QStringLiteral(": no row or panel");
        return key + ": " + label_text(panel, "stateText") + " / " + label_text(panel, "signalWord") + " / "
               + label_text(panel, "stateDetail") + " / operation: " + panel->operation_text()
               + " / reason: " + label_text(panel, "startReason");
    }
    // Returns normally once the board's panel is visible and its controls are unlocked, so callers
    // can use them at once.
    void select(const QString& key)
    {
        QTest::mouseClick(window->sidebar()->entry(key), Qt::LeftButton);
        QCOMPARE(window->selected_board(), std::optional<QString>(key));
        QTRY_VERIFY_WITH_TIMEOUT(window->panel(key)->isVisible(), 5000);
        QTRY_VERIFY2_WITH_TIMEOUT(ready(key), qPrintable(explain(key)), WAIT_MS);
    }

    Run& _run;
    // The identifier returns in the join check and in the expected AT+PBSNKSTART commands, in this
    // class and in main().
    Board _source_board{"0A1B2C"};
    Board _sink_board{"BBBBBB"};
    Board _old_board{"0C0C0C", "1.0.0"};
    // Built on the second board and its model, so it must stay declared after _sink_board: members
    // are initialised in the order of declaration.
    FakeSinkOps _sink{_sink_board.board, _sink_board.model};
    QStringList _asked;
};

int main(int argc, char** argv)
{
    WholeProgram program;
    Run run;
    // Set before the run, because the save picker hands out this path and both the last slot and
    // main() read it.
    run.session_file = run.files.filePath(QStringLiteral("at-session.log"));
    EndToEndUser tests(run);

    const int status = program.run(
        argc, argv, tests, [&](MainWindow& window) { tests.window = &window; },
        [&](window::MainWindowOptions& options) {
            // Goes through the tests object, which notes the suggested name; the session picker
            // below ignores the suggestion and always gives the same path.
            options.pick_share_path = [&tests](const QString& suggested, const QString& filter) {
                return tests.pick_share_path(suggested, filter);
            };
            options.pick_save_path = [&run](const QString&) { return std::optional<QString>(run.session_file); };
        });

    program.expect(status == 0, QStringLiteral("the run ended with status %1").arg(status));
    // Read after run() has returned, since the closing line is part of what is checked.
    const QStringList lines = program.record();
    const QString all = lines.join(QLatin1Char('\n'));
    program.expect(!lines.isEmpty() && lines.back().endsWith(QLatin1String(" app     session ended")),
                   QStringLiteral("the record ends with its end line"));
    // Each board has its own device name, so one board's firmware query cannot stand in for
    // another's.
    for (const QString& device : run.devices) {
        program.expect(!lines.filter(device + QStringLiteral(" > AT+CGMR")).isEmpty(),
                       QStringLiteral("the record holds the probe of %1").arg(device));
    }
    // The texts stop before the board's name, so they match whichever board was asked. Presence is
    // checked, not order.
    const QStringList requests{"Set the board name — asked of ", "Start the broadcast — asked of ",
                               "Scan for broadcasts — asked of ", "Explore a broadcast — asked of ",
                               "Start the sink — asked of ",     "Stop the sink — asked of ",
                               "Stop the broadcast — asked of "};
    for (const QString& request : requests)
        program.expect(all.contains(request), QStringLiteral("the record holds the request: ") + request);
    const QString masked = "<redacted:" + QString::number(PASSPHRASE.size()) + ">";
    program.expect(all.contains("AT+PBSRCCONF=0,\"CODE\",\"" + masked + "\""),
                   QStringLiteral("the record holds the Source's passphrase command, masked"));
    program.expect(all.contains("AT+PBSNKSTART=0A1B2C,\"" + masked + "\""),
                   QStringLiteral("the record holds the Sink's join command, masked"));
    // Has weight because of the two checks before it: both commands that carried the passphrase
    // are in the record, masked.
    program.expect(!all.contains(PASSPHRASE), QStringLiteral("the passphrase appears nowhere in the record"));
    QFile session(run.session_file);
    // Opening is part of the condition, so a session that was never saved fails here instead of
    // passing as free of the passphrase.
    program.expect(session.open(QIODevice::ReadOnly) && !session.readAll().contains(PASSPHRASE.toUtf8()),
                   QStringLiteral("the saved AT session holds no passphrase"));
    return program.finish();
}

#include "e2e_user.moc"
