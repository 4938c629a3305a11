// Start validation and the configuration Start sends: the Start of the board's role is enabled
// only for a board that may start now and fields the validators accept, says why in its
// tooltip, and puts the fault of the panel's own fields in the line under the role box, at
// every edit; role_config builds exactly what Start sends.

#include "ostravel/controller/roles.h"
#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/status/vocabulary.h"
#include "support/panel_board.h"
#include "support/status_fixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace ostravel;
using Board = ostravel::test::PanelBoard;
using ostravel::test::heard;

namespace {

// A refusal is handed to the runner as plain text and must come back word for word after
// "Unavailable: ", so one constant serves both as input and as expectation.
const QString REFUSAL = "Save is already running on this board";

// A Source read through and idle, or a Sink joined to nothing, its settings read.
Board board_of(bool listener)
{
    Board board;
    test::read_through(*board.status);
    // A set `listening` makes the board a Sink; left unset, as for the Source, the panel shows the
    // broadcast's controls instead.
    if (listener) {
        board.listening = QString::fromUtf8(UNJOINED);
        board.status->sink_state = test::value("IDLE");
        board.status->sink_state_number = IDLE_NUMBER;
        test::listener_read(*board.status);
    }
    return board;
}

// Finds the line under the role box by its word wrap, the one trait looked for. The first wrapping
// label wins, so another one placed ahead of it would be returned instead. The result is null when
// none wraps, and callers dereference it unchecked.
QLabel* reason_line(const BoardPanel& panel)
{
    for (QLabel* label : panel.role_box()->findChildren<QLabel*>())
        if (label->wordWrap())
            return label;
    return nullptr;
}

// Doubles as a check: value() throws when the panel gave no configuration, and std::get throws
// when it gave one for the other role.
SourceConfig source_of(const std::optional<panel::RoleConfig>& config)
{
    return std::get<SourceConfig>(config.value());
}

SinkConfig sink_of(const std::optional<panel::RoleConfig>& config)
{
    return std::get<SinkConfig>(config.value());
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for its
// namesake. Every test builds its own panel and board, so none depends on another having run
// first.
class TestPanelStart : public QObject
{
    Q_OBJECT
private slots:
    // Without a refresh the panel knows no board, so even faulty fields must leave Start as it was
    // built, and role_config has nothing to return.
    void a_panel_without_a_row_leaves_start_alone()
    {
        BoardPanel panel("SER1");
        panel.broadcast_name_field()->setText("a\"b");
        panel.sink_passphrase_field()->setText("x");
        QVERIFY(panel.start_button()->isEnabled());
        QCOMPARE(panel.start_button()->toolTip(), QString());
        QCOMPARE(panel.start_reason_text(), QString());
        QVERIFY(!panel.role_config());
    }

    // Which message wins, for each role: a refusal, a running role, a fault of the fields, none.
    void which_message_wins_data()
    {
        QTest::addColumn<bool>("listener");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("fault");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("line");
        // For each role the rows drop one condition at a time, so every row shows which message
        // wins among those left. Only the row where the fault wins expects the line: a refusal or
        // a running role is told in the tooltip alone.
        for (const bool listener : {false, true}) {
            const QString fault = listener ? "the name contains a double quote, so the board cannot be sent it"
                                           : "the name cannot contain a double quote";
            const char* role = listener ? "Sink" : "Source";
            const QString ready = listener ? "Start the sink on the typed name"
                                           : "Send these settings to the board and start the broadcast";
            const QString running = listener ? "Unavailable: the sink is already started"
                                             : "Unavailable: the board reports the broadcast is already on air";
            QTest::addRow("%s, refused, running, faulty", role) << listener << true << true << true
                                                                << "Unavailable: " + REFUSAL << false;
            QTest::addRow("%s, running, faulty", role) << listener << false << true << true << running << false;
            QTest::addRow("%s, faulty", role) << listener << false << false << true << "Unavailable: " + fault << true;
            QTest::addRow("%s, ready", role) << listener << false << false << false << ready << false;
        }
    }
    void which_message_wins()
    {
        QFETCH(bool, listener);
        QFETCH(bool, refused);
        QFETCH(bool, started);
        QFETCH(bool, fault);
        QFETCH(QString, tip);
        QFETCH(bool, line);

        BoardPanel panel("SER1");
        Board board = board_of(listener);
        if (refused)
            board.runner.refused = REFUSAL;
        // The two roles report running through different fields: a Sink through its join and sink
        // state, a Source through its broadcast state.
        if (started && listener) {
            board.listening = QStringLiteral("Joined by name");
            board.joined = true;
            board.status->sink_state = test::value("STREAMING");
            board.status->sink_state_number = STREAMING_NUMBER;
        } else if (started) {
            board.status->broadcast = test::value("STREAMING");
            board.status->broadcast_number = STREAMING_NUMBER;
        }
        // The refresh comes before the edit because it loads the board's own name into the field.
        // The edit must then re-check Start by itself, as no second refresh follows.
        board.refresh(panel);
        const QString name = fault ? "Ha\"ll" : "Hall";
        if (listener)
            panel.found_selector()->setEditText(name);
        else
            panel.broadcast_name_field()->setText(name);

        QPushButton* start = listener ? panel.sink_start_button() : panel.start_button();
        QCOMPARE(start->toolTip(), tip);
        QCOMPARE(start->isEnabled(), !refused && !started && !fault);
        QCOMPARE(panel.start_reason_text().isEmpty(), !line);
        if (line) {
            // Tooltip and line share the reason and differ in the prefix: "Unavailable: the name
            // cannot contain a double quote" becomes "Start is unavailable: the name cannot
            // contain a double quote".
            QCOMPARE(panel.start_reason_text(), "Start is unavailable: " + tip.mid(QString("Unavailable: ").size()));
            QCOMPARE(reason_line(panel)->styleSheet(), QString("color: #8a6d1a;"));
        }
    }

    // The line follows the typing at once, without a refresh.
    void the_line_follows_every_edit()
    {
        BoardPanel panel("SER1");
        Board board = board_of(false);
        board.refresh(panel);
        QLineEdit* name = panel.broadcast_name_field();
        QCOMPARE(name->text(), QString("Hall"));  // loaded from the board
        QVERIFY(panel.start_button()->isEnabled());
        name->setText("");
        // The wording is kept rather than spelled out, so that the next edit can prove the line
        // changes from one fault to another and does not merely stay filled.
        const QString empty = panel.start_reason_text();
        QVERIFY(empty.startsWith("Start is unavailable: "));
        QVERIFY(!panel.start_button()->isEnabled());
        name->setText("Ha\"ll");
        QVERIFY(panel.start_reason_text() != empty);
        name->setText("Hall B");
        QCOMPARE(panel.start_reason_text(), QString());
        QVERIFY(panel.start_button()->isEnabled());
        // isHidden() tells whether the label itself was hidden. The panel is never shown here, so
        // isVisible() would be false whatever the code did.
        QVERIFY(reason_line(panel)->isHidden());

        // A form's edit re-checks too.
        auto* form = new forms::ConfigDialog("SER1");
        panel.attach_settings(form);
        board.refresh(panel);
        // Confirms that attaching the form brought no fault of its own, so the identifier typed
        // next is what disables Start.
        QVERIFY(panel.start_button()->isEnabled());
        form->identifier_field()->setText("XYZ");
        QVERIFY(!panel.start_button()->isEnabled());
        QVERIFY(panel.start_reason_text().contains("identifier"));
    }

    void a_state_that_cannot_be_told_counts_as_stopped()
    {
        BoardPanel panel("SER1");
        Board board = board_of(false);
        // The state is neither idle nor streaming. A running broadcast would keep the fault out of
        // the line, so its appearing there shows the board is treated as stopped.
        board.status->broadcast = test::unrecognised("??");
        board.refresh(panel);
        panel.broadcast_name_field()->setText("Ha\"ll");
        QVERIFY(panel.start_reason_text().startsWith("Start is unavailable: "));
    }

    void only_the_roles_start_is_touched()
    {
        BoardPanel panel("SER1");
        Board board = board_of(false);
        board.runner.refused = REFUSAL;
        board.refresh(panel);
        QVERIFY(!panel.start_button()->isEnabled());
        QVERIFY(panel.sink_start_button()->isEnabled());  // as built
        // The new board is a Sink without the refusal. The Source's Start must still carry the old
        // refusal afterwards, which shows that refreshing one role leaves the other role's button
        // untouched.
        board = board_of(true);
        board.refresh(panel);
        QCOMPARE(panel.start_button()->toolTip(), "Unavailable: " + REFUSAL);
        QVERIFY(!panel.start_button()->isEnabled());
        QVERIFY(panel.sink_start_button()->toolTip() != panel.start_button()->toolTip());
    }

    void source_configuration()
    {
        BoardPanel panel("SER1");
        Board board = board_of(false);
        board.status->subgroup_count.reset();  // no shape read: none chosen
        board.refresh(panel);
        panel.broadcast_name_field()->setText("  Hall B ");
        // The whole configuration is compared, so besides the name, trimmed from "  Hall B ",
        // every other setting must equal its default.
        QVERIFY(source_of(panel.role_config()) == SourceConfig("Hall B"));  // no split chosen is no split, not stereo

        auto* form = new forms::ConfigDialog("SER1");
        panel.attach_settings(form);
        board.refresh(panel);
        form->encrypted_box()->setChecked(true);
        form->code_field()->setText("river stone ");
        panel.mode_selector()->setCurrentIndex(0);
        const SourceConfig full = source_of(panel.role_config());
        QCOMPARE(full.code, QString("river stone "));  // a passphrase travels exactly as typed
        // Index 0 yields a split that is set to false, which is distinct from the unset split of a
        // selector with nothing chosen.
        QCOMPARE(full.split, std::optional<bool>(false));
        QVERIFY(full.encrypted);
    }

    void sink_configuration()
    {
        BoardPanel panel("SER1");
        Board board = board_of(true);
        // Order matters: the unencrypted Lobby lands in row 0, which becomes current, and the
        // encrypted Hall in row 1.
        board.runner.heard = {heard("Lobby", "777777"), heard("Hall", "0A1B2C", true)};
        board.refresh(panel);
        QComboBox* found = panel.found_selector();

        // Exact ticked with a picked entry: no typed name, so no exact flag.
        panel.exact_name_box()->setChecked(true);
        // This text stays in the field through the picks and names below; whether it is sent
        // depends on the target alone.
        panel.sink_passphrase_field()->setText("code 123");
        const SinkConfig picked = sink_of(panel.role_config());
        QCOMPARE(picked.broadcast, std::optional<Broadcast>(heard("Lobby", "777777")));
        QVERIFY(!picked.exact && !picked.name);
        QVERIFY(!picked.code);  // an unencrypted pick offers no passphrase
        QCOMPARE(picked.location, std::optional<int>());  // no form attached

        found->setCurrentIndex(1);
        // Row 1 is encrypted, so the same passphrase that was withheld for Lobby is now included.
        QCOMPARE(sink_of(panel.role_config()).code, std::optional<QString>("code 123"));

        // A typed name wins over the entries, even one of the same name.
        found->setCurrentIndex(-1);
        // Trimmed, this equals the name of row 1, yet no entry is current, so the configuration
        // carries a name and no broadcast. The Exact tick set earlier takes effect only now.
        found->setEditText(" Hall ");
        const SinkConfig typed = sink_of(panel.role_config());
        QVERIFY(!typed.broadcast);
        QCOMPARE(typed.name, std::optional<QString>("Hall"));
        QVERIFY(typed.exact);
        // Nothing tells whether a typed name is encrypted, so a passphrase that was entered goes
        // along.
        QCOMPARE(typed.code, std::optional<QString>("code 123"));

        // Blanks are no name.
        found->setEditText("   ");
        // Three blanks trim to nothing, and the name is left unset rather than set to an empty
        // string.
        QVERIFY(!sink_of(panel.role_config()).name);
        QSignalSpy explored(&panel, &BoardPanel::explore_requested);
        // click() does nothing on a disabled button, so it is enabled by force. The missing signal
        // then proves that the handler itself declines when no entry is picked.
        panel.explore_button()->setEnabled(true);
        panel.explore_button()->click();
        QCOMPARE(explored.size(), 0);
    }
};

// Supplies main() with the application object the widgets need. The moc include below it is
// required because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestPanelStart)
#include "tst_panel_start.moc"
