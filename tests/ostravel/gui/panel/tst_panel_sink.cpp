// The Sink side of the board panel: the found list refilled only when the scan result changed
// and never under the user's hands, the picked entry or typed name kept across rescans, the
// field following a running Sink and put back after Stop, the typed target and its Exact-name
// box and passphrase row, Explore and the stream choice with their reasons.

#include "ostravel/control/stream_choices.h"
#include "ostravel/controller/roles.h"
#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/gui/panel/found_item.h"
#include "ostravel/status/vocabulary.h"
#include "support/panel_board.h"
#include "support/status_fixtures.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

using namespace ostravel;
using Board = ostravel::test::PanelBoard;
using ostravel::test::heard;

namespace {

const QString NOTHING_YET = QString::fromUtf8("No broadcasts found yet \u2014 press Scan");

const Broadcast HALL_A = heard("Hall", "0A1B2C");
const Broadcast HALL_B = heard("Hall", "123456");
const Broadcast LOBBY = heard("Lobby", "777777");

// A Sink on firmware 1.3.0 joined to nothing, its settings read, whose last scan heard `found`.
Board sink(const std::vector<Broadcast>& found = {HALL_A, HALL_B, LOBBY})
{
    Board board;
    board.listening = QString::fromUtf8(UNJOINED);
    board.status->sink_state = test::value("IDLE");
    board.status->sink_state_number = IDLE_NUMBER;
    test::listener_read(*board.status);
    board.runner.heard = found;
    board.runner.has_scanned = true;
    return board;
}

// The board runs its sink: on a typed name, or on a picked broadcast it is synchronised to.
void run(Board& board, const std::optional<std::pair<QString, bool>>& target, const std::optional<QString>& source)
{
    board.listening = target ? QStringLiteral("Joined by name") : QStringLiteral("Joined \"Lobby\"");
    board.joined = true;
    board.joined_target = target;
    board.joined_source_id = source;
    board.status->sink_state = test::value("STREAMING");
    board.status->sink_state_number = STREAMING_NUMBER;
    board.status->sink_source_id = source;
}

void stop(Board& board)
{
    board.listening = QString::fromUtf8(UNJOINED);
    board.joined = false;
    board.joined_target.reset();
    board.joined_source_id.reset();
    board.status->sink_state = test::value("IDLE");
    board.status->sink_state_number = IDLE_NUMBER;
    board.status->sink_source_id.reset();
}

QList<QStandardItem*> rows_of(QComboBox* box)
{
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    QList<QStandardItem*> rows;
    for (int row = 0; row < model->rowCount(); ++row)
        rows << model->item(row);
    return rows;
}

void show_active(BoardPanel& panel)
{
    panel.show();
    QVERIFY(QTest::qWaitForWindowActive(&panel));
}

}  // namespace

class TestPanelSink : public QObject
{
    Q_OBJECT
private slots:
    void a_found_row_answers_for_its_texts()
    {
        const Broadcast hall = heard("Hall", "0A1B2C", true);
        panel::FoundItem item(hall, QString::fromUtf8("Hall (encrypted) \u00b7 0A1B2C"));
        QCOMPARE(item.data(Qt::DisplayRole).toString(), QString::fromUtf8("Hall (encrypted) \u00b7 0A1B2C"));
        QCOMPARE(item.data(Qt::EditRole).toString(), QString("Hall"));
        const QVariant data = item.data(Qt::UserRole);
        QCOMPARE(data.metaType(), QMetaType::fromType<Broadcast>());
        QVERIFY(*static_cast<const Broadcast*>(data.constData()) == hall);
        QVERIFY(!item.data().isValid());
        item.setToolTip("tip");
        QCOMPARE(item.data(Qt::ToolTipRole).toString(), QString("tip"));
    }

