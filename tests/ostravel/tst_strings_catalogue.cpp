/*
 * Guards the wording of the string catalogue in four ways. Chosen texts are compared character by
 * character, catalogue entries are checked for the placeholders they contain, texts that should
 * repeat or build on another constant are compared with it, and two small tables are checked by
 * position. Placeholders stay unfilled throughout: the tests see {name}, not a value. Whoever
 * rewords a text or renames a field has to change the matching row too.
 */
#include "ostravel/product.h"
#include "ostravel/strings.h"

#include <QRegularExpression>
#include <QtTest>

namespace s = ostravel::strings;
namespace product = ostravel::product;

namespace {

// Returns the placeholder names in order of first appearance, without repeats. For "{progress}
// {note}" that is progress, note; a text without placeholders gives an empty list.
QStringList fields_of(const QString& text)
{
    // Accepts lower-case letters and underscores between the braces, so {0} or {Name} would not be
    // counted as a field. Being static, the pattern is compiled once for the many rows.
    static const QRegularExpression placeholder(QStringLiteral("\\{([a-z_]+)\\}"));
    QStringList found;
    for (const auto& m : placeholder.globalMatch(text)) {
        // A field used twice in a sentence is listed once, so the expected lists name fields
        // rather than uses.
        if (!found.contains(m.captured(1)))
            found << m.captured(1);
    }
    return found;
}

}  // namespace

