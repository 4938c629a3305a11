// The board panel's status line (a Source's and a Sink's sentence, with its hints and source
// notes, the raw answer lines behind it) and the state row that carries it: the role's caption,
// the detail beside the chip, and the chip's tooltip.

#include "ostravel/controller/roles.h"
#include "ostravel/gui/panel/board_panel.h"
#include "ostravel/status/vocabulary.h"
#include "support/panel_board.h"
#include "support/status_fixtures.h"

#include <QTextDocument>
#include <QtTest>

using namespace ostravel;
using Board = ostravel::test::PanelBoard;
using Text = std::optional<QString>;
using Target = std::optional<std::pair<QString, bool>>;

// QVariant has to know these types before a test table can hold them. The macro takes a single
// argument, so the comma in Target's pair would split it; the aliases avoid that. It must also
// stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Text)
Q_DECLARE_METATYPE(Target)
Q_DECLARE_METATYPE(ostravel::test::StatusSetup)

namespace {

// Three spaces, a middle dot, three spaces. The sentences are compared whole, so a change to the
// panel's spacing has to be repeated here.
const QString SEP = QString::fromUtf8("   \u00b7   ");
const QString JOINED_HALL = QStringLiteral("Joined \"Hall\"");
const QString UNJOINED_LINE = QString::fromUtf8(UNJOINED);
// This hint and the two below follow the state word directly, which is why each begins with a
// space and a dash.
const QString NO_MATCH = QString::fromUtf8(
    " \u2014 change the sink's Side or Language (Advanced settings), unless the broadcast uses a codec setting this "
    "sink cannot play");
const QString STOPPED = QString::fromUtf8(
    " \u2014 the source is not sending audio, or the broadcast is encrypted and the passphrase is wrong");
const QString CODE = QString::fromUtf8(
    " \u2014 if nothing is heard, check the passphrase: the board reports a wrong one the same way");

// A Sink's output and devices, read.
void outputs(BoardStatus& s)
{
    // The same two fields serve both roles: a Sink's sentence labels source as "Output", a
    // Source's labels it "Input". Both label inputs "Available".
    s.source = test::value("I2S_MAIN");
    s.inputs = test::value("I2S_MAIN, USB");
}

// The end of each sentence built on outputs(). The two hold the same device names and must change
// together.
QString sink_tail()
{
    return SEP + "Output: I2S_MAIN" + SEP + "Available: I2S_MAIN, USB";
}

}  // namespace

