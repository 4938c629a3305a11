// The board panel's enabling rules: every control that cannot be used says why, one reason of
// fixed priority (the runner's refusal, then the board's running role, then the firmware's
// floor), for each firmware a board can report, crossed with a refusal, a running role and the
// role; and the rules of Stop, Share, Save, the device list and the forms around them.

#include "ostravel/controller/roles.h"
#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/share_refusal.h"
#include "ostravel/status/vocabulary.h"
#include "support/panel_board.h"
#include "support/status_fixtures.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

using namespace ostravel;
using Board = ostravel::test::PanelBoard;
using Text = std::optional<QString>;

Q_DECLARE_METATYPE(Text)

namespace {

const QString REFUSAL = "Save is already running on this board";
// This is the clause the settings controls give while the role runs. A refusal from the runner
// takes its place when both hold.
const QString LOCKED = QString::fromUtf8("the settings are locked while it runs \u2014 press Stop to change them");

// Adds the prefix the panel puts before a bare reason. Expected texts stay bare until here,
// because share_refusal returns its reason without the prefix while the tooltip has it.
QString unavailable(const QString& reason)
{
    return "Unavailable: " + reason;
}

// Reaches one row's own enabling and tooltip, which the selector does not expose itself. The
// selector must use a QStandardItemModel and the row must exist, since neither the cast nor the
// item is checked for null.
QStandardItem* entry(QComboBox* selector, int row)
{
    return qobject_cast<QStandardItemModel*>(selector->model())->item(row);
}

// A Source streaming or idle, or a Sink joined and streaming or joined to nothing and idle.
void running(Board& board, bool listener, bool started)
{
    // A value in listening is what makes the board a Sink, joined or not. The Source branch does
    // not clear it, so call this on a fresh board or set listening afterwards. Each state is
    // written as text and number together.
    if (listener) {
        board.listening = started ? QStringLiteral("Joined \"Hall\"") : QString::fromUtf8(UNJOINED);
        board.joined = started;
        board.status->sink_state = test::value(started ? "STREAMING" : "IDLE");
        board.status->sink_state_number = started ? STREAMING_NUMBER : IDLE_NUMBER;
    } else {
        board.status->broadcast = test::value(started ? "STREAMING" : "IDLE");
        board.status->broadcast_number = started ? STREAMING_NUMBER : IDLE_NUMBER;
    }
}

}  // namespace