    void repeated_names_get_their_identifiers()
    {
        BoardPanel panel("SER1");
        Board board = sink();
        board.refresh(panel);
        QCOMPARE(panel.found_options(), (QStringList{QString::fromUtf8("Hall \u00b7 0A1B2C"),
                                                     QString::fromUtf8("Hall \u00b7 123456"), "Lobby"}));
        // The first row is current, and the edit field shows its plain name.
        QCOMPARE(panel.found_selector()->currentIndex(), 0);
        QCOMPARE(panel.found_selector()->currentText(), QString("Hall"));
        QCOMPARE(panel.found_selector()->toolTip(),
                 QString::fromUtf8("Hall \u00b7 0A1B2C. Pick a broadcast the last scan found, or type a name to start "
                                   "on. A typed name is the start of the broadcast's name unless Exact name is ticked, "
                                   "and is case-sensitive."));
    }

    void a_rescan_of_the_same_broadcasts_rebuilds_nothing()
    {
        BoardPanel panel("SER1");
        Board board = sink();
        board.refresh(panel);
        panel.found_selector()->setCurrentIndex(2);
        const auto rows = rows_of(panel.found_selector());
        board.runner.heard = {heard("Hall", "0A1B2C"), heard("Hall", "123456"), heard("Lobby", "777777")};
        board.refresh(panel);
        QCOMPARE(rows_of(panel.found_selector()), rows);
        QCOMPARE(panel.found_selector()->currentIndex(), 2);

        // A broadcast found again keeps the selection at its new place; a mark of our own rebuilds.
        board.runner.heard = {LOBBY, HALL_A};
        board.refresh(panel);
        QCOMPARE(panel.found_selector()->currentText(), QString("Lobby"));
        QCOMPARE(panel.found_selector()->currentIndex(), 0);
        board.own_encrypted = {"0a1b2c"};
        board.refresh(panel);
        QCOMPARE(panel.found_options(), (QStringList{"Lobby", "Hall (encrypted)"}));

        // An empty result leaves the field empty.
        board.runner.heard = {};
        board.refresh(panel);
        QCOMPARE(panel.found_selector()->currentIndex(), -1);
        QCOMPARE(panel.found_selector()->currentText(), QString());
    }

    void no_rebuild_under_the_users_hands()
    {
        BoardPanel panel("SER1");
        show_active(panel);
        Board board = sink({HALL_A});
        board.refresh(panel);
        QComboBox* found = panel.found_selector();

        // The popup is open: the new result waits until it closes.
        found->showPopup();
        QTRY_VERIFY(found->view()->isVisible());
        board.runner.heard = {HALL_A, LOBBY};
        board.refresh(panel);
        QCOMPARE(found->count(), 1);
        QVERIFY(found->view()->isVisible());
        found->hidePopup();
        QTRY_VERIFY(!found->view()->isVisible());
        board.refresh(panel);
        QCOMPARE(found->count(), 2);

        // The user types a name of their own: the result waits until the typing stops.
        found->lineEdit()->setFocus();
        QTRY_VERIFY(found->lineEdit()->hasFocus());
        found->lineEdit()->selectAll();
        QTest::keyClicks(found->lineEdit(), "Foy");
        QCOMPARE(found->currentIndex(), -1);
        board.runner.heard = {LOBBY};
        board.refresh(panel);
        QCOMPARE(found->count(), 2);
        panel.scan_button()->setFocus();
        QTRY_VERIFY(!found->lineEdit()->hasFocus());
        board.refresh(panel);
        QCOMPARE(panel.found_options(), QStringList{"Lobby"});
        QCOMPARE(found->currentIndex(), -1);
        QCOMPARE(found->currentText(), QString("Foy"));
    }

