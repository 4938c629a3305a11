// The Source settings form refreshed from a board: firmware gates with their exact tooltips,
// locks, loaded values and the user's edits, and offered subgroups. The passphrase warning and
// the form's look are tst_passphrase_warning.

#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/plain.h"
#include "ostravel/status/vocabulary.h"
#include "support/status_fixtures.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>

using ostravel::BoardStatus;
using ostravel::forms::ConfigDialog;
using ostravel::forms::FormBoard;
namespace fixtures = ostravel::test;

// Drives the settings form through repeated update_from calls and checks what its fields show
// afterwards. A test builds a BoardStatus from fixtures, pairs it with a firmware text and
// optional refusal through board(), refreshes the form, then changes one input and refreshes
// again. The order of refreshes matters: the form remembers what it last loaded, so the same
// status given twice must leave the user's edits alone, while a lock brings the board's values
// back. The table-driven tests pass optionals and vectors through QTest columns, which is why
// these types are declared to the metatype system.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::vector<int>)

namespace {

// Eight characters fit the 4–16 range but not the exact-16 rule the form states for 1.2.0. The
// lock test runs on 1.2.0, so it also shows that a board's own passphrase is loaded without being
// measured against that rule.
const QString PASSPHRASE = QStringLiteral("s3cr3t!!");  // 8 characters
const QString UNREAD = QString::fromUtf8("Reading\u2026");
// What a failed read looks like when no earlier value exists: the unread text stays in front and
// the failure is appended after two spaces. With an earlier value, that value takes the place of
// "Reading…", as subgroup_placeholders checks with "Main".
const QString REFUSED = QString::fromUtf8("Reading\u2026  \u26a0 last read failed: refused");

// Both members are optional strings, so swapping them would still compile: firmware comes first,
// refusal second. An empty optional firmware means no version was reported, which is a different
// input from an empty string, though the gate table expects the same result for both.
FormBoard board(const std::optional<QString>& firmware, const std::optional<QString>& refusal = std::nullopt)
{
    return {firmware, refusal};
}

// Tests below rely on what this fixture fills in: preset 3, identifier 00BEEF, language eng for
// subgroup 0, and encryption off. Changing the fixture moves the expected signal counts and
// restored values with it.
BoardStatus stereo_board()
{
    BoardStatus status;
    fixtures::read_through(status);
    return status;
}

QString unavailable(const QString& reason)
{
    return "Unavailable: " + reason;
}

// The tooltips of the fields below their floors, on a board reporting `fw`.
QString id(const QString& fw)
{
    // Identifier and language tips end with the release notes remark, while the stream name and
    // encryption tips do not. The comparisons are exact, so the suffix belongs to the individual
    // feature and not to unavailable().
    return unavailable("the broadcast identifier needs firmware 1.2, and this board reports " + fw +
                       " (firmware release notes)");
}

QString lang(const QString& fw)
{
    return unavailable("a stream language needs firmware 1.1, and this board reports " + fw +
                       " (firmware release notes)");
}

QString name(const QString& fw)
{
    // The message names 1.3, while the gate table has the field open from 1.2.2 on. The text shown
    // and the version compared are therefore two separate values.
    return unavailable("a stream name needs firmware 1.3, and this board reports " + fw);
}

bool item_enabled(const ConfigDialog& form, int row)
{
    // A combo box has no enabled flag per row; it lives on the items of its model. The cast works
    // because QComboBox uses a QStandardItemModel by default. With another kind of model it would
    // yield null and the next line would dereference it.
    auto* model = qobject_cast<QStandardItemModel*>(form.preset_selector()->model());
    return model->item(row)->isEnabled();
}

QString item_tip(const ConfigDialog& form, int row)
{
    // A row without a tooltip gives an invalid QVariant, which turns into an empty string, so
    // callers can compare it with QString() to mean "no tooltip".
    return form.preset_selector()->itemData(row, Qt::ToolTipRole).toString();
}

// Every tooltip and placeholder the form shows, for checks of what must never appear in them.
QStringList shown_hints(const ConfigDialog& form)
{
    QStringList hints;
    // findChildren searches recursively, so widgets nested inside containers are included as well
    // as direct children.
    for (const QWidget* w : form.findChildren<QWidget*>())
        hints << w->toolTip();
    for (const QLineEdit* field : form.findChildren<QLineEdit*>())
        hints << field->placeholderText();
    // Row tooltips are model data and not widget properties, so the walk over the widgets above
    // does not reach them.
    for (int row = 0; row < form.preset_selector()->count(); ++row)
        hints << item_tip(form, row);
    return hints;
}

}  // namespace

