// The board panel's tables, its widget-less line, and the widest texts the probe measures.

#include "ostravel/gui/panel/panel_line.h"
#include "ostravel/gui/panel/state_style.h"
#include "ostravel/gui/panel/tables.h"
#include "ostravel/gui/panel/widest.h"
#include "ostravel/status/vocabulary.h"

#include <QLabel>
#include <QRegularExpression>
#include <QtTest>

using namespace ostravel::panel;

namespace {

const QString LIVE = QString::fromUtf8("\u25cf");
const QString IDLE = QString::fromUtf8("\u25cb");
const QString WARN = QString::fromUtf8("\u26a0");

}  // namespace

// Qt Test runs the private slots as tests, except that one ending in _data supplies the rows for
// the slot named without that ending. A failed QCOMPARE or QVERIFY returns from the function it
// stands in, so later lines may rely on what earlier ones checked.
class TestPanelTables : public QObject
{
    Q_OBJECT
private slots:
    // The number alone does not decide a row: 1, 4 and 5 have an entry for a sink and none for a
    // source. Sink 6 is the first number past the sink table.
    void signal_tables_data()
    {
        QTest::addColumn<bool>("sink");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("colour_or_state");
        QTest::addColumn<QString>("word");
        QTest::newRow("source idle") << false << 0 << true << IDLE << "#9a9a9a" << "IDLE";
        // Where listed is false the check stops at the end() comparison, so the three empty
        // strings are not compared with anything.
        QTest::newRow("source starting: no entry") << false << 1 << false << "" << "" << "";
        QTest::newRow("source streaming") << false << 2 << true << LIVE << "#2e9e4f" << "STREAMING";
        QTest::newRow("source stopped") << false << 3 << true << IDLE << "#9a9a9a" << "STOPPED";
        QTest::newRow("source 4: no entry") << false << 4 << false << "" << "" << "";
        QTest::newRow("source 5: no entry") << false << 5 << false << "" << "" << "";
        QTest::newRow("sink idle") << true << 0 << true << IDLE << "disconnected" << "IDLE";
        QTest::newRow("sink starting") << true << 1 << true << IDLE << "identifying" << "STARTING";
        QTest::newRow("sink streaming") << true << 2 << true << LIVE << "connected" << "STREAMING";
        QTest::newRow("sink stopped") << true << 3 << true << IDLE << "disconnected" << "STOPPED";
        QTest::newRow("sink no match") << true << 4 << true << WARN << "identifying" << "NOMATCH";
        QTest::newRow("sink searching") << true << 5 << true << IDLE << "identifying" << "SEARCHING";
        QTest::newRow("sink 6: no entry") << true << 6 << false << "" << "" << "";
    }
    void signal_tables()
    {
        QFETCH(bool, sink);
        QFETCH(int, number);
        QFETCH(bool, listed);
        QFETCH(QString, glyph);
        QFETCH(QString, colour_or_state);
        QFETCH(QString, word);
        // The two tables hold different entries: a sink entry names a connection state, whose
        // colour STATE_STYLE supplies, while a source entry holds the colour itself. The
        // colour_or_state column follows this flag, for example "connected" for sink 2 and
        // "#2e9e4f" for source 2.
        if (sink) {
            const auto found = SINK_SIGNAL_STYLE().find(number);
            // Presence is compared before found is dereferenced. If a listed number had no entry,
            // QCOMPARE would leave the slot here instead of reading through end().
            QCOMPARE(found != SINK_SIGNAL_STYLE().end(), listed);
            if (listed) {
                QCOMPARE(found->second.glyph, glyph);
                QCOMPARE(found->second.state, colour_or_state);
                QCOMPARE(found->second.word, word);
                // The state named is one the state table colours.
                QVERIFY(STATE_STYLE().count(colour_or_state));
            }
        } else {
            const auto found = SIGNAL_STYLE().find(number);
            QCOMPARE(found != SIGNAL_STYLE().end(), listed);
            if (listed) {
                QCOMPARE(found->second.glyph, glyph);
                QCOMPARE(found->second.colour, colour_or_state);
                QCOMPARE(found->second.word, word);
            }
        }
    }