class TestPanelEnabling : public QObject
{
    Q_OBJECT
private slots:
    void reasons_in_priority_data()
    {
        QTest::addColumn<Text>("firmware");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("listener");
        // Five firmware texts by two refusals, two running states and two roles make 40 rows.
        // "beta" is a text with no version in it, and the empty optional is a board that reported
        // none.
        for (const Text& firmware : {Text("1.0.0"), Text("1.1.0"), Text("1.2.0"), Text("beta"), Text()}) {
            for (const bool refused : {false, true})
                for (const bool started : {false, true})
                    for (const bool listener : {false, true})
                        QTest::addRow("%s%s%s%s", qPrintable(firmware.value_or("missing")), refused ? ", refused" : "",
                                      started ? ", running" : "", listener ? ", Sink" : ", Source")
                            << firmware << refused << started << listener;
        }
    }
    void reasons_in_priority()
    {
        QFETCH(Text, firmware);
        QFETCH(bool, refused);
        QFETCH(bool, started);
        QFETCH(bool, listener);

        // What each firmware offers, and the clauses that say what it lacks.
        const QString shown = firmware.value_or("unreadable");
        // A missing text becomes "0", which equals none of the versions compared below, so it
        // falls under no floor, just like "beta". For 1.1.0 the results are false, true, true.
        const QString version = firmware.value_or("0");
        const bool before_1_1 = version == "1.0.0";
        const bool before_1_2 = before_1_1 || version == "1.1.0";
        const bool before_1_3 = before_1_2 || version == "1.2.0";
        const QString sink_note = "the sink role needs firmware 1.2, and this board reports " + shown +
                                  " (firmware release notes)";
        const QString mode_note = "dual mono needs firmware 1.2, and this board reports " + shown +
                                  " (firmware release notes)";
        // This clause is expected in every row, whatever the firmware. A missing text reads "this
        // board reports unreadable", while "beta" is quoted as it stands.
        const QString second_stream = "dual mono needs firmware 1.3, and this board reports " + shown;
        const QString usb_clause = "changing the USB ID needs firmware 1.1, and this board reports " + shown;
        const QString typed_clause = "starting a sink on a typed name needs firmware 1.3, and this board reports " + shown;
        // 1.3.0 ahead of the floors and any unreadable or missing text offer typing a name.
        const bool typing = !before_1_3;

        BoardPanel panel("SER1");
        Board board;
        board.record->firmware = firmware;
        running(board, listener, started);
        if (refused)
            board.runner.refused = REFUSAL;
        board.refresh(panel);

        // Refusal comes before running, so with both set the expected reason is REFUSAL. The empty
        // case means that nothing locks the settings.
        const std::optional<QString> lock = refused ? Text(REFUSAL) : started ? Text(LOCKED) : Text();
        QComboBox* role = panel.role_selector();
        // A running role does not lock this selector; only a refusal does. On 1.0.0 and 1.1.0 it
        // stays enabled with the sink note as its tooltip, and the Sink entry alone is disabled.
        QCOMPARE(role->isEnabled(), !refused);
        QCOMPARE(role->toolTip(), refused ? unavailable(REFUSAL) : before_1_2 ? sink_note : QString());
        QCOMPARE(role->currentText(), QString(listener ? "Sink" : "Source"));
        QCOMPARE(entry(role, 1)->isEnabled(), !before_1_2);
        QCOMPARE(entry(role, 1)->toolTip(), before_1_2 ? sink_note : QString());

        QComboBox* mode = panel.mode_selector();
        // Three things disable this selector: a refusal, a running role, or firmware 1.0.0 or
        // 1.1.0. A running role thus locks the mode but not the role.
        QCOMPARE(mode->isEnabled(), !lock && !before_1_2);
        // The last case belongs to a selector that is enabled, so its text names dual mono as the
        // unavailable part instead of starting with the usual prefix.
        QCOMPARE(mode->toolTip(), lock          ? unavailable(*lock)
                                  : before_1_2  ? unavailable(mode_note)
                                                : "Dual mono unavailable: " + second_stream);
        QVERIFY(!entry(mode, 1)->isEnabled());  // no firmware here offers the second stream
        QCOMPARE(entry(mode, 1)->toolTip(), unavailable(second_stream));
        // The stereo entry keeps its own enabling even in rows where the whole selector is
        // disabled.
        QVERIFY(entry(mode, 0)->isEnabled());

        QPushButton* usb = panel.usb_id_change_button();
        // Changing the USB ID is possible while a broadcast or sink runs, so the running role is
        // left out here. Of the firmware texts in the table, only 1.0.0 falls below its floor.
        QCOMPARE(usb->isEnabled(), !refused && !before_1_1);
        QCOMPARE(usb->toolTip(), refused      ? unavailable(REFUSAL)
                                 : before_1_1 ? unavailable(usb_clause)
                                              : QString("Change the USB vendor and product IDs the board presents to a computer"));

        // The two roles have separate Stop buttons with separate reasons, so the button and the
        // text must be picked by the same flag.
        QPushButton* stop = listener ? panel.sink_stop_button() : panel.stop_button();
        const QString stop_reason = listener ? "the sink is not started" : "the board reports no broadcast running";
        // Stop is the opposite of the settings controls: it needs the role to be running, and of
        // the two conditions only the refusal disables both.
        QCOMPARE(stop->isEnabled(), !refused && started);
        QCOMPARE(stop->toolTip(), refused    ? unavailable(REFUSAL)
                                  : !started ? unavailable(stop_reason)
                                             : QString(listener ? "Stop the sink" : "Stop the broadcast"));

        // Scan follows the same lock as the settings, so a running role is given as its reason
        // too.
        QCOMPARE(panel.scan_button()->toolTip(),
                 lock ? unavailable(*lock) : QString("Listen for broadcasts in range for a few seconds"));
        QCOMPARE(panel.found_selector()->isEditable(), typing);
        const QString nothing = QString::fromUtf8("No broadcasts found yet \u2014 press Scan");
        // The tooltip depends on the firmware alone. It reads the same with a refusal or a running
        // role, because it describes the list and the typing, not whether they are locked.
        QCOMPARE(panel.found_selector()->toolTip(),
                 typing ? nothing + ". Pick a broadcast the last scan found, or type a name to start on. A typed name is "
                                    "the start of the broadcast's name unless Exact name is ticked, and is case-sensitive."
                        : nothing + ". Typing a name is unavailable: " + typed_clause);
        QCOMPARE(panel.broadcast_name_field()->toolTip(), lock ? unavailable(*lock) : QString());
        QCOMPARE(panel.broadcast_name_field()->isEnabled(), !lock);

        // Start: the refusal first, then the running role; the fields only after both.
        QPushButton* start = listener ? panel.sink_start_button() : panel.start_button();
        // When neither condition holds, no tooltip is compared, since the reason then depends on
        // fields this test leaves as a new panel has them.
        if (refused)
            QCOMPARE(start->toolTip(), unavailable(REFUSAL));
        else if (started)
            QCOMPARE(start->toolTip(), unavailable(listener ? "the sink is already started"
                                                            : "the board reports the broadcast is already on air"));
        // The separate reason text covers what the fields still lack. It is empty when a refusal
        // or a running role already explains the button, and not empty on this new panel
        // otherwise.
        QCOMPARE(panel.start_reason_text().isEmpty(), refused || started);
        // Checks one direction only: an enabled Start means no refusal and no running role. The
        // reverse is not required, because the fields can still keep the button disabled.
        QVERIFY(!start->isEnabled() || (!refused && !started));
    }

