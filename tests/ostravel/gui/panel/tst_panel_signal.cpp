// The broadcast signal of a Source and of a Sink, the translucent colour of a dimmed signal,
// and the reading that doubts which broadcast instance the board answers about.

#include "ostravel/controller/roles.h"
#include "ostravel/gui/panel/signal.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/status/vocabulary.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using ostravel::panel::broadcast_signal;
using ostravel::test::StatusSetup;
using Listening = std::optional<QString>;
using Unseen = std::optional<qint64>;

// Checks the functions behind the signal chip by their return values, without building a panel. A
// table row carries a setup function that fills a fresh BoardStatus; broadcast_signal then turns
// that status, the listening text and an unseen instance number into a glyph, a colour and a word.
// An absent listening text means a Source, a present one a Sink, even when it says that nothing is
// joined. The remaining tests cover the theme's influence on the colours, the conversion to a
// translucent colour and the warning put before a doubtful reading.
Q_DECLARE_METATYPE(StatusSetup)
Q_DECLARE_METATYPE(Listening)
Q_DECLARE_METATYPE(Unseen)

namespace {

// LIVE, IDLE and WARN are glyphs. The word "IDLE" and IDLE_NUMBER in the rows below are a board's
// answer and something else.
const QString LIVE = QString::fromUtf8("\u25cf");
const QString IDLE = QString::fromUtf8("\u25cb");
const QString WARN = QString::fromUtf8("\u26a0");
// The native theme has no state colours: the tables' own apply. Its tokens:
const QString UNREAD_COLOUR = "#c9c9c9";
const QString JOINED_COLOUR = "#2a6fbf";
const QString GREEN = "#2e9e4f";
const QString GREY = "#9a9a9a";
const QString AMBER = "#c8891a";
const QString NONE = "none";  // the setup that leaves no status at all

// Word and number are set separately so that a row can leave one out or let them disagree. The
// lambda captures copies, because it runs long after this call has returned.
StatusSetup broadcast(const QString& word, std::optional<qint64> number)
{
    return [=](BoardStatus& s) {
        s.broadcast = test::value(word);
        s.broadcast_number = number;
    };
}

// The same for a Sink; it touches only the sink state, so a broadcast already in the status stays
// there.
StatusSetup sink(const QString& word, std::optional<qint64> number)
{
    return [=](BoardStatus& s) {
        s.sink_state = test::value(word);
        s.sink_state_number = number;
    };
}

}  // namespace

class TestPanelSignal : public QObject
{
    Q_OBJECT
private slots:
    // The colours in the table are the native theme's, so the test that applies "mqt" must not
    // leave it active.
    void cleanup() { theme::apply(QStringLiteral("native")); }