    // "Hall " typed with Exact ticked: kept exactly across a rescan, sent trimmed, shown while
    // the sink runs, and back after the user's Stop.
    void a_typed_name_survives_a_rescan_start_and_stop()
    {
        BoardPanel panel("SER1");
        Board board = sink({LOBBY});
        board.refresh(panel);
        QComboBox* found = panel.found_selector();
        found->lineEdit()->selectAll();
        QTest::keyClicks(found->lineEdit(), "Hall ");
        panel.exact_name_box()->click();
        QVERIFY(panel.exact_name_box()->isChecked());

        board.runner.heard = {LOBBY, HALL_A};
        board.refresh(panel);
        QCOMPARE(found->currentIndex(), -1);
        QCOMPARE(found->currentText(), QString("Hall "));
        QVERIFY(panel.exact_name_box()->isChecked());
        QVERIFY(panel.sink_start_button()->isEnabled());
        QCOMPARE(panel.sink_start_button()->toolTip(), QString("Start the sink on the typed name"));

        QSignalSpy started(&panel, &BoardPanel::start_requested);
        panel.sink_start_button()->click();
        QCOMPARE(started.size(), 1);
        const QVariant sent = started.at(0).at(1);
        QCOMPARE(sent.metaType(), QMetaType::fromType<panel::RoleConfig>());
        const auto config = std::get<SinkConfig>(*static_cast<const panel::RoleConfig*>(sent.constData()));
        QCOMPARE(config.name, std::optional<QString>("Hall"));
        QVERIFY(config.exact);
        QVERIFY(!config.broadcast);

        // While it runs the field shows the name it runs on, with no entry current.
        found->setCurrentIndex(0);
        run(board, std::pair<QString, bool>("Hall", true), std::nullopt);
        board.refresh(panel);
        QCOMPARE(found->currentIndex(), -1);
        QCOMPARE(found->currentText(), QString("Hall"));
        QVERIFY(!found->isEnabled());
        QCOMPARE(panel.state_detail_text(), QString::fromUtf8("\u201cHall\u201d (exact name)"));

        panel.sink_stop_button()->click();
        // The board clears the field meanwhile; once it reports the sink stopped, the name is back.
        found->setCurrentIndex(1);
        panel.exact_name_box()->setChecked(false);
        stop(board);
        board.refresh(panel);
        QCOMPARE(found->currentIndex(), -1);
        QCOMPARE(found->currentText(), QString("Hall"));
        QVERIFY(panel.exact_name_box()->isChecked());
        // Once put back it is forgotten: a later refresh leaves the user's field alone.
        found->setCurrentIndex(0);
        board.refresh(panel);
        QCOMPARE(found->currentIndex(), 0);
    }

    void a_picked_entry_is_followed_and_back_after_stop()
    {
        BoardPanel panel("SER1");
        Board board = sink();
        board.refresh(panel);
        QComboBox* found = panel.found_selector();
        found->setCurrentIndex(2);
        panel.sink_start_button()->click();

        // While it runs the row of the source it is synchronised to is current.
        found->setCurrentIndex(0);
        run(board, std::nullopt, QStringLiteral("777777"));
        board.refresh(panel);
        QCOMPARE(found->currentIndex(), 2);
        QCOMPARE(panel.state_detail_text(), QString::fromUtf8("\u201cLobby\u201d"));

        // A source no row holds empties the field.
        board.status->sink_source_id = QStringLiteral("ABCDEF");
        board.refresh(panel);
        QCOMPARE(found->currentIndex(), -1);
        QCOMPARE(found->currentText(), QString());
        QCOMPARE(panel.state_detail_text(), QString("ABCDEF"));

        board.status->sink_source_id = QStringLiteral("777777");
        board.refresh(panel);
        panel.sink_stop_button()->click();
        found->setCurrentIndex(0);
        // A stopped sink whose state cannot be told yet: the entry is back, and stays remembered.
        board.status->sink_state = test::unrecognised("??");
        board.refresh(panel);
        QCOMPARE(found->currentIndex(), 2);
    }