    // The stop reasons of a Source, the first that holds; a refusal speaks before any.
    void source_stop_data()
    {
        QTest::addColumn<test::StatusSetup>("setup");
        QTest::addColumn<std::optional<qint64>>("unseen");
        QTest::addColumn<QString>("tip");
        const auto none = std::optional<qint64>();
        // The empty setup stands for a board with no status. Not knowing the state leaves Stop
        // enabled, and so does the state that cannot be understood in the last row.
        QTest::newRow("never read") << test::StatusSetup() << none << "Stop the broadcast";
        QTest::newRow("no broadcast held") << test::StatusSetup(test::absent_instance) << none
                                           << "Unavailable: the board reports no broadcast to stop";
        // The status still says that no broadcast is held, but the value in unseen marks one
        // created since that reading. Stop must therefore stay usable, unlike in the row before.
        QTest::newRow("no broadcast held, one created and not read yet")
            << test::StatusSetup(test::absent_instance) << std::optional<qint64>(1) << "Stop the broadcast";
        // A stopped broadcast has its own reason, different from the "no broadcast running" text
        // that an idle one gets in the first test.
        QTest::newRow("stopped") << test::StatusSetup([](BoardStatus& s) { running_state(s, "STOPPED", STOPPED_NUMBER); })
                                 << none << "Unavailable: the board reports the broadcast is already stopped";
        QTest::newRow("a state not understood")
            << test::StatusSetup([](BoardStatus& s) { s.broadcast = test::unrecognised("??"); }) << none
            << "Stop the broadcast";
    }
    void source_stop()
    {
        QFETCH(test::StatusSetup, setup);
        QFETCH(std::optional<qint64>, unseen);
        QFETCH(QString, tip);
        BoardPanel panel("SER1");
        Board board;
        // An empty setup has nothing to call and instead takes the status away from the board. A
        // filled one changes the board's default status.
        board.with_status = bool(setup);
        if (setup)
            setup(*board.status);
        board.unseen = unseen;
        board.refresh(panel);
        QCOMPARE(panel.stop_button()->toolTip(), tip);
        // The enabling is derived from the expected tooltip, so a row cannot expect a disabled
        // button without a reason. A reworded plain tooltip must be changed here as well as in the
        // rows.
        QCOMPARE(panel.stop_button()->isEnabled(), tip == "Stop the broadcast");
    }

