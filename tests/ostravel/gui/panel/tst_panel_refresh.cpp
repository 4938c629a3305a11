// The board panel's refresh of its device box: the connection state and its pulse, the offline
// look and its settle, the signal chip dimmed for a board that is away or whose state read
// failed, the role badge, the identity, firmware and USB identifier lines, and the Update… and
// Dismiss buttons.

#include "ostravel/controller/roles.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/roleart.h"
#include "ostravel/status/usb_texts.h"
#include "ostravel/status/vocabulary.h"
#include "support/panel_board.h"
#include "support/status_fixtures.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QProxyStyle>
#include <QPushButton>
#include <QtTest>

using namespace ostravel;
using ostravel::panel::UpdateRefusals;
using Refusals = std::optional<UpdateRefusals>;
using Text = std::optional<QString>;
using Board = ostravel::test::PanelBoard;

// Drives a BoardPanel through refreshes made by the PanelBoard fixture and compares what its
// widgets then show. A test changes the fixture's record, status, listening text or stored
// identifiers, calls refresh and reads the panel through its accessors or by searching its child
// widgets. Where a change over time matters, the same panel is refreshed several times, so that a
// real change can be told from a repeated refresh. The active theme is shared by the whole
// process, and the expected colours are those of the native theme. The metatype declarations let
// the enum and the optional types travel through the test tables.
Q_DECLARE_METATYPE(BoardState)
Q_DECLARE_METATYPE(Refusals)
Q_DECLARE_METATYPE(Text)