    // Stop with no join known remembers the field as it stands; a second Stop keeps the first.
    // The field's changes made by code are not the user's: they forget nothing.
    void the_first_stop_wins()
    {
        BoardPanel panel("SER1");
        Board board = sink({LOBBY});
        board.refresh(panel);
        QComboBox* found = panel.found_selector();
        found->lineEdit()->selectAll();
        QTest::keyClicks(found->lineEdit(), "Hall");
        panel.sink_stop_button()->setEnabled(true);  // the board's state is unknown here
        board.status->sink_state = test::unrecognised("??");
        board.refresh(panel);
        QVERIFY(panel.sink_stop_button()->isEnabled());
        panel.sink_stop_button()->click();
        found->setEditText("Other");
        found->setCurrentIndex(0);
        panel.sink_stop_button()->click();

        run(board, std::nullopt, QStringLiteral("777777"));
        board.refresh(panel);
        QCOMPARE(found->currentIndex(), 0);
        board.status->sink_state = test::unrecognised("??");
        board.joined = false;
        board.refresh(panel);
        QCOMPARE(found->currentIndex(), -1);
        QCOMPARE(found->currentText(), QString("Hall"));
    }

    void typing_over_a_picked_entry_makes_it_a_typed_name()
    {
        BoardPanel panel("SER1");
        show_active(panel);
        Board board = sink({heard("Hall", "0A1B2C", true)});
        board.refresh(panel);
        QComboBox* found = panel.found_selector();
        QCOMPARE(found->currentText(), QString("Hall"));  // the plain name, not "Hall (encrypted)"
        QVERIFY(!panel.exact_name_box()->isEnabled());
        QCOMPARE(panel.exact_name_box()->toolTip(),
                 QString::fromUtf8("Unavailable: a broadcast picked from the list is started by its identifier, which "
                                   "always matches exactly \u2014 type a name to start by name"));
        QCOMPARE(panel.sink_passphrase_field()->placeholderText(), QString::fromUtf8("Passphrase (4\u201316 characters)"));
        QCOMPARE(panel.sink_passphrase_field()->toolTip(),
                 QString::fromUtf8("This broadcast is encrypted. Its passphrase: 4\u201316 characters."));

        found->lineEdit()->setFocus();
        found->lineEdit()->setCursorPosition(2);
        QTest::keyClick(found->lineEdit(), Qt::Key_X);
        QCOMPARE(found->currentIndex(), -1);
        QCOMPARE(found->currentText(), QString("Haxll"));
        QCOMPARE(found->lineEdit()->cursorPosition(), 3);
        QVERIFY(panel.exact_name_box()->isEnabled());
        QCOMPARE(panel.exact_name_box()->toolTip(),
                 QString("Unticked, the sink joins the first broadcast whose name starts with the typed name. Ticked, "
                         "only a broadcast whose whole name is the typed name."));
        QCOMPARE(panel.sink_passphrase_field()->placeholderText(),
                 QString::fromUtf8("If encrypted (4\u201316 characters)"));
        QVERIFY(panel.sink_passphrase_visible());
    }

    // A typed name equal to an entry's text is never turned into a pick: not by Return, not by
    // leaving the field, not by completion.
    void a_typed_name_equal_to_an_entry_stays_typed()
    {
        BoardPanel panel("SER1");
        show_active(panel);
        Board board = sink({LOBBY, HALL_A});
        board.refresh(panel);
        QComboBox* found = panel.found_selector();
        QVERIFY(!found->completer());
        QCOMPARE(found->insertPolicy(), QComboBox::NoInsert);
        QCOMPARE(found->lineEdit()->placeholderText(), QString("Scan, or type a name"));
        QSignalSpy activated(found, &QComboBox::activated);

        found->lineEdit()->setFocus();
        found->lineEdit()->selectAll();
        QTest::keyClicks(found->lineEdit(), "Hal");
        QTest::keyClicks(found->lineEdit(), "l");
        QCOMPARE(found->currentIndex(), -1);
        QTest::keyClick(found->lineEdit(), Qt::Key_Return);
        panel.scan_button()->setFocus();
        QTRY_VERIFY(!found->lineEdit()->hasFocus());
        QCOMPARE(found->count(), 2);
        QCOMPARE(found->currentIndex(), -1);
        QCOMPARE(found->currentText(), QString("Hall"));
        QCOMPARE(activated.size(), 0);
        board.refresh(panel);
        QCOMPARE(panel.explore_button()->toolTip(),
                 QString::fromUtf8("Explore reads a broadcast a scan found \u2014 pick one from the list"));
        QVERIFY(!panel.explore_button()->isEnabled());
    }