    // The number selects the glyph and the colour, and the board's own word is shown if it has
    // one. With an empty word the known state's name steps in: "" with STREAMING_NUMBER gives
    // STREAMING. A number without a row gives a filled amber dot, and with an empty word as well,
    // such as "" with 9, the text is "Not read".
    void signal_of_each_state_data()
    {
        QTest::addColumn<QString>("status");  // NONE, or anything for a status made by `setup`
        QTest::addColumn<StatusSetup>("setup");
        QTest::addColumn<Listening>("listening");
        QTest::addColumn<Unseen>("unseen");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("colour");
        // A control character in the board's word must come out escaped: a line break between ON
        // and AIR becomes the four characters \x0a.
        QTest::addColumn<QString>("word");

        const Listening source;
        // Still a Sink. If its state was read, that state wins over this text, as in the "Sink
        // idle" row; only without a usable state does the signal become "Not joined".
        const Listening unjoined = QString::fromUtf8(UNJOINED);
        const Listening joined = QStringLiteral("Joined \"Hall\"");
        const StatusSetup nothing = [](BoardStatus&) {};
        // Returns a pointer because a lambda with a deduced return type would drop the reference
        // and try to copy the row. The callers dereference it before streaming values in.
        const auto row = [](const char* name) { return &QTest::newRow(name); };

        *row("Source never read") << NONE << nothing << source << Unseen() << IDLE << UNREAD_COLOUR << "Not read";
        *row("Source whose state is unanswered") << "" << nothing << source << Unseen() << IDLE << UNREAD_COLOUR << "Not read";
        *row("Source with an unseen created broadcast, over a placeholder")
            << "" << StatusSetup([](BoardStatus& s) { s.broadcast = test::placeholder(NOT_CONFIGURED); })
            << source << Unseen(3) << WARN << AMBER << "Created broadcast not polled";
        *row("Source holding no broadcast")
            << "" << StatusSetup([](BoardStatus& s) { s.broadcast = test::placeholder(NOT_CONFIGURED); }) << source
            << Unseen() << IDLE << GREY << "No broadcast configured";
        *row("Source answering a word without a number") << "" << broadcast("PAUSED", std::nullopt) << source << Unseen()
                                                         << LIVE << AMBER << "PAUSED";
        *row("Source answering a number without a row") << "" << broadcast("7", 7) << source << Unseen() << LIVE << AMBER
                                                        << "7";
        *row("Source idle") << "" << broadcast("IDLE", IDLE_NUMBER) << source << Unseen() << IDLE << GREY << "IDLE";
        *row("Source streaming") << "" << broadcast("STREAMING", STREAMING_NUMBER) << source << Unseen() << LIVE << GREEN
                                 << "STREAMING";
        *row("Source streaming, its word read empty") << "" << broadcast("", STREAMING_NUMBER) << source << Unseen()
                                                      << LIVE << GREEN << "STREAMING";
        *row("Source stopped") << "" << broadcast("stopped", STOPPED_NUMBER) << source << Unseen() << IDLE << GREY
                               << "stopped";
        *row("Source word with a line break, escaped") << "" << broadcast("ON\nAIR", std::nullopt) << source << Unseen()
                                                       << LIVE << AMBER << "ON\\x0aAIR";

        *row("Sink idle") << "" << sink("IDLE", IDLE_NUMBER) << unjoined << Unseen() << IDLE << GREY << "IDLE";
        *row("Sink starting") << "" << sink("", STARTING_NUMBER) << joined << Unseen() << IDLE << AMBER << "STARTING";
        *row("Sink streaming") << "" << sink("STREAMING", STREAMING_NUMBER) << joined << Unseen() << LIVE << GREEN
                               << "STREAMING";
        *row("Sink stopped") << "" << sink("STOPPED", STOPPED_NUMBER) << joined << Unseen() << IDLE << GREY << "STOPPED";
        *row("Sink without a match") << "" << sink("", NOMATCH_NUMBER) << joined << Unseen() << WARN << AMBER << "NOMATCH";
        *row("Sink searching") << "" << sink("SEARCHING", SEARCHING_NUMBER) << joined << Unseen() << IDLE << AMBER
                               << "SEARCHING";
        *row("Sink state number without a row") << "" << sink("ODD", 9) << joined << Unseen() << LIVE << AMBER << "ODD";
        *row("Sink state number without a row, read empty") << "" << sink("", 9) << joined << Unseen() << LIVE << AMBER
                                                             << "Not read";
        *row("Sink on firmware without the state query, joined")
            << "" << StatusSetup([](BoardStatus& s) {
                   // The flag must win over the reading: the state says streaming, yet the row
                   // expects the listening text in the joined colour.
                   s.sink_state_floored = true;
                   s.sink_state = test::value("STREAMING");
                   s.sink_state_number = STREAMING_NUMBER;
               })
            << joined << Unseen() << LIVE << JOINED_COLOUR << "Joined \"Hall\"";
        *row("Sink never read, joined") << NONE << nothing << joined << Unseen() << LIVE << JOINED_COLOUR << "Joined \"Hall\"";
        *row("Sink joined to nothing, state unread") << "" << nothing << unjoined << Unseen() << IDLE << GREY
                                                     << "Not joined";
        *row("Sink whose answer was not understood")
            << "" << StatusSetup([](BoardStatus& s) { s.sink_state = test::unrecognised("??"); }) << unjoined << Unseen()
            << IDLE << GREY << "Not joined";
    }
    void signal_of_each_state()
    {
        QFETCH(QString, status);
        QFETCH(StatusSetup, setup);
        QFETCH(Listening, listening);
        QFETCH(Unseen, unseen);
        QFETCH(QString, glyph);
        QFETCH(QString, colour);
        QFETCH(QString, word);

        // The setup runs in every row, but for NONE a null pointer is passed instead, which stands
        // for a board whose status was never read.
        BoardStatus read;
        setup(read);
        const panel::BroadcastSignal got = broadcast_signal(status == NONE ? nullptr : &read, listening, unseen);
        QCOMPARE(got.glyph, glyph);
        QCOMPARE(got.colour, colour);
        QCOMPARE(got.word, word);
    }

