// The Sink settings form: its fields, the firmware floor, loading the polled side and language
// under the load rule, and the stream choice the panel hands it.

#include "ostravel/gui/forms/listener_form.h"
#include "ostravel/status/vocabulary.h"
#include "support/status_fixtures.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using ostravel::BoardStatus;
using ostravel::forms::FormBoard;
using ostravel::forms::ListenerForm;
namespace fixtures = ostravel::test;

// Checks a small form with a side selector and a language field by feeding it a board's firmware
// and polled readings and looking at what it shows. sink_read() makes the status and ready() the
// board; update_from joins them, and the tests compare the fields, settings() and the count of
// edited signals. A refresh loads a reading that is new, leaves the user's own choice when the
// board repeats itself, waits while a field is in use, and restores the board's values under a
// lock. Below the firmware floor nothing is loaded. The optionals are declared as metatypes
// because they travel through QTest columns.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// Also the side selector's placeholder when a side was read but has no row, so for that field it
// does not always mean that the answer is pending.
const QString UNREAD = QString::fromUtf8("Reading\u2026");
// Pinned in full, because an exact comparison is how the tests tell the ordinary tip from the
// floor's. It contains typographic quotes, hence the UTF-8 conversion.
const QString SIDE_TIP = QString::fromUtf8(
    "Which stream this sink plays, on both outputs. Any takes the first stream the broadcast offers and never "
    "leaves the sink silent. Left or Right take that channel of a stereo broadcast, or that side of a dual-mono "
    "broadcast; a side the broadcast does not carry leaves the sink on \u201cnothing matches\u201d. A mono "
    "broadcast, one stream with no side, plays whatever the side is set to (firmware 1.3). A sink plays one "
    "stream on both outputs. Stereo needs two sinks, one on Left and one on Right.");
const QString LANGUAGE_TIP =
    "For a dual-mono broadcast in two languages: three lowercase letters (ISO 639-3), like eng or fra. Leave it "
    "empty for a stereo broadcast.";

// The default firmware is past the floor and there is no refusal, so tests that pass nothing get
// enabled fields. Passing std::nullopt means no version was reported.
FormBoard ready(const std::optional<QString>& firmware = QStringLiteral("1.3.0"))
{
    return {firmware, std::nullopt};
}

// The side is not range-checked on purpose of use: tests pass values such as 3 or 2^32 + 1 to see
// how the form treats a number without a row.
BoardStatus sink_read(qint64 side, const QString& language)
{
    BoardStatus status;
    status.sink_location = fixtures::value(QString::number(side));
    status.sink_location_value = side;
    // An empty language is an answer meaning any language, so the displayed reading becomes the
    // placeholder "any" while the plain value stays empty. That differs from a default status,
    // where nothing was answered.
    if (language.isEmpty())
        status.sink_language = fixtures::placeholder(QStringLiteral("any"));
    else
        status.sink_language = fixtures::value(language);
    status.sink_language_value = language;
    return status;
}

}  // namespace

// Keeps no members: each test has its own form. Slots ending in _data fill the table for the slot
// of the same name, which QTest then runs once per row.
class TestListenerForm : public QObject
{
    Q_OBJECT
private slots:
    void a_new_form_shows_nothing_read()
    {
        ListenerForm form("board-1");
        QCOMPARE(form.key, QString("board-1"));
        QComboBox* side = form.side_selector();
        QCOMPARE(side->count(), 3);
        const QStringList words{"Any", "Left", "Right"};
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(side->itemText(row), words[row]);
            // Item data equals the row number, so side 0 is Any, 1 is Left and 2 is Right.
            // Reordering the items without their data would break the link between the board's
            // number and the row.
            QCOMPARE(side->itemData(row), QVariant(row));
        }
        // Nothing is selected until a side has been read. Starting on row 0 would claim "Any",
        // which is a real setting.
        QCOMPARE(side->currentIndex(), -1);
        QCOMPARE(side->placeholderText(), UNREAD);
        QCOMPARE(side->toolTip(), SIDE_TIP);
        QCOMPARE(side->accessibleName(), QString("Sink side"));
        QCOMPARE(form.language_field()->maxLength(), 3);
        QCOMPARE(form.language_field()->placeholderText(), UNREAD);
        QCOMPARE(form.language_field()->toolTip(), LANGUAGE_TIP);
        QCOMPARE(form.language_field()->width(), 90);
        QVERIFY(form.settings() == ostravel::forms::ListenerSettings{});
        // No side chosen is not the same as side 0: the form must not claim to show Any with an
        // empty language before anything was loaded.
        QVERIFY(!form.shows(0, ""));
        QVERIFY(!form.locked());