// QtTest runs each private slot, and one named with _data fills the table for the slot it is named
// after. Each test builds its own panel and board, so no test depends on what another left behind.
class TestPanelLines : public QObject
{
    Q_OBJECT
private slots:
    void sink_sentence_data()
    {
        QTest::addColumn<qint64>("state");  // -1: the firmware cannot report it
        // Kept apart from the number because the two can disagree: one row has a known number and
        // an empty word.
        QTest::addColumn<QString>("word");
        // The source id the board reports, against the joined column's id, which this application
        // remembers from its join.
        QTest::addColumn<Text>("reported");
        QTest::addColumn<QString>("listening");
        QTest::addColumn<Text>("joined");
        QTest::addColumn<bool>("with_code");
        // True when the join dates from before a reconnect, so the sentence marks it unconfirmed
        // until the board reports the same source.
        QTest::addColumn<bool>("carried");
        QTest::addColumn<QString>("middle");  // between "Sink: " and the output part

        const Text none;
        const QString unconfirmed = QString::fromUtf8(" (not confirmed since the board reconnected)");
        QTest::newRow("no match") << qint64(NOMATCH_NUMBER) << "NOMATCH" << none << JOINED_HALL << none << false << false
                                  << JOINED_HALL + SEP + "Board: NOMATCH" + NO_MATCH;
        QTest::newRow("stopped") << qint64(STOPPED_NUMBER) << "STOPPED" << Text("0A1B2C") << JOINED_HALL
                                 << Text("0A1B2C") << false << false << JOINED_HALL + SEP + "Board: STOPPED" + STOPPED;
        // STREAMING gets the passphrase hint only because with_code is true; the next row differs
        // in that flag alone and expects no hint.
        QTest::newRow("streaming, joined with a passphrase")
            << qint64(STREAMING_NUMBER) << "STREAMING" << Text("0A1B2C") << JOINED_HALL << Text("0A1B2C") << true
            << false << JOINED_HALL + SEP + "Board: STREAMING" + CODE;
        QTest::newRow("streaming, joined without one") << qint64(STREAMING_NUMBER) << "STREAMING" << Text("0A1B2C")
                                                       << JOINED_HALL << Text("0A1B2C") << false << false
                                                       << JOINED_HALL + SEP + "Board: STREAMING";
        // The number is known but the word is empty, so the sentence shows a reading in progress
        // instead of a blank after "Board:".
        QTest::newRow("idle, the word read empty") << qint64(IDLE_NUMBER) << "" << none << UNJOINED_LINE << none << false
                                                   << false
                                                   << UNJOINED_LINE + SEP + QString::fromUtf8("Board: Reading\u2026");
        // 00beef and 0A1B2C are different ids, so the carried join stays unconfirmed and the
        // sentence names both. The reported id is printed in the case the board used.
        QTest::newRow("another source than the joined one")
            << qint64(STREAMING_NUMBER) << "STREAMING" << Text("00beef") << JOINED_HALL << Text("0A1B2C") << false
            << true
            << JOINED_HALL + unconfirmed + SEP + "Board: STREAMING" +
                   QString::fromUtf8(" \u2014 from source 00beef, not the 0A1B2C this application joined");
        // a1b2c padded to six digits and put in upper case is 0A1B2C, so the ids match. Both the
        // unconfirmed note and the "from source" note are then gone.
        QTest::newRow("the joined source in other case, without its zeros, confirms a carried join")
            << qint64(STREAMING_NUMBER) << "STREAMING" << Text("a1b2c") << JOINED_HALL << Text("0A1B2C") << false
            << true << JOINED_HALL + SEP + "Board: STREAMING";
        // With no state to read, the whole "Board:" part is left out, and nothing can confirm the
        // join, so the note stays.
        QTest::newRow("a carried join on firmware without the state query")
            << qint64(-1) << "" << none << JOINED_HALL << Text("0A1B2C") << false << true << JOINED_HALL + unconfirmed;
        QTest::newRow("a source this application did not join")
            << qint64(STREAMING_NUMBER) << "STREAMING" << Text("00BEEF") << UNJOINED_LINE << none << false << false
            << UNJOINED_LINE + SEP + "Board: STREAMING" +
                   QString::fromUtf8(" \u2014 from source 00BEEF, which this application did not join");
        // Differs from the row above only in the listening line. There is no joined id to compare
        // with, but a join was made, so the reported source must not be called one this
        // application did not join.
        QTest::newRow("a join by typed name names no source")
            << qint64(STREAMING_NUMBER) << "STREAMING" << Text("00BEEF") << QStringLiteral("Joined by name")
            << none << false << false << QStringLiteral("Joined by name") + SEP + "Board: STREAMING";
        // The id is set here as in the row for a source not joined, but while the board is
        // searching the sentence leaves it out.
        QTest::newRow("searching reports no source") << qint64(SEARCHING_NUMBER) << "SEARCHING" << Text("00BEEF")
                                                     << UNJOINED_LINE << none << false << false
                                                     << UNJOINED_LINE + SEP + "Board: SEARCHING";
    }
    // Fills the board from one row, refreshes the panel once, and compares the whole sentence, so
    // a part too many fails as surely as a part missing.
    void sink_sentence()
    {
        QFETCH(qint64, state);
        QFETCH(QString, word);
        QFETCH(Text, reported);
        QFETCH(QString, listening);
        QFETCH(Text, joined);
        QFETCH(bool, with_code);
        QFETCH(bool, carried);
        QFETCH(QString, middle);

        BoardPanel panel("SER1");
        Board board;
        outputs(*board.status);
        if (state < 0) {
            // The state and its number keep their defaults here; the flag alone stands for
            // firmware that lacks the query.
            board.status->sink_state_floored = true;
        } else {
            board.status->sink_state = test::value(word);
            board.status->sink_state_number = state;
        }
        board.status->sink_source_id = reported;
        // Set after the branch above, because assigning sink_state replaces the whole reading, its
        // raw lines included. The same line is used in each row and must not show up in the
        // sentence.
        board.status->sink_state.raw = {"+PBSNKSTATE: 2"};
        // Each sink test sets listening and no source test does.
        board.listening = listening;
        board.joined_source_id = joined;
        board.joined_with_code = with_code;
        board.listening_carried = carried;
        board.refresh(panel);
        QCOMPARE(panel.status_text(), "Sink: " + middle + sink_tail());
        QVERIFY(panel.status_visible());
    }