class TestStringsCatalogue : public QObject
{
    Q_OBJECT
private slots:
    // The expected texts are written with escapes, so a hyphen typed for a dash, three dots
    // for an ellipsis or straight quotes for curly ones cannot pass unseen.
    void exact_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, const QString& text, const char16_t* expected) {
            QTest::newRow(name) << text << QString::fromUtf16(expected);
        };
        row("PASSPHRASE_RANGE", s::PASSPHRASE_RANGE, u"{shortest}\u2013{longest} characters");
        row("VERSION_FLAG", s::VERSION_FLAG, u"\u26a0 {word}");
        row("VERSION_FLAG_TIP", s::VERSION_FLAG_TIP,
            u"{sentence}. Update it with Update\u2026 beside the version, using the image files you supply.");
        row("FLAG_UNREADABLE_SENTENCE", s::FLAG_UNREADABLE_SENTENCE,
            u"The board reports a firmware version this application cannot read (\"{firmware}\")");
        row("NO_BOARDS", s::NO_BOARDS, u"No boards found. Plug an Ostravel board in \u2014 it appears here.");
        row("BOARD_COUNT", s::BOARD_COUNT, u"{boards} boards \u00b7 {connected} connected");
        // The separator is a middle dot, easily confused with a bullet or a full stop on screen.
        row("NO_SERIAL_NOTE", s::NO_SERIAL_NOTE, u"  (no serial number \u2014 identity follows the port)");
        row("QUOTED", s::QUOTED, u"\u201c{text}\u201d");
        row("TARGET_PREFIX", s::TARGET_PREFIX, u"\u201c{name}\u201d (start of the name)");
        // The leading blanks belong to the text: it is made to be appended to a line that already
        // has content.
        row("LINE_BOARD", s::LINE_BOARD, u"   \u00b7   Board: {word}{hint}{source}");
        row("LINE_STILL_BROADCASTING", s::LINE_STILL_BROADCASTING,
            u"   \u00b7   Broadcast: {broadcast}   \u00b7   Name: {name}");
        // Long texts are split into adjacent literals that the compiler joins. The blank at a seam
        // stands at the end of the left part; dropping it would run two words together.
        row("LINE_NO_MATCH_HINT", s::LINE_NO_MATCH_HINT,
            u" \u2014 change the sink's Side or Language (Advanced settings), unless the broadcast "
            u"uses a codec setting this sink cannot play");
        row("OPERATION_PROGRESS", s::OPERATION_PROGRESS, u"{progress}   {note}");
        row("READING_FAILED", s::READING_FAILED, u"{text}  \u26a0 last read failed: {failure}");
        row("DETAILS_NAME_FAILED", s::DETAILS_NAME_FAILED, u"{name}  \u26a0 last read failed: {failure}");
        row("STATUS_UNSAVED", s::STATUS_UNSAVED, u"\u25cf Unsaved changes");
        row("LISTENER_JOINED", s::LISTENER_JOINED, u"Joined \"{name}\"");
        row("TREE_QUOTED", s::TREE_QUOTED, u"\"{text}\"");
        // Qt takes a single & in a control's label as the mark of a shortcut key, so && is needed
        // to show one ampersand.
        row("HIDE_TIMESTAMPS", s::HIDE_TIMESTAMPS, u"Hide timestamps && board");
        row("DOING_EXPLORE", s::DOING_EXPLORE, u"reading the streams of '{broadcast}'");
        row("USB_ID_NOT_HEX", s::USB_ID_NOT_HEX,
            u"the {field} must be 1 to 4 hexadecimal digits (0\u20139, A\u2013F), with no 0x prefix");
        row("OPERATION_DOING", s::OPERATION_DOING, u"{title}: {doing}\u2026");
        row("OUTCOME_FAILED", s::OUTCOME_FAILED, u"\u26a0 {title} failed{where}{command}: {message}");
        row("CONFIRM_FILES", s::CONFIRM_FILES, u"{warning}\n\nContinue with these files?");
        row("DOC_UNOPENABLE", s::DOC_UNOPENABLE, u"Could not open the {what}. It is at:\n{path}");
        row("UPDATE_APP_EXPLANATION", s::UPDATE_APP_EXPLANATION,
            u"The update writes two firmware images, chosen one at a time.\n\nFirst (1 of 2): the "
            u"APPLICATION core \u2014 normally named {pattern}.\n\nOK opens the file browser for it.");
        // Qt's file dialogs split the filter string at ";;", so the separators must stay exactly
        // so, without blanks.
        row("UPDATE_FILE_FILTERS", s::UPDATE_FILE_FILTERS,
            u"{slot} ({pattern});;Firmware images (*.bin);;All files (*)");
        row("UPLOAD_BOARD_SAID", s::UPLOAD_BOARD_SAID, u" \u2014 the board said \u201c{reason}\u201d");
        row("PUSHBUTTON_RECOVERY", s::PUSHBUTTON_RECOVERY,
            u"unplug the board, hold its button down while plugging the cable back in \u2014 it "
            u"comes up in DFU mode \u2014 then run the update again from \u201cUpdate a board in "
            u"DFU mode\u201d");
        row("SIDE_HINT", s::SIDE_HINT,
            u"Which stream this sink plays, on both outputs. Any takes the first stream the "
            u"broadcast offers and never leaves the sink silent. Left or Right take that channel "
            u"of a stereo broadcast, or that side of a dual-mono broadcast; a side the broadcast "
            u"does not carry leaves the sink on \u201cnothing matches\u201d. A mono broadcast, one "
            u"stream with no side, plays whatever the side is set to (firmware 1.3).");
        row("INTERRUPT_LAST_COMMAND_WARNING", s::INTERRUPT_LAST_COMMAND_WARNING,
            u"{operation} is still running on {board}.\n\nIts last command is already sent. If you "
            u"close now, nothing confirms that it took effect, or reports it if the board refuses.");
        row("RESTART_NOT_SEEN", s::RESTART_NOT_SEEN,
            u"the board was not seen to restart \u2014 it did not drop out of this list within "
            u"{seconds} s; the page shows what was read from it after that");
        row("UPDATE_STORING", s::UPDATE_STORING,
            u"Firmware update: the board is storing the new firmware ({remaining}s). Do not touch "
            u"the USB cable.");
        row("UPDATE_BRIEF_STORING", s::UPDATE_BRIEF_STORING, u"storing the firmware ({remaining} s)");
        // The & makes F the key that opens the menu and is not shown as a character.
        row("MENU_FILE", s::MENU_FILE, u"&File");
    }
    void exact()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    // Every text, by name, holds exactly the fields its users fill.
    void fields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
