// The board panel as a user sees it in its main states, at the window's default size, on the
// program's theme: a Source on the air, a joined Sink, a Sink with what its scan found, a board
// refusing its controls while an operation runs, a board on old firmware, a Source and a Sink on
// firmware that is never asked some of their settings, and a board away. Each shot is
// looked at by eye (OSTRAVEL_SCREENSHOTS names a folder to save them in); the test checks sizes,
// texts and a few sampled colours.

#include "ostravel/controller/roles.h"
#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/widest.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/status/vocabulary.h"
#include "support/panel_board.h"
#include "support/status_fixtures.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace ostravel;
using Board = ostravel::test::PanelBoard;
using ostravel::test::heard;

namespace {

// Fills the sink half of a board's status. The device list keeps the order of the inputs text, and
// source_index 0 picks its first entry, I2S_MAIN. A state that must lack one of these readings
// clears it after this call, as "sink 1.2.1" does.
void sink_read(Board& board)
{
    board.status->source = test::value("I2S_MAIN");
    board.status->inputs = test::value("I2S_MAIN, USB");
    board.status->devices = {{0, "I2S_MAIN"}, {1, "USB"}};
    board.status->source_index = 0;
    test::listener_read(*board.status);
}

// Builds the board in layers: an identity common to all states, then each block whose condition
// matches, a later one overwriting an earlier one. "old firmware" first becomes a streaming source
// named Hall A, then has only its broadcast turned back to IDLE. A state that matches no block
// passes silently and yields a board with just the identity, so the strings here and in
// shots_data() must agree.
Board in_state(const QString& state)
{
    Board board;
    board.status->device_name = test::value("Stage left");
    board.status->usb_id = test::value("1915:530A");
    // The same pair as the text above it, as numbers; a change to one needs the other.
    board.status->usb_ids = UsbIds{0x1915, 0x530A};
    if (state == "source streaming" || state == "refusal" || state == "old firmware" || state == "board away" ||
        state == "source 1.2.1") {
        test::read_through(*board.status);
        board.status->name = test::value("Hall A");
        board.status->source = test::value("USB");
        board.status->inputs = test::value("USB, I2S");
        board.status->devices = {{0, "USB"}, {1, "I2S"}};
        board.status->source_index = 0;
        board.status->broadcast = test::value("STREAMING");
        // The state is held twice, as a word and as a number, and each block that changes one
        // changes the other with it.
        board.status->broadcast_number = STREAMING_NUMBER;
        board.runner.changed = true;
    }
    if (state == "refusal") {
        // The refusal comes back in the Save button's tooltip behind "Unavailable: ", while the
        // running text is expected unaltered as the operation line.
        board.runner.refused = QStringLiteral("Save configuration is already running on this board");
        board.runner.running = QString::fromUtf8("Save configuration: saving\u2026");
    }
    // The broadcast goes back to IDLE because shots() expects Start to be enabled here, with the
    // old version flagged beside it.
    if (state == "old firmware") {
        board.record->firmware = QStringLiteral("1.1.0");
        board.record->firmware_detail = {"1.1.0-8c1a2b3"};
        board.status->broadcast = test::value("IDLE");
        board.status->broadcast_number = IDLE_NUMBER;
    }
    if (state == "source 1.2.1") {
        // Stream names are never asked of this firmware; the passphrase is loaded to be read back.
        board.record->firmware = QStringLiteral("1.2.1");
        board.status->broadcast = test::value("IDLE");
        board.status->broadcast_number = IDLE_NUMBER;
        // Needs the shared source block to have run first, as the stream entry must exist. The
        // default Reading leaves the name without a value, and shots() then expects an empty
        // placeholder and a tooltip naming firmware 1.3.
        board.status->streams[0].name = Reading();
        board.status->subgroup_name_floored = true;
        board.status->encrypted = true;
        board.status->code = test::value(QStringLiteral("Hall-A-code-2026"));
    }
    if (state == "sink 1.2.1") {
        // Nor are a sink's side and language.
        board.record->firmware = QStringLiteral("1.2.1");
        sink_read(board);
        // Each of the two readings is cleared together with its separate value, so that neither
        // form of it is left over from sink_read().
        board.status->sink_location = Reading();
        board.status->sink_location_value.reset();
        board.status->sink_language = Reading();
        board.status->sink_language_value.reset();
        board.status->sink_config_floored = true;
        board.listening = QString::fromUtf8(UNJOINED);
        board.status->sink_state = test::value("IDLE");
        board.status->sink_state_number = IDLE_NUMBER;
    }
    if (state == "sink joined" || state == "sink found") {
        sink_read(board);
        // Chosen for how the list tells entries apart: one encrypted broadcast, two sharing the
        // name "Hall" under different ids, and a name that looks like markup and must be shown as
        // plain characters.
        board.runner.heard = {heard("Hall A", "0A1B2C", true), heard("Hall", "123456"), heard("Hall", "777777"),
                              heard("<b>Lobby</b>", "ABCDEF")};
        board.runner.has_scanned = true;
        board.listening = QString::fromUtf8(UNJOINED);
        board.status->sink_state = test::value("IDLE");
        board.status->sink_state_number = IDLE_NUMBER;
    }
    // Only the record and the runner change. The status keeps its last readings, which is why the
    // panel is still expected to say STREAMING for a board that is gone.
    if (state == "board away") {
        board.record->state = BoardState::Disconnected;
        board.record->port.reset();
        board.runner.refused = QStringLiteral("the board is disconnected");  // as the runner says of it
    }
    // Must come after the block shared with "sink found", whose unjoined text and IDLE state it
    // replaces. The id is that of the first broadcast heard, so the joined source and the list
    // name the same one.
    if (state == "sink joined") {
        board.listening = QStringLiteral("Joined \"Hall A\"");
        board.joined = true;
        board.joined_source_id = QStringLiteral("0A1B2C");
        board.joined_with_code = true;
        board.status->sink_state = test::value("STREAMING");
        board.status->sink_state_number = STREAMING_NUMBER;
        board.status->sink_source_id = QStringLiteral("0A1B2C");
    }
    return board;
}

}  // namespace