    void target_widgets_follow_the_board()
    {
        BoardPanel panel("SER1");
        Board board = sink({LOBBY, heard("Hall", "0A1B2C", true)});
        board.refresh(panel);
        // An unencrypted pick hides the passphrase row; an encrypted one shows it.
        QVERIFY(!panel.sink_passphrase_visible());
        panel.found_selector()->setCurrentIndex(1);
        QVERIFY(panel.sink_passphrase_visible());
        // Firmware that cannot be read withholds encryption: no passphrase row, even so.
        board.record->firmware = QStringLiteral("beta");
        board.refresh(panel);
        QVERIFY(!panel.sink_passphrase_visible());
        // A Source has neither the Exact-name box nor the passphrase row.
        board.record->firmware = QStringLiteral("1.3.0");
        board.listening.reset();
        board.refresh(panel);
        QVERIFY(panel.exact_name_box()->isHidden());
        QVERIFY(!panel.sink_passphrase_visible());
    }

    void explore_says_why_not()
    {
        BoardPanel panel("SER1");
        Board board = sink({});
        board.refresh(panel);
        QCOMPARE(panel.explore_button()->toolTip(),
                 QString::fromUtf8("The last scan found no broadcasts \u2014 press Scan to listen again"));
        board.runner.heard = {LOBBY};
        board.refresh(panel);
        QVERIFY(panel.explore_button()->isEnabled());
        QCOMPARE(panel.explore_button()->toolTip(),
                 QString("Read the selected broadcast's subgroups and streams from the air"));
        board.status->refreshing = true;
        board.refresh(panel);
        QCOMPARE(panel.explore_button()->toolTip(),
                 QString::fromUtf8("Unavailable: the board is being read \u2014 the controls unlock when the read completes"));
    }