    void save_is_marked_while_settings_are_unsaved_data()
    {
        QTest::addColumn<bool>("listener");
        QTest::addColumn<bool>("streaming");
        QTest::addColumn<bool>("unsaved");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("style");
        const QString unsaved = "Save the settings to the board so they survive a power cycle. Settings were changed "
                                "here since the last save.";
        const QString saved = "Save the settings to the board so they survive a power cycle. Nothing was changed here "
                              "since the last save.";
        // Starts with a space because it is appended to the unsaved text. The first row is the
        // only one to expect it: it needs a Source, a running broadcast and unsaved settings
        // together.
        const QString note = " Saving now also saves that the broadcast is running, so this board will start "
                             "broadcasting by itself whenever it is powered up.";
        const QString bold = "color: #8a6d1a; font-weight: bold;";
        QTest::newRow("a streaming Source with unsaved settings") << false << true << true << false << unsaved + note
                                                                  << bold;
        QTest::newRow("an idle Source with unsaved settings") << false << false << true << false << unsaved << bold;
        // Streaming by itself adds neither the note nor the bold style when nothing was changed.
        QTest::newRow("a streaming Source, nothing unsaved") << false << true << false << false << saved << "";
        // The board's own broadcast runs here too, but as a Sink it gets the plain unsaved text
        // without the power-up note.
        QTest::newRow("a Sink whose own broadcast streams, unsaved") << true << true << true << false << unsaved << bold;
        // The refusal replaces the tooltip while the style stays bold, so the mark of unsaved
        // settings is not lost during an operation.
        QTest::newRow("an operation running") << false << true << true << true << unavailable(REFUSAL) << bold;
    }
    void save_is_marked_while_settings_are_unsaved()
    {
        QFETCH(bool, listener);
        QFETCH(bool, streaming);
        QFETCH(bool, unsaved);
        QFETCH(bool, refused);
        QFETCH(QString, tip);
        QFETCH(QString, style);
        BoardPanel panel("SER1");
        Board board;
        // The listener flag is passed as false even for a Sink row, because the state wanted is
        // that of the board's own broadcast. Setting listening afterwards turns the board into a
        // Sink that still streams.
        running(board, false, streaming);
        if (listener)
            board.listening = QString::fromUtf8(UNJOINED);
        board.runner.changed = unsaved;
        if (refused)
            board.runner.refused = REFUSAL;
        board.refresh(panel);
        QCOMPARE(panel.save_button()->toolTip(), tip);
        QCOMPARE(panel.save_style(), style);
        // A running broadcast locks none of the board-wide actions.
        for (QPushButton* button : {panel.save_button(), panel.factory_reset_button(), panel.restart_button()})
            QCOMPARE(button->isEnabled(), !refused);
    }