    void words_shapes_and_samples()
    {
        QCOMPARE(NOT_JOINED_SIGNAL(), QString("Not joined"));
        QCOMPARE(NOT_READ_SIGNAL(), QString("Not read"));
        QCOMPARE(UNSEEN_SIGNAL(), QString("Created broadcast not polled"));
        QCOMPARE(PRESET_SHAPES().size(), size_t(2));
        QCOMPARE(PRESET_SHAPES()[0], std::make_pair(QString("Stereo"), false));
        QCOMPARE(PRESET_SHAPES()[1], std::make_pair(QString("Dual mono"), true));
        QCOMPARE(INPUT_LABEL(), QString("Input:"));
        QCOMPARE(OUTPUT_LABEL(), QString("Output:"));
        QCOMPARE(BOARD_NAME_LABEL(), QString("Bluetooth device name:"));
        QCOMPARE(BROADCAST_NAME_LABEL(), QString("Broadcast name:"));
        const QString sample = WIDEST_FIRMWARE_SAMPLE();
        // The dotted version takes 5, the dash and first hex run 1 + 7, the dash and digit 1 + 1,
        // and "-g" with the last hex run 2 + 12, which makes 29. The $ in the pattern also matches
        // before a final newline, which the exact size rules out.
        QCOMPARE(sample.size(), 29);
        QVERIFY(QRegularExpression(R"(^\d\.\d\.\d-[0-9a-f]{7}-\d-g[0-9a-f]{12}$)").match(sample).hasMatch());
    }

    void a_line_keeps_what_a_label_would_show()
    {
        PanelLine line;
        QVERIFY(line.isHidden());
        QCOMPARE(line.text(), QString());
        QCOMPARE(line.styleSheet(), QString());
        QCOMPARE(line.toolTip(), QString());
        // Shown with empty text it stays shown; hiding keeps every field; nothing is escaped.
        line.setVisible(true);
        QVERIFY(!line.isHidden());
        // The space after \x01 matters: a hex escape takes in every hex digit that follows, so a
        // letter such as b placed directly after it would change the character.
        const QString odd = "two\nlines\x01 <b>";
        line.setText(odd);
        line.setToolTip("tip");
        style(&line, "color: red;");
        line.setVisible(false);
        QVERIFY(line.isHidden());
        QCOMPARE(line.text(), odd);
        QCOMPARE(line.toolTip(), QString("tip"));
        QCOMPARE(line.styleSheet(), QString("color: red;"));
    }

    void widest_texts()
    {
        QCOMPARE(widest_signal_word(), QString("(the board answered with no value)"));
        QCOMPARE(widest_usb_id_line(), QString::fromUtf8("FFFF:FFFF \u2014 changed from the Ostravel default"));
        QCOMPARE(widest_version_flag(), QString::fromUtf8("\u26a0 older than validated"));
        QCOMPARE(widest_update_brief(), QString::fromUtf8("writing the application core \u2014 100%"));
    }

    void longest_counts_characters_and_keeps_the_first_data()
    {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<QString>("longest");
        QTest::newRow("a tie goes to the first") << QStringList{"IDLE", "STOP", "GO"} << "IDLE";
        QTest::newRow("the longer wins wherever it stands") << QStringList{"ab", "abc", "xyz"} << "abc";
        // Three warning signs lose to four letters, 3 against 4, so characters are counted and not
        // UTF-8 bytes, where it would be 9 against 4.
        QTest::newRow("wide characters count once")
            << QStringList{QString::fromUtf8("\u26a0\u26a0\u26a0"), "iiii"} << "iiii";
        // Each of the two characters takes two UTF-16 units, so QString::size() would give 4
        // against 3 for "abc"; counted as characters it is 2 against 3.
        QTest::newRow("a surrogate pair is one character")
            << QStringList{QString::fromUtf8("\U0001F50A\U0001F50A"), "abc"} << "abc";
        QTest::newRow("an ellipsis is one character")
            << QStringList{QString::fromUtf8("ab\u2026"), "abc"} << QString::fromUtf8("ab\u2026");
    }
    void longest_counts_characters_and_keeps_the_first()
    {
        QFETCH(QStringList, candidates);
        QFETCH(QString, longest);
        QCOMPARE(longest_text(candidates), longest);
    }

    void captions()
    {
        QLabel* caption = _box_caption("DEVICE");
        QCOMPARE(caption->objectName(), QString("boxCaption"));
        QCOMPARE(caption->text(), QString("DEVICE"));
        // No parent owns the returned caption, so the caller must delete it or hand it to a
        // parent.
        QVERIFY(!caption->parent());
        delete caption;

        const QLabel plain;
        const QFontMetrics metrics = plain.fontMetrics();
        // An empty caption advances 0 pixels, which leaves just the constant 8 that is added to
        // the widest caption.
        QCOMPARE(_widest_caption({""}), 8);
        QCOMPARE(_widest_caption({"Role:", "Broadcast name:"}), metrics.horizontalAdvance("Broadcast name:") + 8);
        // The same captions in the other order must give the same width, so the result cannot
        // depend on the first or the last entry alone.
        QCOMPARE(_widest_caption({"Broadcast name:", "Role:"}), metrics.horizontalAdvance("Broadcast name:") + 8);
    }
};

QTEST_MAIN(TestPanelTables)
#include "tst_panel_tables.moc"