    void a_sink_reports_its_own_broadcast_still_streaming()
    {
        BoardPanel panel("SER1");
        Board board;
        outputs(*board.status);
        board.listening = UNJOINED_LINE;
        // Drops the "Board:" part, so the broadcast follows the listening line directly.
        board.status->sink_state_floored = true;
        board.status->broadcast = test::value("STREAMING");
        board.status->broadcast_number = STREAMING_NUMBER;
        board.status->name = test::value("Hall A");
        board.refresh(panel);
        QCOMPARE(panel.status_text(), "Sink: " + UNJOINED_LINE + SEP + "Broadcast: STREAMING" + SEP + "Name: Hall A" +
                                          sink_tail());
        // A broadcast that holds only a placeholder, or is idle, is not mentioned.
        board.status->broadcast = test::placeholder(NOT_CONFIGURED);
        // The name is still "Hall A" and broadcast_number still says streaming, yet both parts go:
        // the placeholder outweighs the number, and the name is shown only along with a broadcast.
        board.refresh(panel);
        QCOMPARE(panel.status_text(), "Sink: " + UNJOINED_LINE + sink_tail());
    }

    void source_sentence_data()
    {
        QTest::addColumn<test::StatusSetup>("setup");
        // The number of a broadcast this application created that the board's answers do not cover
        // yet.
        QTest::addColumn<std::optional<qint64>>("unseen");
        QTest::addColumn<QString>("text");
        // Only the answer lines expected under the sentence; empty when there are none.
        QTest::addColumn<QString>("tooltip");

        const QString reading = QString::fromUtf8("Reading\u2026");
        // read_through leaves the input and the device list unread, so both show as readings in
        // progress and add no answer line.
        QTest::newRow("idle, stereo") << test::StatusSetup(test::read_through) << std::optional<qint64>()
                                      << "Broadcast: IDLE" + SEP + "Name: Hall" + SEP + "Input: " + reading + SEP +
                                             "Available: " + reading
                                      << "IDLE\nHall";
        QTest::newRow("dual mono")
            << test::StatusSetup([](BoardStatus& s) {
                   test::split_read_through(s);
                   s.source = test::value("USB");
                   s.inputs = test::value("USB, I2S");
               })
            << std::optional<qint64>()
            << "Broadcast: IDLE" + SEP + "Name: Hall" + SEP + QString::fromUtf8("Streams: eng L \u00b7 deu R") + SEP +
                   "Input: USB" + SEP + "Available: USB, I2S"
            << "IDLE\nHall\nUSB\nUSB, I2S";
        // Broadcast 1 was created but the answers are about 0, so the warning goes before both the
        // state and the name. Placeholders add no answer lines, which leaves the tooltip with the
        // sentence alone.
        QTest::newRow("a created broadcast not polled yet")
            << test::StatusSetup([](BoardStatus& s) {
                   s.broadcast = test::placeholder(NOT_CONFIGURED);
                   s.name = test::placeholder("(none)");
                   s.polled_instance = 0;
               })
            << std::optional<qint64>(1)
            << QString::fromUtf8("Broadcast: \u26a0 this application created broadcast 1, and the board is answering "
                                 "about 0: No broadcast configured") +
                   SEP +
                   QString::fromUtf8(
                       "Name: \u26a0 this application created broadcast 1, and the board is answering about 0: (none)") +
                   SEP + "Input: " + reading + SEP + "Available: " + reading
            << "";
        // Markup stays as typed, while the direction override and the newline turn into visible
        // escapes. The escaped newline also keeps the name on one answer line.
        QTest::newRow("board text is escaped")
            << test::StatusSetup([](BoardStatus& s) {
                   s.broadcast = test::value("IDLE");
                   s.name = test::value(QString::fromUtf8("<b>x</b>\u202e\n"));
               })
            << std::optional<qint64>()
            << "Broadcast: IDLE" + SEP + "Name: <b>x</b>\\u202e\\x0a" + SEP + "Input: " + reading + SEP +
                   "Available: " + reading
            << "IDLE\n<b>x</b>\\u202e\\x0a";
    }
    void source_sentence()
    {
        QFETCH(test::StatusSetup, setup);
        QFETCH(std::optional<qint64>, unseen);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        BoardPanel panel("SER1");
        Board board;
        // Each row of this table supplies a setup, so it is called without the check
        // source_detail() needs.
        setup(*board.status);
        board.unseen = unseen;
        board.refresh(panel);
        QCOMPARE(panel.status_text(), text);
        // The chip shows the sentence, and the answer lines under it, as plain text.
        const QString tip = tooltip.isEmpty() ? text : text + "\n\n" + tooltip;
        // Qt guesses whether a tooltip is rich text, and a name such as <b>x</b> would be drawn
        // bold. Text with a "<" is therefore expected converted to HTML and wrapped in <qt>, which
        // shows the characters as typed; other text is expected unchanged.
        QCOMPARE(panel.state_tooltip(), tooltip.contains('<') || text.contains('<')
                                            ? "<qt>" + Qt::convertFromPlainText(tip, Qt::WhiteSpaceNormal) + "</qt>"
                                            : tip);
    }