    void the_device_list_follows_the_board()
    {
        BoardPanel panel("SER1");
        Board board;
        // The devices are given as 2, then 0, and the selector lists them by index as I2S, USB.
        // source_index is the device's number and not a row: 2 selects USB, which sits in row 1.
        board.status->devices = {{2, "USB"}, {0, "I2S"}};
        board.status->source_index = 2;
        board.refresh(panel);
        QCOMPARE(panel.input_options(), (QStringList{"I2S", "USB"}));
        QCOMPARE(panel.input_selector()->currentText(), QString("USB"));
        QCOMPARE(panel.input_selector()->toolTip(), QString("The board's input devices"));
        QVERIFY(panel.input_selector()->isEnabled());

        // An index the list does not hold selects nothing.
        board.status->source_index = 5;
        // Index 5 clears the earlier choice of USB instead of leaving it, since a kept entry would
        // show an input the board does not report.
        board.refresh(panel);
        QCOMPARE(panel.input_selector()->currentIndex(), -1);

        // While the list is open the selection stays, until a pass after it closed.
        board.status->source_index = 0;
        // The popup needs a panel on screen, and it opens and closes through the event loop, hence
        // the waiting checks around it.
        panel.show();
        panel.input_selector()->showPopup();
        QTRY_VERIFY(panel.input_selector()->view()->isVisible());
        // The board now reports index 0, but the row stays at -1 from the step before, so a
        // refresh does not move the choice under a user who has the list open.
        board.refresh(panel);
        QCOMPARE(panel.input_selector()->currentIndex(), -1);
        panel.input_selector()->hidePopup();
        QTRY_VERIFY(!panel.input_selector()->view()->isVisible());
        // Closing the list does not apply the held-back value by itself in this test; this further
        // refresh brings I2S in.
        board.refresh(panel);
        QCOMPARE(panel.input_selector()->currentText(), QString("I2S"));

        // A Sink's list is its outputs; without a status the list is emptied and disabled.
        board.listening = QString::fromUtf8(UNJOINED);
        board.with_status = false;
        board.refresh(panel);
        QCOMPARE(panel.audio_device_label(), QString("Output:"));
        QVERIFY(panel.input_options().isEmpty());
        QVERIFY(!panel.input_selector()->isEnabled());
        QCOMPARE(panel.input_selector()->toolTip(), QString("Where the received audio goes. I2S_MAIN is the jack."));
    }

    // The stereo / dual-mono choice takes the board's shape by the load rule, and drops the
    // shape of a broadcast the board no longer holds unless the user chose one meanwhile.
    void the_shape_follows_the_board_data()
    {
        QTest::addColumn<bool>("user_chose_stereo");
        QTest::addColumn<int>("after");
        QTest::newRow("untouched: cleared") << false << -1;
        QTest::newRow("the user's stereo stays") << true << 0;
    }
    void the_shape_follows_the_board()
    {
        QFETCH(bool, user_chose_stereo);
        QFETCH(int, after);
        BoardPanel panel("SER1");
        Board board;
        // Version 1.3.0 meets the floor that the first test's texts name for dual mono, so the
        // firmware does not stand in the way of the loaded shape.
        board.record->firmware = "1.3.0";
        test::split_read_through(*board.status);
        board.refresh(panel);
        QCOMPARE(panel.mode_selector()->currentText(), QString("Dual mono"));
        if (user_chose_stereo)
            panel.mode_selector()->setCurrentIndex(0);
        // As the poller leaves a board that holds no broadcast: no subgroups either.
        test::absent_instance(*board.status);
        // The count and the streams both go, so that nothing in the status still describes two
        // subgroups when the panel is refreshed.
        board.status->subgroup_count.reset();
        board.status->streams.clear();
        board.refresh(panel);
        // The result is -1, no choice, when the loaded shape was left untouched, and 0 when the
        // user had picked stereo in the meantime.
        QCOMPARE(panel.mode_selector()->currentIndex(), after);
        // The next broadcast's shape loads afresh.
        *board.status = BoardStatus();
        // The status is reset in place and filled again as a split broadcast. Dual mono must load
        // in both rows, so an earlier choice of stereo does not outlive the broadcast it was made
        // for.
        test::split_read_through(*board.status);
        board.refresh(panel);
        QCOMPARE(panel.mode_selector()->currentText(), QString("Dual mono"));
    }