// Turns one entry into one row: FIELDS(QUOTED, "text") would add a row named QUOTED with s::QUOTED
// as its text and "text" as the expected fields. A name that the catalogue lacks does not compile.
// The macro has to be defined before the includes, which expand in this function, and is removed
// after them.
#define FIELDS(name, fields) QTest::newRow(#name) << QString(s::name) << QStringLiteral(fields);
#include "catalogue/gates.inc"
#include "catalogue/operations.inc"
#include "catalogue/panel.inc"
#include "catalogue/panes.inc"
#include "catalogue/runner.inc"
#include "catalogue/status.inc"
#include "catalogue/update.inc"
#include "catalogue/window.inc"
#undef FIELDS
    }
    void fields()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // Checked separately because an empty text has no fields and would match a row that
        // expects none.
        QVERIFY(!text.isEmpty());
        // Decoding malformed UTF-8 puts U+FFFD in place of the bad bytes, so finding it here
        // points to a badly encoded source text.
        QVERIFY2(!text.contains(QChar::ReplacementCharacter), "not valid UTF-8");
        // The expected fields are separated by single blanks and stand in order of first
        // appearance. Moving a placeholder in a sentence can therefore fail this check even though
        // the set of fields is unchanged.
        QCOMPARE(fields_of(text).join(u' '), expected);
    }

    // These pairs must stay the same wording under two names. Rewording one constant alone fails
    // its row, which tells the maintainer where the other one is.
    void made_from_others_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Both texts arrive as QString, so constants and literals can be mixed on the expected
        // side and still fit the column type.
        auto row = [](const char* name, const QString& text, const QString& expected) {
            QTest::newRow(name) << text << expected;
        };
        row("WINDOW_TITLE", QString(s::WINDOW_TITLE), QString(product::APP_NAME));
        row("MENU_USER_GUIDE", QString(s::MENU_USER_GUIDE), "ZB310 Config Tool User Guide");
        // Here the other constant is a beginning rather than the whole: the tip must open with
        // TREE_NO_STRUCTURE and then continue with the reason.
        row("STREAM_TIP_NO_STRUCTURE", QString(s::STREAM_TIP_NO_STRUCTURE),
            QString(s::TREE_NO_STRUCTURE) + ", so there is no stream to choose.");
        row("STOP_TIP", QString(s::STOP_TIP), QString(s::OP_STOP));
        row("SINK_STOP_TIP", QString(s::SINK_STOP_TIP), QString(s::OP_STOP_SINK));
        row("DETAILS_TITLE", QString(s::DETAILS_TITLE), QString(s::DETAILS));
        row("DETAILS_NOT_READ", QString(s::DETAILS_NOT_READ), QString(s::SIGNAL_NOT_READ));
        row("TREE_ENCRYPTED", QString(s::TREE_ENCRYPTED), QString(s::ENCRYPTED));
        row("SHARE_SAVED", QString(s::SHARE_SAVED), QString(s::SAVE_SESSION_SAVED));
        row("ROLE_WORD_SOURCE", QString(s::ROLE_WORD_SOURCE), QString(s::ROLE_SOURCE));
        row("ROLE_WORD_LISTENER", QString(s::ROLE_WORD_LISTENER), QString(s::ROLE_LISTENER));
        row("SIDE_WORD_LEFT", QString(s::SIDE_WORD_LEFT), QString(s::SUBGROUP_SIDE_LEFT));
        row("SIDE_WORD_RIGHT", QString(s::SIDE_WORD_RIGHT), QString(s::SUBGROUP_SIDE_RIGHT));
        row("STREAM_CHOICE_SUBGROUP", QString(s::STREAM_CHOICE_SUBGROUP),
            QString(s::TREE_SUBGROUP));
        row("TARGET_NAME_TOO_SHORT", QString(s::TARGET_NAME_TOO_SHORT), QString(s::NAME_TOO_SHORT));
        row("TARGET_NAME_TOO_LONG", QString(s::TARGET_NAME_TOO_LONG), QString(s::NAME_TOO_LONG));
        row("OP_SET_USB_ID", QString(s::OP_SET_USB_ID), QString(s::USB_ID_DIALOG_TITLE));
    }
    void made_from_others()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(text, expected);
    }

    void explore_columns()
    {
        // The size comes first because the following lines index the table, and a failed check
        // returns before they do.
        QCOMPARE(s::EXPLORE_COLUMNS.size(), std::size_t(2));
        QCOMPARE(QString(s::EXPLORE_COLUMNS[0]), QStringLiteral("Item"));
        QCOMPARE(QString(s::EXPLORE_COLUMNS[1]), QStringLiteral("Value"));
    }

    void smp_error_words_cover_codes_1_to_13_in_order()
    {
        // Entry i must carry code i + 1, so a code can be turned into an index by subtracting 1.
        // An entry inserted, dropped or swapped in the middle breaks the run.
        for (std::size_t i = 0; i < s::SMP_ERROR_WORDS.size(); ++i)
            QCOMPARE(s::SMP_ERROR_WORDS[i].code, int(i) + 1);
        // Samples from the start, the middle and the end: indices 0, 7 and 12 hold codes 1, 8 and
        // 13. They catch words that have slipped against their codes, which the loop does not look
        // at.
        QCOMPARE(QString(s::SMP_ERROR_WORDS[0].words), QStringLiteral("unknown error"));
        QCOMPARE(QString(s::SMP_ERROR_WORDS[7].words), QStringLiteral("command not supported"));
        QCOMPARE(QString(s::SMP_ERROR_WORDS[12].words),
                 QStringLiteral("the requested SMP protocol version is not supported (too new)"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestStringsCatalogue)
#include "tst_strings_catalogue.moc"