        QSignalSpy edited(&form, &ListenerForm::edited);
        form.update_from(ready(), nullptr);
        // A refresh without a status has nothing to load, so it must stay silent.
        QCOMPARE(edited.count(), 0);
    }

    void the_floor_disables_both_fields_data()
    {
        QTest::addColumn<std::optional<QString>>("firmware");
        QTest::addColumn<std::optional<QString>>("refusal");
        QTest::addColumn<bool>("locked");
        // Kept apart from enabled because a refusal or a lock disables the fields without changing
        // their tips; only the floor replaces the tips.
        QTest::addColumn<bool>("floored");
        QTest::addColumn<bool>("enabled");

        const std::optional<QString> none;
        const std::optional<QString> running("Join is already running on this board");
        QTest::newRow("1.3.0") << std::optional<QString>("1.3.0") << none << false << false << true;
        // A version that cannot be parsed does not close this gate, and neither does a missing
        // one.
        QTest::newRow("unreadable version") << std::optional<QString>("garbage") << none << false << false << true;
        QTest::newRow("no version") << none << none << false << false << true;
        QTest::newRow("1.2.1") << std::optional<QString>("1.2.1") << none << false << true << false;
        QTest::newRow("refused") << std::optional<QString>("1.3.0") << running << false << false << false;
        QTest::newRow("locked") << std::optional<QString>("1.3.0") << none << true << false << false;
        // Both reasons apply at once. The floor's tip is the one shown, and the refusal's text
        // appears in neither tooltip.
        QTest::newRow("floored and refused") << std::optional<QString>("1.2.1") << running << false << true << false;
    }
    void the_floor_disables_both_fields()
    {
        QFETCH(std::optional<QString>, firmware);
        QFETCH(std::optional<QString>, refusal);
        QFETCH(bool, locked);
        QFETCH(bool, floored);
        QFETCH(bool, enabled);

        ListenerForm form("k");
        BoardStatus status = sink_read(1, "eng");
        form.update_from(FormBoard{firmware, refusal}, &status, locked);
        // Only the lock argument counts here: a refused or floored form has disabled fields and
        // still reports itself unlocked.
        QCOMPARE(form.locked(), locked);
        QCOMPARE(form.side_selector()->isEnabled(), enabled);
        QCOMPARE(form.language_field()->isEnabled(), enabled);
        // The version can be written out because both floored rows report 1.2.1.
        const QString floor_tip =
            "Unavailable: a sink's side and language need firmware 1.3, and this board reports 1.2.1: it plays the "
            "broadcast's first stream";
        QCOMPARE(form.side_selector()->toolTip(), floored ? floor_tip : SIDE_TIP);
        QCOMPARE(form.language_field()->toolTip(), floored ? floor_tip : LANGUAGE_TIP);
        // The note on needing two sinks is blanked below the floor, where a side cannot be chosen
        // anyway.
        QCOMPARE(form.one_stream_note_text(),
                 floored ? QString()
                         : QString("A sink plays one stream on both outputs. Stereo needs two sinks, one on Left and "
                                   "one on Right."));
        // Below the floor nothing loads: the fields keep what they showed.
        QCOMPARE(form.settings().location, floored ? std::optional<int>() : std::optional<int>(1));
        // The status does carry side 1 and eng, so an empty field here shows that the floor stops
        // the load and not that a reading was lacking.
        QCOMPARE(form.language_field()->text(), floored ? QString() : QString("eng"));
    }

    void the_language_placeholder_follows_the_reading_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("text");
        QTest::newRow("never answered") << "unread" << UNREAD << "";
        QTest::newRow("any language") << "any" << "any" << "";
        // The placeholder remains "any" behind a loaded language, so clearing the field tells the
        // user what empty means.
        QTest::newRow("a language") << "deu" << "any" << "deu";
        // The language from before the failure is quoted in the placeholder only. It must not
        // become the field's text, where it would count as a setting.
        QTest::newRow("failed") << "failed" << QString::fromUtf8("deu  \u26a0 last read failed: refused") << "";
        QTest::newRow("unrecognised") << "unrecognised" << QString::fromUtf8("\u26a0 unrecognised: ??") << "";
    }
    void the_language_placeholder_follows_the_reading()
    {
        QFETCH(QString, reading);
        QFETCH(QString, placeholder);
        QFETCH(QString, text);
        ListenerForm form("k");
        BoardStatus status;
        // For these two rows the reading's name is used directly: "deu" is the language itself and
        // "any" becomes the empty one. "unread" matches no branch and keeps the default status.
        if (reading == "any" || reading == "deu") {
            status = sink_read(0, reading == "any" ? QString() : reading);
        } else if (reading == "failed") {
            status.sink_language = fixtures::failed(fixtures::value("deu"));
        } else if (reading == "unrecognised") {
            status.sink_language = fixtures::unrecognised("??");
        }
        form.update_from(ready(), &status);
        QCOMPARE(form.language_field()->placeholderText(), placeholder);
        QCOMPARE(form.language_field()->text(), text);
    }

    void sides_load_under_the_load_rule()
    {
        ListenerForm form("k");
        QSignalSpy edited(&form, &ListenerForm::edited);
        BoardStatus status = sink_read(0, "");
        form.update_from(ready(), &status);
        // "Any" is a real side: 0, not nothing.
        QCOMPARE(form.settings().location, std::optional<int>(0));
        QCOMPARE(form.side_selector()->currentText(), QString("Any"));
        // One signal, from the side alone: the language was empty before and is empty after the
        // load.
        QCOMPARE(edited.count(), 1);

        // The user's choice survives an unchanged board, yields to a new value.
        form.side_selector()->setCurrentIndex(2);
        // The board still reports side 0, which was already loaded, so the user's Right stays.
        form.update_from(ready(), &status);
        QCOMPARE(form.side_selector()->currentText(), QString("Right"));
        // A new side on the board replaces the user's choice, even without a lock.
        status = sink_read(1, "");
        form.update_from(ready(), &status);
        QCOMPARE(form.side_selector()->currentText(), QString("Left"));

        // Locked, the board's side comes back on every refresh, telling each time.
        form.side_selector()->setCurrentIndex(2);
        // Drops the signal caused by choosing Right, so the count below belongs to the locked
        // refresh.
        edited.clear();
        form.update_from(ready(), &status, true);
        QCOMPARE(form.side_selector()->currentText(), QString("Left"));
        QCOMPARE(edited.count(), 1);
        form.update_from(ready(), &status, true);
        // The selector already shows Left, so a further locked refresh changes nothing and the
        // count stays at 1.
        QCOMPARE(edited.count(), 1);

        // A side with no item leaves none current; the placeholder shows.
        status = sink_read(3, "");
        form.update_from(ready(), &status);
        QCOMPARE(form.side_selector()->currentIndex(), -1);
        QCOMPARE(form.settings().location, std::optional<int>());

        // An unrecognised side keeps the selection.
        form.side_selector()->setCurrentIndex(1);
        status.sink_location = fixtures::unrecognised("x");
        // The number 2 would select Right if it were used. The reading is marked unrecognised, so
        // the number is ignored, even under a lock, and row 1 stays.
        status.sink_location_value = 2;
        form.update_from(ready(), &status, true);
        QCOMPARE(form.side_selector()->currentIndex(), 1);
    }

    // The board's numbers are 64-bit: one that no item holds selects nothing, however it would
    // read cut to 32 bits.
    void a_side_no_item_holds_selects_nothing_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<int>("row");  // -1: none, and the placeholder shows
        // The cast has to come first, since shifting a 32-bit int by 32 places is undefined.
        const qint64 wrap = qint64(1) << 32;
        QTest::newRow("0, Any") << qint64(0) << 0;
        QTest::newRow("1, Left") << qint64(1) << 1;
        QTest::newRow("3") << qint64(3) << -1;
        // 2^32 + 1 is 4294967297, whose low 32 bits are 1. Narrowed to int too early it would
        // select Left.
        QTest::newRow("2^32 + 1") << wrap + 1 << -1;
        QTest::newRow("2^32") << wrap << -1;
        // -1 is also the index Qt uses for "no current row", so the result matches that meaning
        // without -1 being a side.
        QTest::newRow("-1") << qint64(-1) << -1;
        // -2^32 + 1 is -4294967295, which also leaves 1 in the low 32 bits.
        QTest::newRow("-2^32 + 1") << -wrap + 1 << -1;
    }
    void a_side_no_item_holds_selects_nothing()
    {
        QFETCH(qint64, number);
        QFETCH(int, row);
        ListenerForm form("k");
        BoardStatus status = sink_read(2, "eng");
        form.update_from(ready(), &status);
        // The start is Right, which no data row expects, so a selection that failed to move is
        // noticed.
        QCOMPARE(form.side_selector()->currentIndex(), 2);

        // The language is the same as in the first status, so the side is the only thing that
        // changes.
        status = sink_read(number, "eng");
        // Repeating the unchanged reading shows that the outcome holds and that the earlier side
        // does not return.
        for (int refresh = 0; refresh < 2; ++refresh) {
            form.update_from(ready(), &status);
            QCOMPARE(form.side_selector()->currentIndex(), row);
            QCOMPARE(form.settings().location, row < 0 ? std::optional<int>() : std::optional<int>(row));
        }
        if (row < 0)
            QCOMPARE(form.side_selector()->placeholderText(), UNREAD);
    }

    // Locking disables the fields, which takes the keyboard focus away; the language the user
    // was typing stays for as long as the lock lasts.
    void the_language_being_typed_keeps_its_text_through_a_lock()
    {
        ListenerForm form("k");
        form.show();
        // The field can only take keyboard focus while its window is active, so typing must wait
        // for this.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        BoardStatus status = sink_read(1, "eng");
        form.update_from(ready(), &status);
        form.language_field()->setFocus();
        QTRY_VERIFY(form.language_field()->hasFocus());
        // The field holds three letters and accepts no more than three. Without selecting them
        // first, the typed "fra" would be rejected.
        form.language_field()->selectAll();
        QTest::keyClicks(form.language_field(), "fra");

        // The first locked refresh removes the focus by disabling the field. The second has no
        // focus to go by, so keeping "fra" requires the form to remember that the user was typing
        // when the lock began.
        for (int refresh = 0; refresh < 2; ++refresh) {
            form.update_from(ready(), &status, true);
            QVERIFY(!form.language_field()->isEnabled());
            QCOMPARE(form.language_field()->text(), QString("fra"));
        }
        form.update_from(ready(), &status);
        // The board still reports eng, already loaded earlier, so unlocking gives no reason to
        // replace the user's text.
        QCOMPARE(form.language_field()->text(), QString("fra"));
        // Locked again without the user in the field, the board's language comes back.
        form.update_from(ready(), &status, true);
        QCOMPARE(form.language_field()->text(), QString("eng"));
    }

    // Below the floor the board is never asked for its side or language: the fields show no
    // "Reading…" and keep the floor's tooltip; a read asked and pending, or refused, shows so.
    void placeholders_over_the_floor_data()
    {
        QTest::addColumn<std::optional<QString>>("firmware");
        QTest::addColumn<QString>("reading");  // "none" (no status), "unread" or "refused"
        // The test trims the actual placeholder before comparing, so one made only of blanks
        // counts as empty.
        QTest::addColumn<QString>("side");     // the side selector's placeholder, trimmed
        QTest::addColumn<QString>("language");
        const std::optional<QString> below("1.2.1");
        // The gate opens at 1.2.2, although the tip names firmware 1.3.
        const std::optional<QString> floor("1.2.2");
        const QString refused = QString::fromUtf8("Reading\u2026  \u26a0 last read failed: refused");
        QTest::newRow("1.2.1, no status") << below << "none" << "" << "";
        QTest::newRow("1.2.1, never asked") << below << "unread" << "" << "";
        QTest::newRow("1.0.9, never asked") << std::optional<QString>("1.0.9") << "unread" << "" << "";
        QTest::newRow("1.2.2, no status") << floor << "none" << UNREAD << UNREAD;
        QTest::newRow("1.2.2, pending") << floor << "unread" << UNREAD << UNREAD;
        // A refused side shows the plain "Reading…" while the language names the failure: the two
        // fields treat the same kind of reading differently.
        QTest::newRow("1.2.2, refused") << floor << "refused" << UNREAD << refused;
        QTest::newRow("no version, pending") << std::optional<QString>() << "unread" << UNREAD << UNREAD;
    }
    void placeholders_over_the_floor()
    {
        QFETCH(std::optional<QString>, firmware);
        QFETCH(QString, reading);
        QFETCH(QString, side);
        QFETCH(QString, language);
        BoardStatus status;
        if (reading == "refused") {
            status.sink_location = fixtures::failed(ostravel::Reading());
            status.sink_language = fixtures::failed(ostravel::Reading());
        }
        // A missing status and a default one must give the same placeholders at the floor, so both
        // are tried.
        const BoardStatus* given = reading == "none" ? nullptr : &status;

        ListenerForm form("k");
        form.update_from(ready(firmware), given);
        QCOMPARE(form.side_selector()->placeholderText().trimmed(), side);
        QCOMPARE(form.language_field()->placeholderText(), language);
        QCOMPARE(form.side_selector()->currentIndex(), -1);
        QCOMPARE(form.settings().location, std::optional<int>());
        QCOMPARE(form.language_field()->text(), QString());
        // The table has no column for the floor; an empty expected side placeholder stands for it.
        const bool floored = side.isEmpty();
        // Only the start of the tip is compared, because the version quoted later differs between
        // rows.
        QCOMPARE(form.side_selector()->toolTip().startsWith("Unavailable: a sink's side and language need"), floored);
        // The language tip is derived from the side's tip: either both are ordinary, or both
        // fields carry the same floor message.
        QCOMPARE(form.language_field()->toolTip(), form.side_selector()->toolTip() == SIDE_TIP
                                                       ? LANGUAGE_TIP
                                                       : form.side_selector()->toolTip());

        // Once an update lifts the board past the floor, the fields read again.
        form.update_from(ready(), given);
        QCOMPARE(form.side_selector()->placeholderText(), UNREAD);
        // In the refused row the expected text is the one from the table; in the others, including
        // those that began below the floor, it becomes "Reading…".
        QCOMPARE(form.language_field()->placeholderText(), reading == "refused" ? language : UNREAD);
    }

    void an_open_list_or_a_focused_field_waits()
    {
        ListenerForm form("k");
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        BoardStatus status = sink_read(1, "eng");
        form.update_from(ready(), &status);

        form.language_field()->setFocus();
        QTRY_VERIFY(form.language_field()->hasFocus());
        status = sink_read(1, "fra");
        form.update_from(ready(), &status);
        // The board moved to fra while the user was in the field, so eng stays on screen and the
        // new language waits.
        QCOMPARE(form.language_field()->text(), QString("eng"));
        form.side_selector()->showPopup();
        QTRY_VERIFY(form.side_selector()->view()->isVisible());
        status = sink_read(2, "fra");
        form.update_from(ready(), &status);
        // The board now says Right, but the open list keeps Left, so the selection does not change
        // under the user's pointer.
        QCOMPARE(form.side_selector()->currentText(), QString("Left"));

        form.side_selector()->hidePopup();
        QTRY_VERIFY(!form.side_selector()->view()->isVisible());
        // The language field must have lost its focus as well; otherwise the next refresh would
        // still hold its value back.
        QTRY_VERIFY(!form.language_field()->hasFocus());
        // One refresh now brings in both waiting values, although the status has not changed since
        // the previous call. Values that were skipped must not have been noted as loaded.
        form.update_from(ready(), &status);
        QCOMPARE(form.side_selector()->currentText(), QString("Right"));
        QCOMPARE(form.language_field()->text(), QString("fra"));
    }

    void choose_and_shows_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("current");   // row after choose, from "Right" (2)
        QTest::addColumn<QString>("field");
        // The two arguments are handled separately: side 5 has no row and is ignored, while the
        // language given with it is still applied.
        QTest::newRow("a side with no item keeps the selection") << 5 << "deu" << 2 << "deu";
        // The cut comes from the field's maximum length of 3, which QLineEdit applies to text set
        // by code as well.
        QTest::newRow("a long language is cut to three") << 1 << "english" << 1 << "eng";
        QTest::newRow("any") << 0 << "" << 0 << "";
    }
    void choose_and_shows()
    {
        QFETCH(int, side);
        QFETCH(QString, language);
        QFETCH(int, current);
        QFETCH(QString, field);
        ListenerForm form("k");
        // Done before the spy exists, so choosing the starting row is not counted.
        form.side_selector()->setCurrentIndex(2);
        QSignalSpy edited(&form, &ListenerForm::edited);
        form.choose(side, language);
        QCOMPARE(form.side_selector()->currentIndex(), current);
        QCOMPARE(form.language_field()->text(), field);
        // One signal for a changed row and one for a language that is no longer empty. "deu" with
        // side 5 gives 0 + 1, "english" with side 1 gives 1 + 1, and side 0 without a language
        // gives 1 + 0.
        QCOMPARE(edited.count(), int(current != 2) + int(!field.isEmpty()));
    }

    void shows_compares_side_and_trimmed_language_exactly()
    {
        ListenerForm form("k");
        // The trailing space is deliberate input: shows() must match it against "en", while case
        // still counts, so "EN" is a different language.
        form.choose(1, "en ");
        QVERIFY(form.shows(1, "en"));
        QVERIFY(!form.shows(1, "EN"));
        QVERIFY(!form.shows(2, "en"));
        form.choose(1, "eng");
        QVERIFY(!form.shows(1, "ENG"));
        QCOMPARE(form.settings().language, QString("eng"));
    }

    void label_width()
    {
        ListenerForm form("k");
        form.set_label_width(111);
        auto* layout = form.findChild<QFormLayout*>();
        // The labels are found through the layout because the form hands out only its fields. A
        // field moved out of this QFormLayout would have no label to find.
        QCOMPARE(layout->labelForField(form.side_selector())->minimumWidth(), 111);
        QCOMPARE(layout->labelForField(form.language_field())->minimumWidth(), 111);
    }

    void screenshot()
    {
        ListenerForm form("k");
        BoardStatus status = sink_read(2, "");
        form.update_from(ready(), &status);
        form.show();
        // Drawing needs an exposed window but no keyboard focus, so this waits for exposure and
        // not for activation.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QImage image = form.grab().toImage();
        // The picture is written only when the variable names a folder. An ordinary run still
        // renders the form and makes the layout checks below.
        if (const QByteArray dir = qgetenv("OSTRAVEL_SCREENSHOTS"); !dir.isEmpty())
            image.save(QString::fromLocal8Bit(dir) + "/listener_form.png");
        // Positions are settled once the form has been shown, so this order check has to come
        // after the wait.
        QVERIFY(form.language_field()->geometry().top() > form.side_selector()->geometry().bottom());
        QCOMPARE(form.side_selector()->currentText(), QString("Right"));
    }
};

// Supplies main() and the application object the widgets need. The moc output is included below it
// because the test class is declared in this source file.
QTEST_MAIN(TestListenerForm)
#include "tst_listener_form.moc"