    // The gates and their texts are kept per firmware text: a panel that lived through other
    // firmware texts shows exactly what a new panel shows for the current one.
    void a_new_firmware_text_replaces_every_gate_data()
    {
        QTest::addColumn<QList<Text>>("history");
        QTest::addColumn<bool>("listener");
        for (const bool listener : {false, true}) {
            const char* role = listener ? ", Sink" : ", Source";
            QTest::addRow("old, then current%s", role) << QList<Text>{Text("1.0.0"), Text("1.3.0")} << listener;
            QTest::addRow("current, then old%s", role) << QList<Text>{Text("1.3.0"), Text("1.1.0")} << listener;
            // A missing text and an empty one are different values of the optional. A panel that
            // remembered both as an empty string would see no change between them and keep the old
            // texts.
            QTest::addRow("missing, then empty%s", role) << QList<Text>{Text(), Text("")} << listener;
            QTest::addRow("empty, then missing%s", role) << QList<Text>{Text(""), Text()} << listener;
            // Returning to 1.2.0 after "beta" checks that the gates of the first visit come back
            // in full, with nothing of the unreadable text left over.
            QTest::addRow("old, unreadable, old again%s", role)
                << QList<Text>{Text("1.2.0"), Text("beta"), Text("1.2.0")} << listener;
        }
    }
    void a_new_firmware_text_replaces_every_gate()
    {
        QFETCH(QList<Text>, history);
        QFETCH(bool, listener);
        // Bundles a panel with both settings forms, so that the lived-in panel and the new one are
        // built in the same way and any difference comes from their history.
        struct Shown {
            BoardPanel panel{"SER1"};
            forms::ConfigDialog* form = new forms::ConfigDialog("SER1");
            forms::ListenerForm* listener_form = new forms::ListenerForm("SER1");
            Shown()
            {
                panel.attach_settings(form);
                panel.attach_listener_settings(listener_form);
            }
            // Flattens what the gates decide into one list of strings in a fixed order. Each
            // tooltip is followed by 1 or 0 for enabled, so a failed comparison points to a
            // position that leads back to the widget.
            QStringList texts()
            {
                QStringList out;
                for (QWidget* widget : std::initializer_list<QWidget*>{
                         panel.role_selector(), panel.mode_selector(), panel.usb_id_change_button(),
                         panel.sink_passphrase_field(), form->identifier_field(), form->language_field(0),
                         form->name_field(1), form->encrypted_box(), form->code_field(),
                         listener_form->side_selector(), listener_form->language_field()})
                    out << widget->toolTip() << QString::number(widget->isEnabled());
                // These two fields also show gate texts as placeholders, which the tooltips
                // collected above would not reveal.
                for (QLineEdit* field : {panel.sink_passphrase_field(), form->code_field()})
                    out << field->placeholderText();
                // The rows have tooltips and enabling of their own, so a stale gate could hide in
                // an entry while its selector looks right. A differing number of rows shows up as
                // a differing length.
                for (QComboBox* selector : {panel.role_selector(), panel.mode_selector(), form->preset_selector()}) {
                    for (int row = 0; row < selector->count(); ++row)
                        out << entry(selector, row)->toolTip() << QString::number(entry(selector, row)->isEnabled());
                }
                out << form->encrypted_box()->text() << QString::number(panel.found_selector()->isEditable());
                return out;
            }
        };
        Board board;
        if (listener)
            board.listening = QString::fromUtf8(UNJOINED);
        Shown lived;
        // The refresh belongs inside the loop: the panel has to live through each firmware text in
        // turn, and the board is left with the last one.
        for (const Text& firmware : history) {
            board.record->firmware = firmware;
            board.refresh(lived.panel);
        }
        // Built after the loop from the same board, this panel sees the last firmware text alone
        // and so serves as the reference.
        Shown fresh;
        board.refresh(fresh.panel);
        QCOMPARE(lived.texts(), fresh.texts());
    }