class TestPanelLooks : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every data row, even one that failed, so the theme set in shots()
    // does not carry over into the next run.
    void cleanup() { theme::apply(QStringLiteral("native")); }

    void shots_data()
    {
        // The state column is handed to in_state(). The live column is separate from the word
        // because they can differ: "board away" reads STREAMING but its glyph must not have the
        // connected colour.
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("word");    // the signal word in the chip
        QTest::addColumn<QString>("detail");  // beside it
        QTest::addColumn<bool>("live");       // the glyph drawn in the connected colour
        const QString hall = QString::fromUtf8("\u201cHall A\u201d");
        QTest::newRow("source streaming") << "source streaming" << "STREAMING" << hall << true;
        QTest::newRow("sink joined") << "sink joined" << "STREAMING" << hall << true;
        QTest::newRow("sink found") << "sink found" << "IDLE" << "" << false;
        QTest::newRow("refusal") << "refusal" << "STREAMING" << hall << true;
        QTest::newRow("old firmware") << "old firmware" << "IDLE" << hall << false;
        QTest::newRow("board away") << "board away" << "STREAMING" << hall << false;
        QTest::newRow("source 1.2.1") << "source 1.2.1" << "IDLE" << hall << false;
        QTest::newRow("sink 1.2.1") << "sink 1.2.1" << "IDLE" << "" << false;
    }
    void shots()
    {
        QFETCH(QString, state);
        QFETCH(QString, word);
        QFETCH(QString, detail);
        QFETCH(bool, live);
        theme::apply(QStringLiteral("mqt"));
        const QSize size = panel::widest_panel_size();
        BoardPanel panel("SER1");
        // Both forms are looked up later with findChild on the panel, so attaching has to place
        // them in its object tree.
        panel.attach_settings(new forms::ConfigDialog("SER1"));
        panel.attach_listener_settings(new forms::ListenerForm("SER1"));
        const Board board = in_state(state);
        board.refresh(panel);
        panel.resize(size);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // The same board is applied again once the window is exposed, so the picture and the
        // checks also cover a refresh over unchanged data.
        board.refresh(panel);
        const QImage image = panel.grab().toImage();
        // Saved before the checks, since a failing QCOMPARE or QVERIFY leaves the function at once
        // and the picture is most wanted then. Spaces become underscores: "sink joined" gives
        // panel_sink_joined.png. An unset or empty variable saves nothing.
        if (const QByteArray dir = qgetenv("OSTRAVEL_SCREENSHOTS"); !dir.isEmpty())
            image.save(QString::fromLocal8Bit(dir) + "/panel_" + QString(state).replace(' ', '_') + ".png");

        // A grab is in device pixels: at a ratio of 2 the image is twice the panel's size each
        // way, so it is divided back before comparing.
        QCOMPARE(image.size() / image.devicePixelRatio(), size);
        QVERIFY(panel.role_box()->geometry().bottom() <= size.height());
        QCOMPARE(panel.signal_word(), word);
        QCOMPARE(panel.state_detail_text(), detail);

        // The glyph of a live signal is drawn in the theme's colour for a connected board.
        const QColor connected(theme::state_colour("connected", "#2e9e4f"));
        QLabel* icon = nullptr;
        // The glyph's label is recognised by carrying both the panel's current icon text and its
        // style; text alone could match another label.
        for (QLabel* label : panel.findChildren<QLabel*>())
            if (label->text() == panel.signal_icon() && label->styleSheet() == panel.signal_style())
                icon = label;
        QVERIFY(icon);
        const QImage glyph = icon->grab().toImage();
        bool drawn_live = false;
        // One pixel of exactly the connected colour is enough to count as live. Smoothed edges
        // blend with the background and do not match, so the glyph needs at least one fully
        // covered pixel.
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                drawn_live = drawn_live || glyph.pixelColor(x, y) == connected;
        QCOMPARE(drawn_live, live);

        // Source and Sink have separate Start buttons; the list of found broadcasts is hidden for
        // a Source, which tells which button applies.
        QPushButton* start = panel.found_selector()->isHidden() ? panel.start_button() : panel.sink_start_button();
        if (state == "refusal") {
            QVERIFY(!start->isEnabled());
            QCOMPARE(panel.save_button()->toolTip(),
                     QString("Unavailable: Save configuration is already running on this board"));
            QCOMPARE(panel.operation_text(), QString::fromUtf8("Save configuration: saving\u2026"));
        }
        if (state == "old firmware") {
            QCOMPARE(panel.version_flag_text(), QString::fromUtf8("\u26a0 older than validated"));
            QVERIFY(panel.version_flag_visible());
            QVERIFY(!panel.mode_selector()->isEnabled());
            QVERIFY(panel.role_selector()->toolTip().startsWith("the sink role needs firmware 1.2"));
            QVERIFY(start->isEnabled());
        }
        if (state == "board away") {
            QVERIFY(panel.property("offline").toBool());
            QVERIFY(!panel.dismiss_button()->isHidden() && panel.dismiss_button()->isEnabled());
            QCOMPARE(panel.identity_text(), QString::fromUtf8("\u2014"));
            QVERIFY(!start->isEnabled() && !panel.refresh_button()->isEnabled());
        }
        if (state == "source 1.2.1") {
            auto* form = panel.findChild<forms::ConfigDialog*>();
            // displayText() is what the field shows, so a masked passphrase would give mask
            // characters and fail here.
            QCOMPARE(form->code_field()->displayText(), QString("Hall-A-code-2026"));
            QVERIFY(form->name_field(0)->isVisible());
            QCOMPARE(form->name_field(0)->placeholderText(), QString());
            QVERIFY(form->name_field(0)->toolTip().contains("a stream name needs firmware 1.3"));
        }
        if (state == "sink 1.2.1") {
            auto* form = panel.findChild<forms::ListenerForm*>();
            QVERIFY(form->isVisible());
            QCOMPARE(form->side_selector()->currentText(), QString());
            QCOMPARE(form->side_selector()->placeholderText().trimmed(), QString());
            QCOMPARE(form->language_field()->placeholderText(), QString());
        }
        if (state == "sink found") {
            // The order is that of the scan. An id is added only where names clash: both "Hall"
            // entries carry theirs, while "Hall A" and the Lobby entry need none.
            QCOMPARE(panel.found_options(),
                     (QStringList{"Hall A (encrypted)", QString::fromUtf8("Hall \u00b7 123456"),
                                  QString::fromUtf8("Hall \u00b7 777777"), "<b>Lobby</b>"}));
            // The first entry is encrypted: its passphrase is asked for before Start can go.
            QVERIFY(panel.sink_passphrase_visible());
            QVERIFY(!panel.sink_start_button()->isEnabled());
            QVERIFY(panel.start_reason_text().contains("passphrase"));
            // The open list, as the user picks from it.
            QComboBox* found = panel.found_selector();
            // The list opens in a window of its own, so it is grabbed through its view's window;
            // the panel's grab would not contain it.
            found->showPopup();
            QTRY_VERIFY(found->view()->isVisible());
            const QImage list = found->view()->window()->grab().toImage();
            if (const QByteArray dir = qgetenv("OSTRAVEL_SCREENSHOTS"); !dir.isEmpty())
                list.save(QString::fromLocal8Bit(dir) + "/panel_found_list.png");
            // Taller than three rows, so the four entries are not squeezed into a shorter list.
            QVERIFY(list.height() > 3 * found->view()->sizeHintForRow(0));
            found->hidePopup();
        }
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TestPanelLooks)
#include "tst_panel_looks.moc"