    // One panel and one board go through all the steps, each starting from what the last one left,
    // so the order matters.
    void the_line_when_there_is_nothing_to_say()
    {
        BoardPanel panel("SER1");
        Board board;
        board.status->broadcast = test::value("IDLE");
        board.refresh(panel);
        QVERIFY(panel.status_visible());
        const QString before = panel.state_tooltip();
        // Only the broadcast was read, so "IDLE" is the only answer line although the sentence has
        // more parts.
        QCOMPARE(before, panel.status_text() + "\n\nIDLE");

        // Without a status the line is emptied and hidden; its answer lines stay behind the chip.
        board.with_status = false;
        board.refresh(panel);
        QCOMPARE(panel.status_text(), QString());
        QVERIFY(!panel.status_visible());
        QCOMPARE(panel.state_tooltip(), QString("IDLE"));

        // A board that went away keeps what it last answered; one never answered says nothing.
        board.with_status = true;
        board.record->state = BoardState::Disconnected;
        board.refresh(panel);
        QVERIFY(panel.status_text().startsWith("Broadcast: IDLE"));
        *board.status = BoardStatus();
        // The board is still disconnected here, now with an empty status.
        board.refresh(panel);
        QVERIFY(!panel.status_visible());

        // A connected board read not at all yet still gets its sentence, of unread readings.
        board.record->state = BoardState::Connected;
        // The status is still the empty one; only the connection state differs from the step
        // before.
        board.refresh(panel);
        QVERIFY(panel.status_text().startsWith(QString::fromUtf8("Broadcast: Reading\u2026")));

        // The basic view hides the line but keeps writing it, so the chip still shows it.
        board.advanced = false;
        // Changed after the switch to the basic view, so the checks below cannot pass on text left
        // from an earlier step.
        board.status->broadcast = test::value("STREAMING");
        board.refresh(panel);
        QVERIFY(!panel.status_visible());
        QVERIFY(panel.status_text().startsWith("Broadcast: STREAMING"));
        QVERIFY(panel.state_tooltip().startsWith("Broadcast: STREAMING"));
    }