// Holds no state of its own: each test creates its form and status locally. QTest pairs a slot
// with the one of the same name ending in _data and runs it once per row, so a column name must
// match its QFETCH variable in both name and type.
class TestConfigRefresh : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this after each run of a test, including each data row and runs that failed, so
    // a theme applied during one run cannot reach the next.
    void cleanup() { ostravel::theme::apply(QStringLiteral("native")); }

    // Each row is one firmware text with the exact tips it must produce. An empty tip carries two
    // expectations at once: the feature is enabled, and its ordinary hint or no tip at all is
    // shown.
    void firmware_gates_data()
    {
        QTest::addColumn<std::optional<QString>>("firmware");
        QTest::addColumn<QString>("identifier");  // each tip "" when the feature is offered
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("preset24");
        QTest::addColumn<QString>("encryption");
        QTest::addColumn<QString>("passphrase");  // the passphrase field's tooltip
        QTest::addColumn<QString>("rule");        // in the passphrase placeholder

        const QString exact = "exactly 16 characters";
        const QString range = QString::fromUtf8("4\u201316 characters");
        // This is the tooltip for a passphrase field that is open but accepts one length only. The
        // placeholder keeps the shorter text without the firmware, which is why passphrase and
        // rule are separate columns.
        const auto fixed = [&](const QString& fw) { return exact + ", the one length this board's firmware (" + fw + ") accepts"; };
        const auto k24 = [](const QString& fw) {
            return unavailable("the 24 kHz quality needs firmware 1.3, and this board reports " + fw +
                               " (firmware release notes)");
        };
        // An absent or empty version is quoted as "unreadable", whereas a text that cannot be
        // parsed, such as "garbage", is quoted as it stands. The rows pass the word in, so the
        // lambda does no mapping itself.
        const auto enc = [](const QString& fw) {
            return unavailable("broadcast encryption needs firmware 1.2, and this board reports " + fw);
        };
        // An unreadable version gates nothing that `predates` decides, but withholds encryption.
        QTest::newRow("none") << std::optional<QString>() << "" << "" << "" << "" << enc("unreadable")
                              << enc("unreadable") << exact;
        // An empty string must behave exactly like no version at all: the other features stay
        // offered and encryption alone is withheld.
        QTest::newRow("empty") << std::optional<QString>("") << "" << "" << "" << "" << enc("unreadable")
                               << enc("unreadable") << exact;
        QTest::newRow("garbage") << std::optional<QString>("garbage") << "" << "" << "" << ""
                                 << enc("garbage") << enc("garbage") << exact;
        // Below all the floors, so each tip is filled in. The next rows climb one release at a
        // time, and each shows which columns turn empty.
        QTest::newRow("1.0.9") << std::optional<QString>("1.0.9") << id("1.0.9") << lang("1.0.9") << name("1.0.9")
                               << k24("1.0.9") << enc("1.0.9") << enc("1.0.9") << exact;
        // 1.1.0 reaches the language floor and nothing else, so language is the one column that
        // differs from the row above apart from the quoted version.
        QTest::newRow("1.1.0") << std::optional<QString>("1.1.0") << id("1.1.0") << "" << name("1.1.0")
                               << k24("1.1.0") << enc("1.1.0") << enc("1.1.0") << exact;
        // Identifier and encryption open here, but the passphrase column is not empty: the field
        // is enabled and still carries a tooltip, the fixed-length note. An enabled field
        // therefore does not imply an empty passphrase tip.
        QTest::newRow("1.2.0") << std::optional<QString>("1.2.0") << "" << "" << name("1.2.0") << k24("1.2.0")
                               << "" << fixed("1.2.0") << exact;
        // One patch release later the fixed length gives way to the 4–16 range, in both the
        // tooltip and the placeholder. Stream names and the 24 kHz presets are still withheld.
        QTest::newRow("1.2.1") << std::optional<QString>("1.2.1") << "" << "" << name("1.2.1") << k24("1.2.1")
                               << "" << range << range;
        // Names and the 24 kHz presets open at 1.2.2, although their tips speak of 1.3. A plain
        // comparison with 1.3.0 would fail this row.
        QTest::newRow("1.2.2") << std::optional<QString>("1.2.2") << "" << "" << "" << "" << "" << range << range;
    }
    void firmware_gates()
    {
        QFETCH(std::optional<QString>, firmware);
        QFETCH(QString, identifier);
        QFETCH(QString, language);
        // Hides the file's name() helper inside this function. That is fine here because the
        // finished tip comes from the table, but the helper cannot be called below this line.
        QFETCH(QString, name);
        QFETCH(QString, preset24);
        QFETCH(QString, encryption);
        QFETCH(QString, passphrase);
        QFETCH(QString, rule);

        ConfigDialog form("k");
        BoardStatus status = stereo_board();
        status.encrypted = true;
        // Sixteen characters satisfy both the exact-16 rule and the 4–16 range, so one passphrase
        // serves all the rows.
        status.code = fixtures::value("0123456789abcdef");
        // The last argument chooses dual mono, so both subgroups are offered although the count is
        // not set here. The checks on subgroup 1 below concern a field that is in use.
        form.update_from(board(firmware), &status, false, true);

        QCOMPARE(form.identifier_field()->isEnabled(), identifier.isEmpty());
        QCOMPARE(form.identifier_field()->toolTip(),
                 identifier.isEmpty() ? QString("Six hexadecimal digits, at most FFFFFF. A value here overrides the "
                                                "board's own identifier.")
                                      : identifier);
        for (int subgroup : {0, 1}) {
            QCOMPARE(form.language_field(subgroup)->isEnabled(), language.isEmpty());
            QCOMPARE(form.language_field(subgroup)->toolTip(),
                     language.isEmpty() ? QString::fromUtf8(ostravel::strings::LANGUAGE_HINT) : language);
            QCOMPARE(form.name_field(subgroup)->isEnabled(), name.isEmpty());
            QCOMPARE(form.name_field(subgroup)->toolTip(),
                     name.isEmpty() ? QString::fromUtf8(ostravel::strings::STREAM_NAME_HINT) : name);
        }
        // The selector stays usable; only the two 24 kHz items are withheld, and keep their rows.
        QVERIFY(form.preset_selector()->isEnabled());
        // Withheld presets must stay in the list. Removing them would leave four rows, and row
        // numbers double as preset numbers in the tests further down.
        QCOMPARE(form.preset_selector()->count(), 6);
        for (int row = 0; row < 6; ++row) {
            // For 1.2.1 the preset24 tip is set, so rows 4 and 5 are expected disabled with that
            // tip and rows 0 to 3 enabled without one. For 1.2.2 the tip is empty and all six rows
            // are expected enabled.
            const bool withheld = row >= 4 && !preset24.isEmpty();
            QCOMPARE(item_enabled(form, row), !withheld);
            QCOMPARE(item_tip(form, row), withheld ? preset24 : QString());
        }
        QCOMPARE(form.encrypted_box()->isEnabled(), encryption.isEmpty());
        QCOMPARE(form.encrypted_box()->toolTip(), encryption);
        QCOMPARE(form.encrypted_box()->text(), QString::fromUtf8(encryption.isEmpty()
                                                                     ? "Encrypted"
                                                                     : "Encrypted \u2014 unavailable on this firmware"));
        QCOMPARE(form.code_field()->isEnabled(), encryption.isEmpty());
        // Compared with its own column and not with the encryption tip, because on 1.2.0 and later
        // the field is enabled and its tooltip explains the accepted length.
        QCOMPARE(form.code_field()->toolTip(), passphrase);
        // placeholderText() returns the stored text even while the field has content, so the rule
        // can be read here with a passphrase loaded. It is present on firmware that withholds
        // encryption too.
        QCOMPARE(form.code_field()->placeholderText(), "Passphrase (" + rule + ")");
    }

    // A firmware text is the board's: a tooltip that quotes it shows it as typed, never as markup.
    void a_firmware_text_with_markup_shows_as_typed()
    {
        ConfigDialog form("k");
        // The leading 1.0.9 is still read as the version, so the gates close and their tips quote
        // the whole text. Without a parsable start the identifier would stay open and there would
        // be no tip to examine.
        const QString firmware = "1.0.9<img src=x><b>bold</b>";
        // A null status is enough for the gates: they depend on the board's firmware text, not on
        // any reading.
        form.update_from(board(firmware), nullptr);
        const QString tip = form.identifier_field()->toolTip();
        // Qt guesses whether a tooltip is rich text from its content, so unescaped tags coming
        // from the board would be rendered. The escaped form must be present and the raw tag
        // absent.
        QVERIFY(tip.contains("1.0.9&lt;img src=x&gt;&lt;b&gt;bold&lt;/b&gt;"));
        QVERIFY(!tip.contains("<b>"));
        QCOMPARE(tip, ostravel::gui::plain_tip(unavailable("the broadcast identifier needs firmware 1.2, and this board "
                                                           "reports " + firmware + " (firmware release notes)")));
        // Loading the tip as HTML and reading it back as plain text gives what the user would see.
        // The escaped text must come out as the board's own characters, neither lost nor escaped
        // twice.
        QTextDocument shown;
        shown.setHtml(form.encrypted_box()->toolTip());
        QCOMPARE(shown.toPlainText(),
                 unavailable("broadcast encryption needs firmware 1.2, and this board reports " + firmware));
        // Row 4 is the first of the 24 kHz presets, so its tip also quotes the firmware. Row tips
        // are set on model items and not on a widget, which makes this a separate case.
        shown.setHtml(item_tip(form, 4));
        QVERIFY(shown.toPlainText().contains(firmware));
    }

    void a_refusal_or_a_lock_disables_every_field_data()
    {
        // The two refusals stand for different reasons a board cannot be changed, and the third
        // row has no refusal at all, so the lock is tested by itself.
        QTest::addColumn<std::optional<QString>>("refusal");
        QTest::addColumn<bool>("locked");
        QTest::newRow("an operation runs") << std::optional<QString>("Stop is already running on this board") << false;
        QTest::newRow("the board is not connected") << std::optional<QString>("the board is disconnected") << false;
        QTest::newRow("locked by the panel") << std::optional<QString>() << true;
    }
    void a_refusal_or_a_lock_disables_every_field()
    {
        QFETCH(std::optional<QString>, refusal);
        QFETCH(bool, locked);
        ConfigDialog form("k");
        BoardStatus status = stereo_board();
        status.encrypted = true;
        status.code = fixtures::value(PASSPHRASE);
        // On 1.2.0 the identifier, languages and encryption are past their floors, so a disabled
        // field there comes from the refusal or the lock. The 24 kHz presets remain below theirs,
        // which the last two checks use.
        form.update_from(board("1.2.0", refusal), &status, locked, true);

        // locked() answers for the lock argument alone. A refusal disables the same fields but
        // must not make the form report itself locked.
        QCOMPARE(form.locked(), locked);
        // The casts give the list one element type; without them the braces would mix several
        // widget classes and the loop would not compile.
        for (QWidget* field : {static_cast<QWidget*>(form.preset_selector()), static_cast<QWidget*>(form.encrypted_box()),
                               static_cast<QWidget*>(form.code_field()), static_cast<QWidget*>(form.identifier_field()),
                               static_cast<QWidget*>(form.language_field(0)), static_cast<QWidget*>(form.language_field(1)),
                               static_cast<QWidget*>(form.name_field(0)), static_cast<QWidget*>(form.name_field(1))})
            QVERIFY2(!field->isEnabled(), qPrintable(field->metaObject()->className()));
        // The form never shows the refusal; values still load; items follow the firmware alone.
        QVERIFY(!shown_hints(form).join('\n').contains("already running"));
        // "Six" opens the ordinary identifier hint. The field is disabled, yet its tooltip must
        // not turn into an "Unavailable" message, because the firmware does support it.
        QCOMPARE(form.identifier_field()->toolTip().left(3), QString("Six"));
        // Disabling does not stop loading: the board's identifier and passphrase still appear in
        // fields the user cannot edit.
        QCOMPARE(form.identifier_field()->text(), QString("00BEEF"));
        QCOMPARE(form.code_field()->text(), PASSPHRASE);
        QVERIFY(!item_enabled(form, 4));
        QVERIFY(item_enabled(form, 3));
    }

    void offered_subgroups_data()
    {
        // Three states: true asks for both subgroups, false for the first only, and an empty
        // optional leaves it to what the board reports.
        QTest::addColumn<std::optional<bool>>("split");
        QTest::addColumn<QString>("board_case");  // "none", "unread", "count N", "not configured"
        QTest::addColumn<std::vector<int>>("offered");

        const std::vector<int> none;
        const std::vector<int> first{0};
        const std::vector<int> both{0, 1};
        // The form offered [0, 1] before each of these refreshes.
        QTest::newRow("dual mono chosen, one reported") << std::optional<bool>(true) << "count 1" << both;
        // The choice wins over the report in both directions: two subgroups reported and stereo
        // chosen still offers only subgroup 0.
        QTest::newRow("stereo chosen, two reported") << std::optional<bool>(false) << "count 2" << first;
        QTest::newRow("no choice, count 0") << std::optional<bool>() << "count 0" << none;
        QTest::newRow("no choice, count 1") << std::optional<bool>() << "count 1" << first;
        QTest::newRow("no choice, count 2") << std::optional<bool>() << "count 2" << both;
        // The form has fields for subgroups 0 and 1, so a count of 3 is capped at those two and
        // must not produce an index 2.
        QTest::newRow("no choice, count 3") << std::optional<bool>() << "count 3" << both;
        QTest::newRow("no choice, not configured") << std::optional<bool>() << "not configured" << none;
        // Having no answer differs from an answer of 0: a count of 0 clears the offer, while an
        // unread count leaves it as it was.
        QTest::newRow("no choice, count unread: kept") << std::optional<bool>() << "unread" << both;
        QTest::newRow("no choice, no status: kept") << std::optional<bool>() << "none" << both;
    }
    void offered_subgroups()
    {
        QFETCH(std::optional<bool>, split);
        QFETCH(QString, board_case);
        QFETCH(std::vector<int>, offered);

        ConfigDialog form("k");
        // Choosing dual mono without a status gives a known start of [0, 1]. The rows marked
        // "kept" then prove that the earlier offer survives a refresh which knows nothing new.
        form.update_from(board("1.3.0"), nullptr, false, true);
        // The parentheses around the braces matter: the preprocessor does not treat braces as
        // grouping, so a bare {0, 1} would be split into two macro arguments.
        QCOMPARE(form.offered_languages(), std::vector<int>({0, 1}));

        BoardStatus status;
        if (board_case.startsWith("count ")) {
            fixtures::read_through(status);
            // mid(6) drops the six characters of "count ", so "count 3" gives 3. The count is set
            // after read_through so that the fixture does not overwrite it.
            status.subgroup_count = board_case.mid(6).toInt();
        } else if (board_case == "not configured") {
            fixtures::absent_instance(status);
        }
        // "none" passes no status, while "unread" passes a default one in which nothing has been
        // answered. Both are expected to keep the offer, but they are different inputs to the
        // form.
        form.update_from(board("1.3.0"), board_case == "none" ? nullptr : &status, false, split);
        QCOMPARE(form.offered_languages(), offered);
        for (int subgroup : {0, 1}) {
            const bool shown = std::find(offered.begin(), offered.end(), subgroup) != offered.end();
            // isHidden() tells whether the field itself was hidden. isVisible() would be false for
            // all of them here, since the form is never shown.
            QCOMPARE(!form.language_field(subgroup)->isHidden(), shown);
        }
    }

    // A subgroup the board does not have shows an empty field; one not read yet says so.
    void subgroup_placeholders()
    {
        ConfigDialog form("k");
        BoardStatus status = stereo_board();
        form.update_from(board("1.3.0"), &status, false, true);
        QCOMPARE(form.language_field(0)->text(), QString("eng"));
        QCOMPARE(form.language_field(0)->placeholderText(), QString());
        // Subgroup 1 is offered because of the dual mono choice, not because the board has it.
        // There is no read to wait for, so its placeholder must be empty and not "Reading…".
        QCOMPARE(form.language_field(1)->placeholderText(), QString());
        QCOMPARE(form.caption_text(1), QString("Subgroup 1 (right audio input)"));

        // A default status has no answers yet. A second form is used so that nothing loaded
        // earlier can appear in place of the unread texts.
        BoardStatus unread;
        ConfigDialog fresh("k");
        fresh.update_from(board("1.3.0"), &unread, false, true);
        for (int subgroup : {0, 1})
            QCOMPARE(fresh.name_field(subgroup)->placeholderText(), QString::fromUtf8("Reading\u2026"));
        QCOMPARE(fresh.identifier_field()->placeholderText(), QString::fromUtf8("Reading\u2026"));
        // With no preset read there is no current row. Row 0 would be wrong, because 0 is a real
        // preset.
        QCOMPARE(fresh.preset_selector()->currentIndex(), -1);

        // failed() wraps an earlier reading, so the old value "Main" and the reason both reach the
        // placeholder.
        status.streams[0].name = fixtures::failed(fixtures::value("Main"), "timed out");
        status.identifier = fixtures::failed(fixtures::value("00BEEF"), "timed out");
        // The text is changed to something the form has not shown before. With 00BEEF left in
        // place, a load and a skipped load would look the same.
        status.identifier.text = QStringLiteral("00CAFE");
        form.update_from(board("1.3.0"), &status, false, true);
        QCOMPARE(form.name_field(0)->placeholderText(),
                 QString::fromUtf8("Main  \u26a0 last read failed: timed out"));
        // The identifier's error is not consulted: the text kept from an earlier read loads.
        QCOMPARE(form.identifier_field()->text(), QString("00CAFE"));
    }

    void values_load_without_overwriting_edits()
    {
        ConfigDialog form("k");
        BoardStatus status = stereo_board();
        // Connected before the first refresh, so the signals of the initial load are counted too.
        QSignalSpy edited(&form, &ConfigDialog::edited);
        form.update_from(board("1.3.0"), &status);
        // preset, identifier, language and stream name of subgroup 0 changed; encryption off
        // and its empty passphrase were already shown.
        QCOMPARE(edited.count(), 4);
        QCOMPARE(form.preset_selector()->currentText(), QString("48 kHz, high reliability"));
        QVERIFY(!form.encrypted_box()->isChecked());

        edited.clear();
        // The same status a second time must be silent; otherwise listeners to edited would be
        // told of a change on each poll.
        form.update_from(board("1.3.0"), &status);
        QCOMPARE(edited.count(), 0);

        form.identifier_field()->setText("ABC");
        form.preset_selector()->setCurrentIndex(0);
        // The two edits above emit signals themselves. Clearing here leaves only what the refresh
        // causes.
        edited.clear();
        form.update_from(board("1.3.0"), &status);
        QCOMPARE(edited.count(), 0);
        // The board still reports 00BEEF, the value already loaded, so there is nothing new to
        // load and the user's text stays. A form that compared the field with the board instead
        // would overwrite it here.
        QCOMPARE(form.identifier_field()->text(), QString("ABC"));
        QCOMPARE(form.preset_selector()->currentIndex(), 0);

        // Locked, the board's values come back, each change telling once.
        form.update_from(board("1.3.0"), &status, true);
        // Two fields differ from the board, the identifier and the preset, hence two signals. The
        // second locked refresh finds both already restored and adds none.
        QCOMPARE(edited.count(), 2);
        QCOMPARE(form.identifier_field()->text(), QString("00BEEF"));
        QCOMPARE(form.preset_selector()->currentIndex(), 3);
        form.update_from(board("1.3.0"), &status, true);
        QCOMPARE(edited.count(), 2);
    }

    void each_changed_reading_changes_one_field_data()
    {
        QTest::addColumn<QString>("reading");
        // The row name doubles as the data, and the test picks its change by comparing this
        // string. A name without its own branch there falls into the last one, the stream name.
        for (const char* reading : {"preset", "encrypted", "identifier", "lang0", "name0", "unknown preset"})
            QTest::newRow(reading) << QString(reading);
    }
    void each_changed_reading_changes_one_field()
    {
        QFETCH(QString, reading);
        ConfigDialog form("k");
        BoardStatus status = stereo_board();
        // This first load runs before the spy exists, so its own signals stay out of the count of
        // 1 expected below.
        form.update_from(board("1.3.0"), &status);
        QSignalSpy edited(&form, &ConfigDialog::edited);

        // Only the number changes, not the text of the preset reading. The selector must therefore
        // follow preset_value, and 5 is its last row.
        if (reading == "preset")
            status.preset_value = 5;
        else if (reading == "unknown preset")
            status.preset_value = 9;
        else if (reading == "encrypted")
            status.encrypted = true;  // the passphrase reading still says encryption is off
        else if (reading == "identifier")
            status.identifier = fixtures::value("123456");
        else if (reading == "lang0")
            status.streams[0].lang = fixtures::value("fra");
        else
            status.streams[0].name = fixtures::placeholder("(the board answered with no value)");
        form.update_from(board("1.3.0"), &status);
        // Exactly one signal shows that the changed reading touched its own field and no
        // neighbour. The repeated refresh then shows that the new reading was remembered.
        QCOMPARE(edited.count(), 1);
        form.update_from(board("1.3.0"), &status);
        QCOMPARE(edited.count(), 1);

        if (reading == "preset")
            QCOMPARE(form.settings().preset, std::optional<int>(5));
        if (reading == "unknown preset") {  // no item carries it: the placeholder shows
            QCOMPARE(form.preset_selector()->currentIndex(), -1);
            // With no current row the settings carry an empty optional. A 0 or a -1 here would be
            // taken for a preset number.
            QCOMPARE(form.settings().preset, std::optional<int>());
        }
        if (reading == "name0") {
            // The board answered, but with no value: the old name is cleared and the placeholder
            // says "not set", which differs from both an unread and a failed read.
            QCOMPARE(form.name_field(0)->text(), QString());
            QCOMPARE(form.name_field(0)->placeholderText(), QString("not set"));
        }
    }

    // The board's numbers are 64-bit: one that no item holds selects nothing, however it would
    // read cut to 32 bits.
    void a_preset_no_item_holds_selects_nothing_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<int>("row");  // -1: none, and the placeholder shows
        // The cast comes before the shift because a 32-bit int cannot be shifted by 32 places.
        const qint64 wrap = qint64(1) << 32;
        QTest::newRow("2") << qint64(2) << 2;
        QTest::newRow("5") << qint64(5) << 5;
        // 0 is the first preset and must select row 0; it must not be treated as "no value".
        QTest::newRow("0") << qint64(0) << 0;
        QTest::newRow("6") << qint64(6) << -1;
        // 2^32 + 2 is 4294967298, whose low 32 bits are 2. A number narrowed to int before the
        // lookup would wrongly select row 2.
        QTest::newRow("2^32 + 2") << wrap + 2 << -1;
        QTest::newRow("2^32") << wrap << -1;
        QTest::newRow("-1") << qint64(-1) << -1;
        // -2^32 + 2 is -4294967294, and its low 32 bits are again 2, so the negative side needs
        // the same care.
        QTest::newRow("-2^32 + 2") << -wrap + 2 << -1;
    }
    void a_preset_no_item_holds_selects_nothing()
    {
        QFETCH(qint64, number);
        QFETCH(int, row);
        ConfigDialog form("k");
        BoardStatus status = stereo_board();
        form.update_from(board("1.3.0"), &status);
        // The start is row 3, which no data row expects, so a refresh that failed to move the
        // selection would be caught.
        QCOMPARE(form.preset_selector()->currentIndex(), 3);

        status.preset = fixtures::value(QString::number(number));
        status.preset_value = number;
        // The second pass repeats an unchanged reading: a preset without a row must stay
        // unselected and not fall back to an earlier selection.
        for (int refresh = 0; refresh < 2; ++refresh) {
            form.update_from(board("1.3.0"), &status);
            QCOMPARE(form.preset_selector()->currentIndex(), row);
            QCOMPARE(form.settings().preset, row < 0 ? std::optional<int>() : std::optional<int>(row));
        }
        if (row < 0)
            QCOMPARE(form.preset_selector()->currentText(), QString());
    }

    // Locking disables the fields, which takes the keyboard focus away; the field the user was
    // typing in keeps the text typed for as long as the lock lasts, while the others show the
    // board's values again.
    void the_field_being_typed_in_keeps_its_text_through_a_lock_data()
    {
        QTest::addColumn<QString>("field");
        for (const char* field : {"identifier", "code", "lang0", "name0"})
            QTest::newRow(field) << QString(field);
    }
    void the_field_being_typed_in_keeps_its_text_through_a_lock()
    {
        QFETCH(QString, field);
        QWidget host;
        // The host owns the form, so it is destroyed with the stack object. The Qt::Widget flag
        // below turns the dialog into an ordinary child that can sit in the host's layout.
        auto* form = new ConfigDialog("k", &host);
        form->setWindowFlags(Qt::Widget);
        (new QVBoxLayout(&host))->addWidget(form);
        host.show();
        // Keyboard focus is only given inside an active window, so the focus steps below depend on
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(&host));

        BoardStatus status = stereo_board();
        status.encrypted = true;
        status.code = fixtures::value(PASSPHRASE);
        form->update_from(board("1.3.0"), &status);
        QLineEdit* typed = field == "identifier" ? form->identifier_field()
                           : field == "code"     ? form->code_field()
                           : field == "lang0"    ? form->language_field(0)
                                                 : form->name_field(0);
        // A second field the user is not in, for contrast. It is the identifier, except when the
        // identifier is the one being typed in; then the stream name takes its place.
        QLineEdit* other = field == "identifier" ? form->name_field(0) : form->identifier_field();
        const QString board_value = typed->text();
        const QString other_value = other->text();
        // Both board values must be non-empty; otherwise a field that was merely cleared would
        // pass for one that was restored.
        QVERIFY(!board_value.isEmpty() && !other_value.isEmpty());

        // An edit made without focus. It must be lost when the lock starts, while the text typed
        // below is kept.
        other->setText("ABD");
        typed->setFocus();
        QTRY_VERIFY(typed->hasFocus());
        // Selecting everything makes the typed letters replace the board's value instead of being
        // added to it.
        typed->selectAll();
        QTest::keyClicks(typed, "ABC");
        QCOMPARE(typed->text(), QString("ABC"));

        // The first locked refresh disables the field and so takes its focus away. On the second
        // the focus is already gone, so the form has to remember which field was in use when the
        // lock began.
        for (int refresh = 0; refresh < 2; ++refresh) {
            form->update_from(board("1.3.0"), &status, true);
            QVERIFY(!typed->isEnabled());
            QCOMPARE(typed->text(), QString("ABC"));
            QCOMPARE(other->text(), other_value);
        }
        // Unlocked, the board still reporting what it did: the user's text stays.
        form->update_from(board("1.3.0"), &status);
        QVERIFY(typed->isEnabled());
        QCOMPARE(typed->text(), QString("ABC"));
        // Locked again without the user in the field, the board's value comes back.
        form->update_from(board("1.3.0"), &status, true);
        // The earlier lock took the focus and unlocking did not return it, so this new lock finds
        // nobody in the field and restores the board's value.
        QCOMPARE(typed->text(), board_value);
    }

    // A field whose firmware floor the board is below shows an empty field and the floor's
    // tooltip, whether the board was never asked for it (stream names) or is asked and refuses
    // (the identifier, languages); at or above the floor a read not answered yet says "Reading…"
    // and a refused one says so. Both subgroups' fields alike.
    void placeholders_over_the_floors_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("reading");  // "unread" or "refused"
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("tip");  // checked where the placeholder is empty
        const QString unread = UNREAD;
        const QString refused = REFUSED;
        // The identifier from 1.2.0 on.
        QTest::newRow("identifier, 1.0.0, unread") << "1.0.0" << "identifier" << "unread" << "" << id("1.0.0");
        QTest::newRow("identifier, 1.0.0, refused") << "1.0.0" << "identifier" << "refused" << "" << id("1.0.0");
        QTest::newRow("identifier, 1.1.0, unread") << "1.1.0" << "identifier" << "unread" << "" << id("1.1.0");
        QTest::newRow("identifier, 1.1.0, refused") << "1.1.0" << "identifier" << "refused" << "" << id("1.1.0");
        // The first release at the floor: the same unanswered read now shows "Reading…". The tip
        // is left empty because the test compares it only when the placeholder is empty.
        QTest::newRow("identifier, 1.2.0, unread") << "1.2.0" << "identifier" << "unread" << unread << "";
        QTest::newRow("identifier, 1.2.0, refused") << "1.2.0" << "identifier" << "refused" << refused << "";
        // Stream languages from 1.1.0 on.
        QTest::newRow("language, 1.0.0, unread") << "1.0.0" << "language" << "unread" << "" << lang("1.0.0");
        // 1.0.9 is the last release tried below the language floor; together with the 1.1.0 rows
        // it marks the edge from both sides.
        QTest::newRow("language, 1.0.9, refused") << "1.0.9" << "language" << "refused" << "" << lang("1.0.9");
        QTest::newRow("language, 1.1.0, unread") << "1.1.0" << "language" << "unread" << unread << "";
        QTest::newRow("language, 1.1.0, refused") << "1.1.0" << "language" << "refused" << refused << "";
        // Stream names from 1.2.2 on.
        QTest::newRow("name, 1.0.9, unread") << "1.0.9" << "name" << "unread" << "" << name("1.0.9");
        QTest::newRow("name, 1.2.1, unread") << "1.2.1" << "name" << "unread" << "" << name("1.2.1");
        // Even a refusal stays out of the placeholder below the floor, since the tooltip already
        // gives the real reason.
        QTest::newRow("name, 1.2.1, refused") << "1.2.1" << "name" << "refused" << "" << name("1.2.1");
        QTest::newRow("name, 1.2.2, unread") << "1.2.2" << "name" << "unread" << unread << "";
        QTest::newRow("name, 1.3.0, refused") << "1.3.0" << "name" << "refused" << refused << "";
    }
    void placeholders_over_the_floors()
    {
        QFETCH(QString, firmware);
        QFETCH(QString, field);
        QFETCH(QString, reading);
        QFETCH(QString, placeholder);
        QFETCH(QString, tip);
        BoardStatus status;
        // Reporting two subgroups makes both offered without a dual mono choice, so the two fields
        // of a subgroup pair can be compared alike.
        status.subgroups = fixtures::value("2");
        status.subgroup_count = 2;
        // A default Reading has never been answered, and failed() around it is a refusal with no
        // earlier value. These are the two cases behind UNREAD and REFUSED.
        const ostravel::Reading read =
            reading == "refused" ? fixtures::failed(ostravel::Reading()) : ostravel::Reading();
        for (int subgroup : {0, 1}) {
            if (field == "identifier")
                status.identifier = read;
            else
                (field == "name" ? status.streams[subgroup].name : status.streams[subgroup].lang) = read;
        }

        ConfigDialog form("k");
        // Refreshing twice shows that the placeholder is stable and not just the result of the
        // first load.
        for (int refresh = 0; refresh < 2; ++refresh)
            form.update_from(board(firmware), &status);
        const QList<QLineEdit*> shown = field == "identifier" ? QList<QLineEdit*>{form.identifier_field()}
                                        : field == "name" ? QList<QLineEdit*>{form.name_field(0), form.name_field(1)}
                                                          : QList<QLineEdit*>{form.language_field(0), form.language_field(1)};
        for (QLineEdit* edit : shown) {
            QCOMPARE(edit->placeholderText(), placeholder);
            QCOMPARE(edit->text(), QString());
            // An empty field below the floor keeps the floor's tooltip.
            if (placeholder.isEmpty()) {
                QVERIFY(!edit->isEnabled());
                // The expected tip goes through plain_tip because that is the form in which the
                // dialog quotes a firmware text in a tooltip.
                QCOMPARE(edit->toolTip(), ostravel::gui::plain_tip(tip));
            }
        }
        // Once an update lifts the board past the floor, the fields read again.
        form.update_from(board("1.3.0"), &status);
        // The status is the same as before and only the firmware changed, so the placeholders must
        // be worked out on each refresh and not only when a reading changes.
        for (QLineEdit* edit : shown)
            QCOMPARE(edit->placeholderText(), reading == "refused" ? REFUSED : UNREAD);
    }

    // Below the floor, a value the board did report is still loaded.
    void answers_below_the_floor_still_show_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::newRow("identifier") << "identifier" << "ABCDEF";
        QTest::newRow("language") << "language" << "deu";
        QTest::newRow("name") << "name" << "Hall A";
    }
    void answers_below_the_floor_still_show()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        BoardStatus status;
        status.subgroups = fixtures::value("1");
        status.subgroup_count = 1;
        // A reference to the chosen reading inside status, so the assignment below changes the
        // status itself and not a copy.
        ostravel::Reading& reading = field == "identifier" ? status.identifier
                                     : field == "name"     ? status.streams[0].name
                                                           : status.streams[0].lang;
        reading = fixtures::value(value);
        ConfigDialog form("k");
        // 1.0.0 is below the floors of all three fields. The gate disables a field but does not
        // discard an answer that did arrive.
        form.update_from(board("1.0.0"), &status);
        QLineEdit* shown = field == "identifier" ? form.identifier_field()
                           : field == "name"     ? form.name_field(0)
                                                 : form.language_field(0);
        QCOMPARE(shown->text(), value);
        QCOMPARE(shown->placeholderText(), QString());
    }

    void a_busy_field_is_left_alone()
    {
        QWidget host;
        auto* form = new ConfigDialog("k", &host);
        form->setWindowFlags(Qt::Widget);
        (new QVBoxLayout(&host))->addWidget(form);
        host.show();
        QVERIFY(QTest::qWaitForWindowActive(&host));

        BoardStatus status = stereo_board();
        form->update_from(board("1.3.0"), &status);

        // A field with the keyboard focus keeps its content whatever the board reports.
        form->identifier_field()->setFocus();
        // Focus can arrive through the event loop, so the check is retried until it does.
        QTRY_VERIFY(form->identifier_field()->hasFocus());
        status.identifier = fixtures::value("ABCDEF");
        form->update_from(board("1.3.0"), &status);
        QCOMPARE(form->identifier_field()->text(), QString("00BEEF"));
        form->language_field(0)->setFocus();
        QTRY_VERIFY(!form->identifier_field()->hasFocus());
        // The reading skipped while the field had focus is loaded now, although the status has not
        // changed since. A skipped reading must therefore not be recorded as already loaded.
        form->update_from(board("1.3.0"), &status);
        QCOMPARE(form->identifier_field()->text(), QString("ABCDEF"));

        // So does the preset selector while its list is open.
        status.preset_value = 1;
        form->preset_selector()->showPopup();
        QTRY_VERIFY(form->preset_selector()->view()->isVisible());
        form->update_from(board("1.3.0"), &status);
        // Changing the row under an open list would move the selection while the user is choosing.
        // The new preset 1 waits, and the refresh after the list closes applies it.
        QCOMPARE(form->preset_selector()->currentIndex(), 3);
        form->preset_selector()->hidePopup();
        QTRY_VERIFY(!form->preset_selector()->view()->isVisible());
        form->update_from(board("1.3.0"), &status);
        QCOMPARE(form->preset_selector()->currentIndex(), 1);
    }
};

// Generates main() with an application object, which the widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestConfigRefresh)
#include "tst_config_refresh.moc"