    void the_stream_choice()
    {
        BoardPanel panel("SER1");
        auto* form = new forms::ListenerForm("SER1");
        panel.attach_listener_settings(form);
        Board board = sink({LOBBY, HALL_A});
        board.refresh(panel);
        QComboBox* stream = panel.stream_selector();
        QVERIFY(!stream->isEnabled());
        QCOMPARE(stream->toolTip(), QString("Press Explore to list the selected broadcast's streams"));

        const ExploredSubgroup english("06,0000,0000", QString("eng"), {qint64(1), qint64(2)});
        const ExploredSubgroup german("06,0000,0000", QString("deu"), {std::nullopt, std::nullopt});
        board.runner.answer = std::make_shared<const ExploreAnswer>(LOBBY, ExploredStructure(40000, {english, german}),
                                                                    std::vector<QString>{"+PBSNKEXPLORE: PD,40000"});
        board.refresh(panel);
        const auto choices = stream_choices(*board.runner.answer->structure);
        QCOMPARE(stream->count(), int(choices.size()));
        QCOMPARE(stream->currentIndex(), -1);
        QVERIFY(stream->isEnabled());
        QCOMPARE(stream->toolTip(), QString("Choose the stream to play. Its side and language fill the form below."));
        QVERIFY(stream->view()->minimumWidth() >= stream->view()->sizeHintForColumn(0) + 24);
        int unselectable = 0;
        for (int row = 0; row < stream->count(); ++row) {
            QCOMPARE(stream->itemText(row), choices[size_t(row)].label);
            QStandardItem* item = qobject_cast<QStandardItemModel*>(stream->model())->item(row);
            QCOMPARE(item->isEnabled(), choices[size_t(row)].selectable);
            if (!choices[size_t(row)].selectable) {
                ++unselectable;
                QVERIFY(item->toolTip().startsWith("Not selectable: its side and language do not single it out"));
            }
        }
        QCOMPARE(unselectable, 2);

        // The user picks a stream: the form takes its side and language; a new explore with the
        // same labels keeps the row; a hand-made change of the side drops it.
        stream->setCurrentIndex(1);
        emit stream->activated(1);
        QVERIFY(form->shows(choices[1].side, choices[1].language));
        board.runner.answer = std::make_shared<const ExploreAnswer>(*board.runner.answer);
        board.refresh(panel);
        QCOMPARE(stream->currentIndex(), 1);
        form->choose(0, choices[1].language);
        board.refresh(panel);
        QCOMPARE(stream->currentIndex(), -1);

        // An answer not about the current entry lists nothing.
        panel.found_selector()->setCurrentIndex(1);
        board.refresh(panel);
        QCOMPARE(stream->count(), 0);
        QCOMPARE(stream->toolTip(), QString("Press Explore to list the selected broadcast's streams"));

        board.runner.answer = std::make_shared<const ExploreAnswer>(HALL_A, std::nullopt, std::vector<QString>{"+X"});
        board.refresh(panel);
        QCOMPARE(stream->toolTip(),
                 QString("The answer was not recognised. The Stream Explorer shows it as received."));
        board.runner.answer = std::make_shared<const ExploreAnswer>(HALL_A, std::nullopt, std::vector<QString>{});
        board.refresh(panel);
        QCOMPARE(stream->toolTip(),
                 QString("The board answered without any structure lines, so there is no stream to choose."));

        board.record->firmware = QStringLiteral("1.2.0");
        board.refresh(panel);
        QVERIFY(!stream->isEnabled());
        QCOMPARE(stream->toolTip(),
                 QString("Unavailable: a sink's side and language need firmware 1.3, and this board reports 1.2.0: it "
                         "plays the broadcast's first stream"));
    }

    void nothing_found_sentences_data()
    {
        QTest::addColumn<bool>("scanned");
        QTest::addColumn<bool>("typed");
        QTest::addColumn<QString>("text");
        QTest::newRow("no scan yet") << false << false << NOTHING_YET;
        QTest::newRow("no scan yet, typing offered") << false << true << NOTHING_YET + ", or type a name";
        QTest::newRow("an empty scan") << true << false
                                       << QString::fromUtf8("The last scan found no broadcasts \u2014 press Scan to listen again");
        QTest::newRow("an empty scan, typing offered")
            << true << true
            << QString::fromUtf8("The last scan found no broadcasts \u2014 press Scan to listen again, or type a name");
    }
    void nothing_found_sentences()
    {
        QFETCH(bool, scanned);
        QFETCH(bool, typed);
        QFETCH(QString, text);
        test::StandInRunner runner;
        runner.has_scanned = scanned;
        QCOMPARE(BoardPanel::_nothing_found(runner, typed), text);

        // Start says it too, in its tooltip and in the line under the role box.
        BoardPanel panel("SER1");
        Board board = sink({});
        board.runner.has_scanned = scanned;
        board.record->firmware = QString(typed ? "1.3.0" : "1.2.0");
        board.refresh(panel);
        QVERIFY(!panel.sink_start_button()->isEnabled());
        QCOMPARE(panel.sink_start_button()->toolTip(), "Unavailable: " + text);
        QCOMPARE(panel.start_reason_text(), "Start is unavailable: " + text);
    }
};

QTEST_MAIN(TestPanelSink)
#include "tst_panel_sink.moc"