namespace {

// Counts how often each widget is polished, to see the style sheet's selectors applied again.
class CountingStyle : public QProxyStyle
{
public:
    // Counts first and then forwards, so the widget still gets its normal polish. The using
    // declaration below brings back the base class's other polish overloads, which this override
    // would otherwise hide.
    void polish(QWidget* widget) override
    {
        ++polished[widget];
        QProxyStyle::polish(widget);
    }
    using QProxyStyle::polish;
    // Read with operator[], which inserts 0 for a widget that was never polished, so a missing
    // entry counts as no polish.
    std::map<QWidget*, int> polished;
};

// Finds the connection dot by its style and its text together, and returns null when no label has
// both. The match is only unique while the signal chip looks different: a connected board that is
// streaming gives both labels a filled dot and "color: #2e9e4f; font-size: 16px;" on the native
// theme. Call it in a state such as Identifying or InDfuMode, where the chip is dimmed.
QLabel* indicator_of(const BoardPanel& panel)
{
    for (QLabel* label : panel.findChildren<QLabel*>()) {
        if (label->styleSheet() == panel.indicator_style() && label->text() == QString::fromUtf8("\u25cf"))
            return label;
    }
    return nullptr;
}

}  // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without the suffix, which then runs once per row, so the two names must
// change together.
class TestPanelRefresh : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and each table row, also after a failed check
    // has returned early. Without it a test that applies "mqt" would leave its colours and
    // animations to the tests that expect the native theme.
    void cleanup() { theme::apply(QStringLiteral("native")); }

    // The colour alone does not identify a state: Identifying, Updating and InDfuMode share
    // #c8891a, and Unresponsive and Unavailable share #b03030. That is why each row carries the
    // caption as well.
    void connection_state_caption_and_colour_data()
    {
        QTest::addColumn<BoardState>("state");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("colour");
        QTest::newRow("connected") << BoardState::Connected << "Connected" << "#2e9e4f";
        QTest::newRow("identifying") << BoardState::Identifying << QString::fromUtf8("Identifying\u2026") << "#c8891a";
        QTest::newRow("unresponsive") << BoardState::Unresponsive << "Not answering" << "#b03030";
        QTest::newRow("unavailable") << BoardState::Unavailable << "Port in use" << "#b03030";
        QTest::newRow("disconnected") << BoardState::Disconnected << "Disconnected" << "#9a9a9a";
        QTest::newRow("updating") << BoardState::Updating << QString::fromUtf8("Updating\u2026") << "#c8891a";
        QTest::newRow("in DFU mode") << BoardState::InDfuMode << "DFU mode" << "#c8891a";
    }
    void connection_state_caption_and_colour()
    {
        QFETCH(BoardState, state);
        QFETCH(QString, caption);
        QFETCH(QString, colour);
        BoardPanel panel("SER1");
        Board board;
        board.record->state = state;
        board.refresh(panel);
        QCOMPARE(panel.state_text(), caption);
        // The whole style string is compared, spaces included; the connected row expects "color:
        // #2e9e4f; font-size: 16px;".
        QCOMPARE(panel.indicator_style(), "color: " + colour + "; font-size: 16px;");
        // isHidden() reports an explicit hide and works for a child of a window that is not shown,
        // where isVisible() would be false for every state. For Disconnected both sides are false,
        // for the other states both are true.
        QVERIFY(panel.dismiss_button()->isHidden() == (state != BoardState::Disconnected));
        QCOMPARE(panel.dismiss_button()->isEnabled(), state == BoardState::Disconnected);
    }

    // The first refresh of a board that is away only sets the look; a later flip of the look
    // also settles the panel on an animated theme, and a refresh that flips nothing does neither.
    void the_offline_look_is_repolished_and_settled_only_when_it_flips()
    {
        theme::apply(QStringLiteral("mqt"));
        BoardPanel panel("SER1");
        CountingStyle counting;
        // The style goes on each of the three widgets because QWidget::setStyle does not pass a
        // style on to children. The casts give the initializer list a single element type.
        for (QWidget* widget : {static_cast<QWidget*>(&panel), static_cast<QWidget*>(panel.device_box()),
                                static_cast<QWidget*>(panel.role_box())})
            widget->setStyle(&counting);
        // Counted once the events a repolish posts have been handled.
        const auto polishes = [&] {
            QCoreApplication::processEvents();
            // The order is panel, device box, role box, and the indexes into once and twice below
            // rely on it. The counts are running totals, not differences since the last call.
            return std::vector<int>{counting.polished[&panel], counting.polished[panel.device_box()],
                                    counting.polished[panel.role_box()]};
        };

        Board board;
        board.record->state = BoardState::Disconnected;
        // Installing a style can itself polish a widget, so the counts are emptied here and start
        // with the first refresh.
        counting.polished.clear();

        board.refresh(panel);
        // Qt does not evaluate style sheet selectors again when a dynamic property changes. The
        // property alone would leave the old look, so the polish counts are checked next to it.
        QVERIFY(panel.property("offline").toBool());
        const std::vector<int> once = polishes();
        // Only "more than zero" is asked, since one repolish may reach a widget more than once.
        QVERIFY(once[0] > 0 && once[1] > 0 && once[2] > 0);
        // The settle shows as a graphics effect on the panel itself, so its absence means that the
        // first refresh set the look without animating.
        QVERIFY(!panel.graphicsEffect());
        QVERIFY(panel.dismiss_button()->isEnabled() && !panel.dismiss_button()->isHidden());

        // The state is the same as before, so the totals must match exactly; a single needless
        // repolish would raise one of them.
        board.refresh(panel);
        QCOMPARE(polishes(), once);

        board.record->state = BoardState::Connected;
        board.refresh(panel);
        QVERIFY(!panel.property("offline").toBool());
        // Checked before polishes() runs the event loop, which would let the settle move on.
        QVERIFY(panel.graphicsEffect());
        const std::vector<int> twice = polishes();
        // The totals only grow, so after counts of 1, 1 and 1 the flip must bring each of them to
        // at least 2.
        for (size_t i = 0; i < twice.size(); ++i)
            QVERIFY(twice[i] > once[i]);
        // The effect has to be gone before the next refresh, or the last check could not tell an
        // old settle from a newly started one.
        QTRY_VERIFY_WITH_TIMEOUT(!panel.graphicsEffect(), 5000);  // the settle ends by itself

        board.refresh(panel);
        QCOMPARE(polishes(), twice);
        QVERIFY(!panel.graphicsEffect());
        QVERIFY(panel.dismiss_button()->isHidden());
    }

    // Follows one animation object through several refreshes. Moving between two pulsing states
    // must keep that object running, and leaving them must remove both the effect and the
    // animation.
    void the_pulse_runs_on_while_the_state_pulses()
    {
        theme::apply(QStringLiteral("mqt"));
        BoardPanel panel("SER1");
        Board board;
        board.record->state = BoardState::Identifying;
        board.refresh(panel);
        // Looked up once, while the board is identifying, and kept: the dot's colour changes with
        // the state, and once connected the search could find the signal chip instead.
        QLabel* indicator = indicator_of(panel);
        QVERIFY(indicator);
        // Searches again on each call, so a second animation or a removed one shows up in the
        // result.
        const auto pulses = [&] { return indicator->findChildren<QPropertyAnimation*>(); };
        QCOMPARE(pulses().size(), 1);
        QPropertyAnimation* pulse = pulses().first();
        QCOMPARE(pulse->state(), QAbstractAnimation::Running);
        const int started_at = pulse->currentLoopTime();

        // The first refresh goes from one pulsing state to another, the second repeats the same
        // state. Neither may replace the animation or add one.
        board.record->state = BoardState::Updating;
        board.refresh(panel);
        board.refresh(panel);
        // Compares pointers, so it fails for a new animation that merely looks the same as well as
        // for an extra one.
        QCOMPARE(pulses(), QList<QPropertyAnimation*>{pulse});
        QCOMPARE(pulse->state(), QAbstractAnimation::Running);
        // The animation's clock moves only while events are handled, so the check has to wait in
        // the event loop.
        QTRY_VERIFY(pulse->currentLoopTime() != started_at);  // it kept breathing

        board.record->state = BoardState::Connected;
        board.refresh(panel);
        QVERIFY(!indicator->graphicsEffect());
        // The effect must be gone right after the refresh, but the animation object may live until
        // the event loop has run, as a deferred deletion needs.
        QTRY_VERIFY(pulses().isEmpty());
    }

    // Applies no theme and so relies on the native one that cleanup() restores. Both signs of a
    // pulse are checked, the effect on the dot and an animation among its children.
    void no_pulse_on_a_still_theme()
    {
        BoardPanel panel("SER1");
        Board board;
        board.record->state = BoardState::InDfuMode;
        board.refresh(panel);
        QLabel* indicator = indicator_of(panel);
        QVERIFY(indicator && !indicator->graphicsEffect());
        QVERIFY(indicator->findChildren<QPropertyAnimation*>().isEmpty());
    }

    // The chip is dimmed for a board that is not connected and for a Source whose last state
    // read failed; the badge is live only for a connected board that is on the air or joined.
    void signal_chip_and_badge_data()
    {
        QTest::addColumn<BoardState>("state");
        QTest::addColumn<bool>("listener");
        QTest::addColumn<bool>("read_failed");
        QTest::addColumn<QString>("icon_style");
        QTest::addColumn<QString>("word_style");
        QTest::addColumn<bool>("live");

        const QString bold = "font-weight: 600;";
        // The dimmed form is the same colour in decimal with an alpha of 130: in #2e9e4f, 2e is
        // 46, 9e is 158 and 4f is 79.
        const QString dim_green = "color: rgba(46,158,79,130); font-size: 16px;";
        const QString dim_word = "color: rgba(74,74,74,130); font-weight: 600;";  // native "muted" #4a4a4a
        QTest::newRow("connected Source on air") << BoardState::Connected << false << false
                                                 << "color: #2e9e4f; font-size: 16px;" << bold << true;
        QTest::newRow("disconnected Source") << BoardState::Disconnected << false << false << dim_green << dim_word
                                             << false;
        // The board is connected here, so the failed read alone must dim the chip and turn the
        // badge off.
        QTest::newRow("connected Source whose state read failed")
            << BoardState::Connected << false << true << dim_green << dim_word << false;
        QTest::newRow("connected joined Sink") << BoardState::Connected << true << false
                                               << "color: #2a6fbf; font-size: 16px;" << bold << true;
        // Differs from the joined Sink above only in the failed read and expects the same result,
        // because a Sink's signal does not come from the broadcast reading.
        QTest::newRow("a Sink's failed broadcast read does not dim it")
            << BoardState::Connected << true << true << "color: #2a6fbf; font-size: 16px;" << bold << true;
        // The joined colour #2a6fbf dimmed in the same way: 42, 111, 191.
        QTest::newRow("unresponsive Sink") << BoardState::Unresponsive << true << false
                                           << "color: rgba(42,111,191,130); font-size: 16px;" << dim_word << false;
    }
    void signal_chip_and_badge()
    {
        QFETCH(BoardState, state);
        QFETCH(bool, listener);
        QFETCH(bool, read_failed);
        QFETCH(QString, icon_style);
        QFETCH(QString, word_style);
        QFETCH(bool, live);

        BoardPanel panel("SER1");
        Board board;
        board.record->state = state;
        // Set for the Sink rows too, so they also show that a streaming broadcast reading does not
        // replace the listening text.
        board.status->broadcast = test::value("STREAMING");
        board.status->broadcast_number = STREAMING_NUMBER;
        // The failure is built from the reading before it, and the row still expects the word
        // STREAMING: a failed read dims the last known word but does not remove it.
        if (read_failed)
            board.status->broadcast = test::failed(board.status->broadcast, "timed out");
        if (listener)
            board.listening = "Joined \"Hall\"";
        board.refresh(panel);
        QCOMPARE(panel.signal_style(), icon_style);
        QCOMPARE(panel.signal_word_style(), word_style);
        QCOMPARE(panel.signal_word(), listener ? QString("Joined \"Hall\"") : QString("STREAMING"));
        auto* badge = panel.findChild<RoleBadge*>();
        QCOMPARE(badge->role(), std::optional<QString>(listener ? "listener" : "source"));
        QCOMPARE(badge->live(), live);
        // Connected and live are separate: the Source whose state read failed has a badge that is
        // connected but not live.
        QCOMPARE(badge->connected(), state == BoardState::Connected);
    }

    void a_source_never_read_has_a_badge_not_live()
    {
        BoardPanel panel("SER1");
        Board board;
        // Leaves the board without a status at all, which differs from a status whose broadcast
        // read failed: there is no last word to keep, so "Not read" is shown.
        board.with_status = false;
        board.refresh(panel);
        QCOMPARE(panel.signal_word(), QString("Not read"));
        QVERIFY(!panel.findChild<RoleBadge*>()->live());
    }

    // The identity line shows the detail if there is one, else the port, else a dash. The tooltip
    // keeps the port and the serial number even when the detail takes the line, as the "Permission
    // denied" row shows.
    void identity_and_firmware_lines_data()
    {
        QTest::addColumn<Text>("port");
        QTest::addColumn<Text>("serial");
        QTest::addColumn<bool>("stable");
        QTest::addColumn<Text>("detail");
        QTest::addColumn<Text>("firmware");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<QString>("identity_tip");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("flag_tip");

        // An absent value, as opposed to Text(""), which is present but empty; the row without a
        // serial number uses the empty one.
        const Text none;
        const Text port = QStringLiteral("/dev/ttyACM0");
        const Text serial = QStringLiteral("SER1");
        const QString older = QString::fromUtf8(
            "The board reports firmware 1.2.0, older than 1.3, the version this application is validated against. "
            "Update it with Update\u2026 beside the version, using the image files you supply.");
        QTest::newRow("a board as usual") << port << serial << true << none << Text("1.3.0") << "/dev/ttyACM0"
                                          << QString::fromUtf8("/dev/ttyACM0 \u00b7 SER1") << "" << "";
        QTest::newRow("no port, no serial number")
            << none << Text("") << false << none << Text("1.3.0") << QString::fromUtf8("\u2014")
            << QString::fromUtf8("\u2014 \u00b7 port:/dev/ttyACM0  (no serial number \u2014 identity follows the port)")
            << "" << "";
        QTest::newRow("the port's detail") << port << serial << true << Text("Permission denied") << none
                                           << "Permission denied" << QString::fromUtf8("/dev/ttyACM0 \u00b7 SER1") << ""
                                           << "";
        // 1.2.0 is below 1.3 and gets the flag, while 1.3.0 in the first row counts as validated
        // and gets none.
        QTest::newRow("older firmware") << port << serial << true << none << Text("1.2.0") << "/dev/ttyACM0"
                                        << QString::fromUtf8("/dev/ttyACM0 \u00b7 SER1")
                                        << QString::fromUtf8("\u26a0 older than validated") << older;
        QTest::newRow("unreadable firmware")
            << port << serial << true << none << Text("beta") << "/dev/ttyACM0"
            << QString::fromUtf8("/dev/ttyACM0 \u00b7 SER1") << QString::fromUtf8("\u26a0 unreadable version")
            << QString::fromUtf8("The board reports a firmware version this application cannot read (\"beta\"). "
                                 "Update it with Update\u2026 beside the version, using the image files you supply.");
    }
    void identity_and_firmware_lines()
    {
        QFETCH(Text, port);
        QFETCH(Text, serial);
        QFETCH(bool, stable);
        QFETCH(Text, detail);
        QFETCH(Text, firmware);
        QFETCH(QString, identity);
        QFETCH(QString, identity_tip);
        QFETCH(QString, flag);
        QFETCH(QString, flag_tip);

        BoardPanel panel("SER1");
        Board board;
        board.record->port = port;
        board.record->serial = serial;
        board.record->stable_identity = stable;
        // The key is replaced only for an identity that follows the port, because the tooltip then
        // shows the key in place of the serial number.
        if (!stable)
            board.record->key = "port:/dev/ttyACM0";
        board.record->detail = detail;
        board.record->firmware = firmware;
        board.refresh(panel);
        QCOMPARE(panel.identity_text(), identity);
        QLabel* identity_label = nullptr;
        // The text alone may not be unique, a bare dash for example, so word wrap is required as
        // well.
        for (QLabel* label : panel.findChildren<QLabel*>())
            if (label->text() == identity && label->wordWrap())
                identity_label = label;
        QVERIFY(identity_label);
        QCOMPARE(identity_label->toolTip(), identity_tip);
        QVERIFY(identity_label->textInteractionFlags() & Qt::TextSelectableByMouse);
        // A board that reported no firmware must show an empty text.
        QCOMPARE(panel.firmware_text(), firmware.value_or(QString()));
        QCOMPARE(panel.version_flag_text(), flag);
        QCOMPARE(panel.version_flag_tooltip(), flag_tip);
        QCOMPARE(panel.version_flag_visible(), !flag.isEmpty());
    }

    // The version query's answer lines are board text: the tooltip shows them as sent.
    void the_firmware_answer_shows_as_sent()
    {
        BoardPanel panel("SER1");
        Board board;
        board.record->firmware_detail = {"<b>1.3.0</b>", QString::fromUtf8("build \u202e42")};
        board.refresh(panel);
        QLabel* firmware = nullptr;
        // The record's firmware is left as the fixture sets it, so this search depends on that
        // version being 1.3.0.
        for (QLabel* label : panel.findChildren<QLabel*>())
            if (label->text() == "1.3.0")
                firmware = label;
        QVERIFY(firmware);
        // Qt renders a tooltip that looks like rich text, so the tags must be escaped to appear as
        // characters instead of making the text bold.
        QVERIFY(firmware->toolTip().contains("&lt;b&gt;1.3.0&lt;/b&gt;"));
        // The override character must appear as a written escape, or it would reverse the order of
        // the text after it.
        QVERIFY(firmware->toolTip().contains("build \\u202e42"));
    }

    // The stored identifiers differ from those the board reports, so the line reveals whether the
    // panel took them into account.
    void usb_identifiers_stored_show_only_while_connected()
    {
        BoardPanel panel("SER1");
        Board board;
        board.status->usb_id = test::value("1915:530A");
        board.status->usb_ids = UsbIds{0x1915, 0x530A};
        board.runner.stored = UsbIds{0x1234, 0x5678};
        board.refresh(panel);
        // The expected text comes from describe_usb_id itself, so the test checks which arguments
        // the panel's line corresponds to, not the wording.
        const QString pending = describe_usb_id(*board.record, board.status.get(), board.runner.stored);
        QCOMPARE(panel.usb_id_text(), pending);
        board.record->state = BoardState::Unresponsive;
        board.refresh(panel);
        QCOMPARE(panel.usb_id_text(), describe_usb_id(*board.record, board.status.get()));
        // Guards the two comparisons above: if both descriptions were equal, they would pass
        // whichever one the panel showed.
        QVERIFY(panel.usb_id_text() != pending);
    }

    // The first member of UpdateRefusals counts for a board in normal operation, the second for
    // one in DFU mode. Each DFU row fills only one member to show that the first is ignored there.
    void update_button_data()
    {
        QTest::addColumn<BoardState>("state");
        QTest::addColumn<Refusals>("firmware");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("tip");
        const QString normal = "Choose the two firmware image files and update this board";
        const QString dfu = "The board is in DFU mode. Choose the two image files and update it.";
        QTest::newRow("allowed") << BoardState::Connected << Refusals(UpdateRefusals{}) << true << normal;
        QTest::newRow("refused") << BoardState::Connected << Refusals(UpdateRefusals{QString("another update runs"), {}})
                                 << false << "Unavailable: another update runs";
        QTest::newRow("in DFU mode, allowed")
            << BoardState::InDfuMode << Refusals(UpdateRefusals{QString("not for DFU"), {}}) << true << dfu;
        QTest::newRow("in DFU mode, refused")
            << BoardState::InDfuMode << Refusals(UpdateRefusals{{}, QString("the port is busy")}) << false
            << "Unavailable: the port is busy";
        // An absent Refusals is not the same as an empty UpdateRefusals: the empty one allows the
        // update, the absent one leaves the button and its tooltip alone.
        QTest::newRow("nothing said keeps the button as it was") << BoardState::Connected << Refusals() << false
                                                                 << "Unavailable: before";
    }
    void update_button()
    {
        QFETCH(BoardState, state);
        QFETCH(Refusals, firmware);
        QFETCH(bool, enabled);
        QFETCH(QString, tip);
        BoardPanel panel("SER1");
        Board board;
        // Starts each row from a disabled button with a known tooltip. The allowed rows must then
        // enable it, and the row with no answer must still show "before".
        board.refresh(panel, UpdateRefusals{QString("before"), QString("before")});
        board.record->state = state;
        board.refresh(panel, firmware);
        QCOMPARE(panel.fw_update->isEnabled(), enabled);
        QCOMPARE(panel.fw_update->toolTip(), tip);
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_MAIN(TestPanelRefresh)
#include "tst_panel_refresh.moc"