    // A theme with colours of its own lends them to the signal; the tables are only fallbacks.
    void colours_come_from_the_active_theme()
    {
        theme::apply(QStringLiteral("mqt"));
        BoardStatus status;
        broadcast("STREAMING", STREAMING_NUMBER)(status);
        const QString connected = theme::state_colour("connected", "unused");
        // If the theme's colour were equal to the table's green, the next comparison would also
        // pass with the fallback and prove nothing.
        QVERIFY(connected != GREEN);
        QCOMPARE(broadcast_signal(&status, std::nullopt).colour, connected);
        QCOMPARE(broadcast_signal(nullptr, std::nullopt).colour, theme::colour("unread"));
        QCOMPARE(broadcast_signal(nullptr, QStringLiteral("Joined \"Hall\"")).colour, theme::colour("joined"));
        // The streaming broadcast stays in the status. With a listening text given, the sink state
        // must decide, and a missing match takes the colour of the "identifying" state.
        sink("", NOMATCH_NUMBER)(status);
        QCOMPARE(broadcast_signal(&status, QString::fromUtf8(UNJOINED)).colour,
                 theme::state_colour("identifying", "unused"));
    }

    // Each hex pair becomes a decimal number and the alpha is fixed at 130, so 2e, 9e and 4f give
    // 46, 158 and 79. Upper and lower case digits are both accepted.
    void dimmed_colours()
    {
        QCOMPARE(panel::_dimmed("#2e9e4f"), QString("rgba(46,158,79,130)"));
        QCOMPARE(panel::_dimmed("#FFffFF"), QString("rgba(255,255,255,130)"));
        QCOMPARE(panel::_dimmed("#000000"), QString("rgba(0,0,0,130)"));
        // Covers an empty text, a missing #, one digit too few or too many, a letter that is no
        // hex digit and a colour already converted. "#+1+2+3" has the right length, but a lenient
        // number parser would read "+1" as 1.
        for (const char* bad : {"", "2e9e4f", "#2e9e4", "#2e9e4f0", "#2g9e4f", "#+1+2+3", "rgba(0,0,0,1)"})
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, panel::_dimmed(bad));
    }

    // The warning needs both a placeholder and an unseen instance; with either one missing the
    // text stays as it is. In the first row the unseen 2 and the polled 0 both appear in the
    // warning.
    void doubted_readings_data()
    {
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<Unseen>("unseen");
        QTest::addColumn<QString>("shown");
        const QString warning = QString::fromUtf8(
            "\u26a0 this application created broadcast 2, and the board is answering about 0: No broadcast configured");
        QTest::newRow("a placeholder with an unseen instance") << true << Unseen(2) << warning;
        QTest::newRow("a placeholder, nothing unseen") << true << Unseen() << "No broadcast configured";
        QTest::newRow("a value with an unseen instance") << false << Unseen(2) << "No broadcast configured";
    }
    void doubted_readings()
    {
        QFETCH(bool, placeholder);
        QFETCH(Unseen, unseen);
        QFETCH(QString, shown);
        BoardStatus status;
        status.polled_instance = 0;
        // Both kinds of reading carry the same text, so the result can depend only on the kind,
        // not on the words.
        const QString text = QString::fromUtf8(NOT_CONFIGURED);
        const Reading reading = placeholder ? test::placeholder(text) : test::value(text);
        QCOMPARE(panel::doubted(reading, status, unseen), shown);
    }
};

// The moc include has to follow the class, since it defines the meta-object code for a class
// declared in this source file.
QTEST_MAIN(TestPanelSignal)
#include "tst_panel_signal.moc"