    void source_detail_data()
    {
        QTest::addColumn<test::StatusSetup>("setup");
        QTest::addColumn<QString>("detail");
        // An empty setup makes the test run without a status at all.
        QTest::newRow("no status") << test::StatusSetup() << "";
        QTest::newRow("a name") << test::StatusSetup([](BoardStatus& s) { s.name = test::value("Hall"); })
                                << QString::fromUtf8("\u201cHall\u201d");
        // An empty name gives no detail, not a pair of empty quotes.
        QTest::newRow("an empty name") << test::StatusSetup([](BoardStatus& s) { s.name = test::value(""); }) << "";
        QTest::newRow("a placeholder") << test::StatusSetup([](BoardStatus& s) { s.name = test::placeholder("(none)"); })
                                       << "";
        QTest::newRow("not understood") << test::StatusSetup([](BoardStatus& s) { s.name = test::unrecognised("??"); })
                                        << "";
        QTest::newRow("markup shows as typed")
            << test::StatusSetup([](BoardStatus& s) { s.name = test::value("<b>x</b>"); })
            << QString::fromUtf8("\u201c<b>x</b>\u201d");
        QTest::newRow("a direction override shows escaped")
            << test::StatusSetup([](BoardStatus& s) { s.name = test::value(QString::fromUtf8("ab\u202ecd")); })
            << QString::fromUtf8("\u201cab\\u202ecd\u201d");
    }
    // Only a name read as a real value reaches the detail, in curly quotes; the caption is the
    // same in each row.
    void source_detail()
    {
        QFETCH(test::StatusSetup, setup);
        QFETCH(QString, detail);
        BoardPanel panel("SER1");
        Board board;
        // The setup decides both whether there is a status and whether it is filled, as an empty
        // one must not be called.
        board.with_status = bool(setup);
        if (setup)
            setup(*board.status);
        board.refresh(panel);
        QCOMPARE(panel.state_caption(), QString("Source state:"));
        QCOMPARE(panel.state_detail_text(), detail);
    }

    // The rows set an order of preference: nothing while not started, then the reported source id,
    // then the target typed for the join.
    void sink_detail_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<Text>("reported");
        QTest::addColumn<Target>("target");
        QTest::addColumn<QString>("detail");
        QTest::newRow("not started") << false << Text("00BEEF") << Target({"Hall", true}) << "";
        // a1b2 is padded to six digits and put in upper case, giving 00A1B2, and it wins over the
        // typed "Hall".
        QTest::newRow("a reported source with no entry") << true << Text("a1b2") << Target({"Hall", true}) << "00A1B2";
        // The flag in the pair tells an exact name (true) from the start of one (false), and the
        // detail says which.
        QTest::newRow("a typed target, exact") << true << Text() << Target({"Hall", true})
                                               << QString::fromUtf8("\u201cHall\u201d (exact name)");
        QTest::newRow("a typed target, by its start") << true << Text() << Target({"Ha", false})
                                                      << QString::fromUtf8("\u201cHa\u201d (start of the name)");
        QTest::newRow("nothing known") << true << Text() << Target() << "";
    }
    void sink_detail()
    {
        QFETCH(bool, started);
        QFETCH(Text, reported);
        QFETCH(Target, target);
        QFETCH(QString, detail);
        BoardPanel panel("SER1");
        Board board;
        // One flag drives the listening line, the state word and its number, so the three agree in
        // each row.
        board.listening = started ? JOINED_HALL : UNJOINED_LINE;
        board.status->sink_state = test::value(started ? "STREAMING" : "IDLE");
        board.status->sink_state_number = started ? STREAMING_NUMBER : IDLE_NUMBER;
        board.status->sink_source_id = reported;
        board.joined_target = target;
        board.refresh(panel);
        QCOMPARE(panel.state_caption(), QString("Sink state:"));
        QCOMPARE(panel.state_detail_text(), detail);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so the moc output has to be included here,
// after it.
QTEST_MAIN(TestPanelLines)
#include "tst_panel_lines.moc"