    void the_basic_view_hides_the_advanced_controls()
    {
        BoardPanel panel("SER1");
        auto* form = new forms::ConfigDialog("SER1");
        auto* listener_form = new forms::ListenerForm("SER1");
        panel.attach_settings(form);
        panel.attach_listener_settings(listener_form);
        Board board;
        board.advanced = false;
        board.refresh(panel);
        QVERIFY(!panel.mode_visible());
        // isHidden reads the button's own state. The panel is not shown in this test, so isVisible
        // would be false for every control in it and prove nothing.
        QVERIFY(panel.usb_id_change_button()->isHidden());
        // The basic view keeps the Source's form and hides just its advanced rows, whereas the
        // Sink's form, checked below, is hidden whole.
        QVERIFY(!form->isHidden());
        QVERIFY(!form->advanced_rows_visible());
        board.listening = QString::fromUtf8(UNJOINED);
        board.refresh(panel);
        QVERIFY(listener_form->isHidden());
        QVERIFY(!panel.stream_controls_visible());
        // The same panel is switched back, which checks that the controls hidden above return on a
        // refresh and not just in a newly built panel.
        board.advanced = true;
        board.refresh(panel);
        QVERIFY(!listener_form->isHidden());
        QVERIFY(panel.stream_controls_visible());
        QVERIFY(!panel.usb_id_change_button()->isHidden());
    }

    // Share asks the same question the main window asks before it opens the share dialog.
    void share_data()
    {
        QTest::addColumn<Text>("refused");
        QTest::addColumn<bool>("restarting");
        QTest::addColumn<bool>("being_read");
        QTest::addColumn<QString>("reason");
        const Text none;
        // Restarting and being read are both set as well, and the refusal still wins. The later
        // rows set one condition each.
        QTest::newRow("an operation running, whatever the broadcast") << Text(REFUSAL) << true << true << REFUSAL;
        QTest::newRow("restarting, settings read before") << none << true << false << "the board is restarting";
        QTest::newRow("being read") << none << false << true
                                    << QString::fromUtf8("the board is being read \u2014 the controls unlock when the "
                                                         "read completes");
        QTest::newRow("ready") << none << false << false << "";
    }
    void share()
    {
        QFETCH(Text, refused);
        QFETCH(bool, restarting);
        QFETCH(bool, being_read);
        QFETCH(QString, reason);
        Board board;
        // The settings are filled in first, so the "ready" row has everything Share needs. In the
        // other rows the reason then comes from the flags set below and not from a missing
        // reading.
        test::read_through(*board.status);
        board.status->refreshing = being_read;
        board.runner.refused = refused;
        board.runner.restarting = restarting;
        // The function is asked directly first, then the button is compared with the same reason.
        // This keeps the panel's answer and the shared rule from drifting apart.
        const Text why = panel::share_refusal(board.runner, board.record->firmware, board.status.get());
        QCOMPARE(why.value_or(QString()), reason);
        BoardPanel panel("SER1");
        board.refresh(panel);
        QCOMPARE(panel.share_button()->isEnabled(), reason.isEmpty());
        QCOMPARE(panel.share_button()->toolTip(),
                 reason.isEmpty() ? QString("Show a QR code a phone can scan to join this broadcast") : unavailable(reason));
        // Without the board's settings there is nothing to share yet.
        QVERIFY(panel::share_refusal(test::StandInRunner(), QString("1.3.0"), nullptr).has_value());
    }

private:
    // Writes the word and the number as a pair, so the status does not describe two states at
    // once. It sits outside the private slots because Qt Test would run a slot there as a test.
    static void running_state(BoardStatus& s, const QString& word, qint64 number)
    {
        s.broadcast = test::value(word);
        s.broadcast_number = number;
    }
};

// The tests create widgets, and the popup test waits on the event loop, so this main supplies the
// application object that both need.
QTEST_MAIN(TestPanelEnabling)
#include "tst_panel_enabling.moc"
