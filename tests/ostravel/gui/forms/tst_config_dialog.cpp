// The Source settings form as built: its fields, rows, the signal every change raises, the
// user's settings and the subgroup captions. The refresh from a board is tst_config_refresh.

#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/status/vocabulary.h"
#include "support/status_fixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using ostravel::BoardStatus;
using ostravel::forms::ConfigDialog;
using ostravel::forms::FormBoard;
namespace fixtures = ostravel::test;

namespace {

// Drives the form from two sides: tests type into its widgets or set them, or hand update_from a
// firmware record and a status filled by the fixtures. The results are read back through
// settings(), the row visibility and a spy on the edited signal. Order matters in the set-up: the
// encryption box is ticked before a passphrase is typed, because that field starts disabled, and
// spies are created late so that preparation is not counted. The captions are checked through a
// static function that needs no form.
const QString UNREAD = QString::fromUtf8("Reading\u2026");

// A board that takes every control action, on firmware that offers everything.
FormBoard ready_board()
{
    return {QStringLiteral("1.3.0"), std::nullopt};
}

// Maps the names used in test data to widgets, so that one test body can serve six fields. Any
// other name ends at the second name field, so a new data row needs its own branch here.
QLineEdit* line_edit(ConfigDialog& form, const QString& which)
{
    if (which == "code")
        return form.code_field();
    if (which == "identifier")
        return form.identifier_field();
    if (which == "lang0")
        return form.language_field(0);
    if (which == "lang1")
        return form.language_field(1);
    if (which == "name0")
        return form.name_field(0);
    return form.name_field(1);
}

}  // namespace

class TestConfigDialog : public QObject
{
    Q_OBJECT
private slots:
    void a_new_form_shows_nothing_read()
    {
        ConfigDialog form("board-1");
        QCOMPARE(form.key, QString("board-1"));
        QCOMPARE(form.windowTitle(), QString("Broadcast settings"));
        QVERIFY(!form.isModal());

        QComboBox* preset = form.preset_selector();
        // Index -1 means that nothing is chosen, which is also when a combo box shows its
        // placeholder. settings() then reports no preset.
        QCOMPARE(preset->currentIndex(), -1);
        QCOMPARE(preset->placeholderText(), UNREAD);
        const QStringList names{"16 kHz, low latency", "16 kHz, high reliability", "48 kHz, low latency",
                                "48 kHz, high reliability", "24 kHz, low latency", "24 kHz, high reliability"};
        QCOMPARE(preset->count(), 6);
        for (int row = 0; row < 6; ++row) {
            QCOMPARE(preset->itemText(row), names[row]);
            // The item data equals the row number, so the order of the names carries meaning: row
            // 4 is "24 kHz, low latency" and is reported as preset 4.
            QCOMPARE(preset->itemData(row), QVariant(row));
        }
        QVERIFY(preset->minimumWidth() >= 260);

        QVERIFY(!form.encrypted_box()->isChecked());
        QCOMPARE(form.encrypted_box()->text(), QString("Encrypted"));
        QVERIFY(!form.code_field()->isEnabled());
        QCOMPARE(form.code_field()->placeholderText(), QString("Passphrase (exactly 16 characters)"));
        QCOMPARE(form.code_field()->width(), 220);
        QCOMPARE(form.code_field()->echoMode(), QLineEdit::Normal);
        QCOMPARE(form.identifier_field()->maxLength(), 6);
        QCOMPARE(form.identifier_field()->width(), 100);
        QCOMPARE(form.identifier_field()->placeholderText(), UNREAD);
        QCOMPARE(form.identifier_field()->toolTip(),
                 QString("Six hexadecimal digits, at most FFFFFF. A value here overrides the board's own identifier."));
        for (int subgroup : {0, 1}) {
            QCOMPARE(form.language_field(subgroup)->maxLength(), 3);
            QCOMPARE(form.language_field(subgroup)->width(), 70);
            QCOMPARE(form.language_field(subgroup)->placeholderText(), UNREAD);
            QCOMPARE(form.name_field(subgroup)->maxLength(), 32);
            QVERIFY(form.name_field(subgroup)->minimumWidth() >= 220);
            QCOMPARE(form.language_label(subgroup), QString("Language:"));
            QCOMPARE(form.name_label(subgroup), QString("Stream name:"));
            QCOMPARE(form.caption_text(subgroup), QString());
        }
        QCOMPARE(form.code_note_text(), QString());
        // No subgroup is offered until update_from has run, even though the fields for both
        // already exist.
        QVERIFY(form.offered_languages().empty());
        QVERIFY(!form.locked());

        // Quality, identifier and the encryption line show; no subgroup is offered yet.
        QVERIFY(form.quality_visible());
        QVERIFY(form.advanced_rows_visible());
        QVERIFY(form.encryption_visible());
        for (int subgroup : {0, 1}) {
            // isHidden tells a widget's own state. isVisible would be false for any field here,
            // because the form itself is not on screen.
            QVERIFY(form.language_field(subgroup)->isHidden());
            QVERIFY(form.name_field(subgroup)->isHidden());
        }

        // A refresh must not look like a user's edit, even one that brings no status at all.
        QSignalSpy edited(&form, &ConfigDialog::edited);
        form.update_from(ready_board(), nullptr);
        QCOMPARE(edited.count(), 0);
    }

    void every_change_emits_once_data()
    {
        QTest::addColumn<QString>("field");
        for (const char* field : {"code", "identifier", "lang0", "lang1", "name0", "name1"})
            QTest::newRow(field) << QString(field);
    }
    void every_change_emits_once()
    {
        QFETCH(QString, field);
        ConfigDialog form("k");
        // A disabled passphrase field takes no typed key, so the box is ticked first. This happens
        // before the spy exists, because the tick raises the signal too.
        form.encrypted_box()->setChecked(true);
        QSignalSpy edited(&form, &ConfigDialog::edited);
        QTest::keyClick(line_edit(form, field), Qt::Key_A);
        QCOMPARE(edited.count(), 1);
        // Text set by the program counts like a typed key. The new text has to differ from the "a"
        // already there, since Qt reports a text change only when the text really changes.
        line_edit(form, field)->setText("b");
        QCOMPARE(edited.count(), 2);
    }

    void preset_and_encryption_changes_emit_once()
    {
        ConfigDialog form("k");
        QSignalSpy edited(&form, &ConfigDialog::edited);
        form.preset_selector()->setCurrentIndex(4);
        QCOMPARE(edited.count(), 1);
        QCOMPARE(form.settings().preset, std::optional<int>(4));
        form.preset_selector()->setCurrentIndex(3);
        QCOMPARE(form.settings().preset, std::optional<int>(3));
        QCOMPARE(edited.count(), 2);

        // The enable handler runs before `edited`, so a listener already sees the field enabled.
        bool code_enabled_when_told = false;
        // The flag is written anew at every emission, so it is checked straight after the tick,
        // before the box is cleared again.
        connect(&form, &ConfigDialog::edited, &form,
                [&] { code_enabled_when_told = form.code_field()->isEnabled(); });
        form.encrypted_box()->setChecked(true);
        QCOMPARE(edited.count(), 3);
        QVERIFY(code_enabled_when_told);
        form.encrypted_box()->setChecked(false);
        // The passphrase field follows the box in both directions, and unticking counts as a
        // change of its own.
        QVERIFY(!form.code_field()->isEnabled());
        QCOMPARE(edited.count(), 4);

        // A ticked box that is itself disabled leaves the passphrase disabled, and still tells.
        form.encrypted_box()->setEnabled(false);
        // The passphrase field needs a box that is both ticked and enabled. Disabling the unticked
        // box raised nothing, so the count goes from 4 to 5 through this tick alone.
        form.encrypted_box()->setChecked(true);
        QVERIFY(!form.code_field()->isEnabled());
        QCOMPARE(edited.count(), 5);
    }

    // The user reads a loaded passphrase back and checks one typed to an exact length: the field
    // shows what it holds.
    void the_passphrase_shows_as_typed_and_as_loaded()
    {
        ConfigDialog form("k");
        form.encrypted_box()->setChecked(true);
        // Twelve characters are fewer than the required sixteen, yet the field takes them: the
        // length is not enforced while typing.
        QTest::keyClicks(form.code_field(), "Hall 2 code!");
        // displayText is what the user sees. It would differ from text() if the field masked its
        // content.
        QCOMPARE(form.code_field()->displayText(), QString("Hall 2 code!"));

        BoardStatus status;
        fixtures::read_through(status);
        status.encrypted = true;
        status.code = fixtures::value("0123456789abcdef");
        // A second form keeps the typed text out of the picture, so what it shows can only come
        // from the status.
        ConfigDialog loaded("k");
        loaded.update_from(ready_board(), &status);
        QCOMPARE(loaded.code_field()->text(), QString("0123456789abcdef"));
        QCOMPARE(loaded.code_field()->displayText(), QString("0123456789abcdef"));
    }

    void fields_refuse_text_past_their_limits()
    {
        ConfigDialog form("k");
        form.encrypted_box()->setChecked(true);
        // The input is one character too long for a limit of six, and the surplus last character
        // is dropped. The language (4 typed, 3 kept) and the name (33 typed, 32 kept) go the same
        // way.
        QTest::keyClicks(form.identifier_field(), "ABCDEF1");
        QCOMPARE(form.identifier_field()->text(), QString("ABCDEF"));
        QTest::keyClicks(form.language_field(1), "engl");
        QCOMPARE(form.language_field(1)->text(), QString("eng"));
        QTest::keyClicks(form.name_field(0), QString(33, 'n'));
        QCOMPARE(form.name_field(0)->text(), QString(32, 'n'));
        // The passphrase has no such limit, although it must have exactly 16 characters. Cutting
        // it at 16 would silently turn it into a different passphrase.
        QTest::keyClicks(form.code_field(), QString(40, 'c'));
        QCOMPARE(form.code_field()->text(), QString(40, 'c'));
    }

    void escape_leaves_the_form_as_it_is()
    {
        QWidget host;
        // The host owns the form through the parent link, so the test does not delete it.
        auto* form = new ConfigDialog("k", &host);
        // Makes the dialog an ordinary child widget inside the host's layout instead of a window
        // of its own.
        form->setWindowFlags(Qt::Widget);
        auto* layout = new QVBoxLayout(&host);
        layout->addWidget(form);
        host.show();
        // The field can take the keyboard focus only once its window is really shown.
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Set before the spies are created, so this change is not counted as an edit.
        form->identifier_field()->setText("ABC");
        form->identifier_field()->setFocus();
        QSignalSpy edited(form, &ConfigDialog::edited);
        QSignalSpy rejected(form, &QDialog::rejected);
        // A plain QDialog answers Escape by rejecting and hiding itself. Inside another window
        // that would make the form vanish, so hiding, text and both signals are checked.
        QTest::keyClick(form->identifier_field(), Qt::Key_Escape);
        QVERIFY(!form->isHidden());
        QCOMPARE(form->identifier_field()->text(), QString("ABC"));
        QCOMPARE(edited.count(), 0);
        QCOMPARE(rejected.count(), 0);
    }

    // The identifier and subgroup 0 follow the advanced view, and subgroup 1 needs advanced and
    // split together. The encryption line shows when advanced or warned holds: in "basic, warned"
    // it appears alone, so that the user can reach the passphrase the warning is about.
    void rows_follow_advanced_offer_and_warning_data()
    {
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<bool>("split");
        QTest::addColumn<bool>("warned");
        QTest::addColumn<bool>("identifier");
        QTest::addColumn<bool>("encryption");
        QTest::addColumn<bool>("subgroup0");
        QTest::addColumn<bool>("subgroup1");
        // advanced, split, warned -> identifier, encryption line, subgroup 0, subgroup 1
        QTest::newRow("basic, no warning") << false << false << false << false << false << false << false;
        QTest::newRow("basic, warned") << false << false << true << false << true << false << false;
        QTest::newRow("advanced, stereo") << true << false << false << true << true << true << false;
        QTest::newRow("advanced, dual mono") << true << true << false << true << true << true << true;
        QTest::newRow("basic, dual mono") << false << true << false << false << false << false << false;
    }
    void rows_follow_advanced_offer_and_warning()
    {
        QFETCH(bool, advanced);
        QFETCH(bool, split);
        QFETCH(bool, warned);
        QFETCH(bool, identifier);
        QFETCH(bool, encryption);
        QFETCH(bool, subgroup0);
        QFETCH(bool, subgroup1);

        ConfigDialog form("k");
        BoardStatus status;
        fixtures::read_through(status);
        status.encrypted = true;
        // "short" has 5 characters instead of 16, which raises the warning. The other value has
        // exactly 16.
        status.code = fixtures::value(warned ? "short" : "0123456789abcdef");
        form.set_advanced(advanced);
        form.update_from(FormBoard{QStringLiteral("1.2.0"), std::nullopt}, &status, false, split);

        QVERIFY(form.quality_visible());
        QCOMPARE(!form.identifier_field()->isHidden(), identifier);
        QCOMPARE(form.encryption_visible(), encryption);
        // True only when both rows show. In "basic, warned" the encryption line is visible but the
        // identifier is not, so the result is false.
        QCOMPARE(form.advanced_rows_visible(), identifier && encryption);
        const std::array<bool, 2> offered{subgroup0, subgroup1};
        // The language and name fields of a subgroup appear and disappear together.
        for (int subgroup : {0, 1}) {
            QCOMPARE(!form.language_field(subgroup)->isHidden(), offered[subgroup]);
            QCOMPARE(!form.name_field(subgroup)->isHidden(), offered[subgroup]);
        }
        // The row labels go with their fields.
        auto* layout = form.findChild<QFormLayout*>();
        QCOMPARE(!layout->labelForField(form.identifier_field())->isHidden(), identifier);
        QCOMPARE(!layout->labelForField(form.name_field(1))->isHidden(), subgroup1);
        // The offer depends on the split alone, not on the view: the basic cases still offer
        // subgroup 0 although its fields are hidden.
        QCOMPARE(form.offered_languages(), split ? std::vector<int>({0, 1}) : std::vector<int>({0}));

        // Switching the view back and forth lands on the same rows.
        form.set_advanced(!advanced);
        form.set_advanced(advanced);
        QCOMPARE(!form.identifier_field()->isHidden(), identifier);
        QCOMPARE(!form.name_field(0)->isHidden(), subgroup0);
    }

    void settings_trim_all_but_the_passphrase()
    {
        ConfigDialog form("k");
        QCOMPARE(form.settings().preset, std::optional<int>());
        // The row is found by its caption, and the 4 expected below ties that caption to its
        // preset number.
        form.preset_selector()->setCurrentIndex(form.preset_selector()->findText("24 kHz, low latency"));
        form.encrypted_box()->setChecked(true);
        // Spaces at either end may be part of a passphrase, so they have to survive. Trimming them
        // would change the code.
        form.code_field()->setText(" pass phrase ");
        form.identifier_field()->setText(" beef ");
        form.language_field(0)->setText(" en");
        form.language_field(1)->setText("de ");
        form.name_field(0)->setText("  Main ");
        form.name_field(1)->setText("");

        ostravel::forms::SourceSettings expected;
        expected.preset = 4;
        expected.encrypted = true;
        expected.code = " pass phrase ";
        // Only the spaces go: the four digits are neither padded to six nor changed to capitals.
        expected.identifier = "beef";
        expected.languages = {"en", "de"};
        expected.names = {"Main", ""};
        // Compares the settings as a whole, so a field of one subgroup ending up in the other
        // fails here too.
        QVERIFY(form.settings() == expected);
        // Both subgroups travel whether or not they are offered or enabled.
        QVERIFY(form.offered_languages().empty());
    }

    void label_width_lines_up_the_captions()
    {
        ConfigDialog form("k");
        form.set_label_width(137);
        auto* layout = form.findChild<QFormLayout*>();
        // The identifier, language and name rows are still hidden at this point, and their labels
        // must take the width all the same. Otherwise the columns would shift when the rows
        // appear.
        for (QWidget* field : {static_cast<QWidget*>(form.preset_selector()),
                               static_cast<QWidget*>(form.identifier_field()),
                               static_cast<QWidget*>(form.language_field(0)), static_cast<QWidget*>(form.name_field(1))})
            QCOMPARE(layout->labelForField(field)->minimumWidth(), 137);
        // The encryption box is measured itself, not a label beside it, so it has to carry the
        // width to line up with the other captions.
        QCOMPARE(form.encrypted_box()->minimumWidth(), 137);
    }

    // Without a split the caption names both sides. With a split, the board's channel decides if
    // it was read and names a side; otherwise subgroup 0 is left and subgroup 1 right. "board
    // split, its side" expects left for subgroup 1, the opposite of that default, which shows that
    // the board's value was used.
    void captions_name_the_audio_side_data()
    {
        QTest::addColumn<int>("subgroup");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("board");  // "none", "one", "two", "two, channel failed", "two, auto"
        QTest::addColumn<QString>("side");

        QTest::newRow("no status, stereo") << 0 << false << "none" << "left and right";
        QTest::newRow("no status, dual mono, 0") << 0 << true << "none" << "left";
        QTest::newRow("no status, dual mono, 1") << 1 << true << "none" << "right";
        QTest::newRow("board split, its side") << 1 << true << "two, 1 left" << "left";
        QTest::newRow("board split, form stereo: layout wins") << 0 << false << "two, 1 left" << "left and right";
        QTest::newRow("board stereo, its side") << 0 << false << "one" << "left and right";
        QTest::newRow("channel read failed") << 0 << true << "two, channel failed" << "left";
        QTest::newRow("automatic channel") << 1 << true << "two, auto" << "right";
    }
    void captions_name_the_audio_side()
    {
        QFETCH(int, subgroup);
        QFETCH(bool, split);
        QFETCH(QString, board);
        QFETCH(QString, side);

        BoardStatus status;
        if (board == "one") {
            fixtures::read_through(status);
        } else if (board != "none") {
            fixtures::split_read_through(status);
            if (board == "two, 1 left") {
                // Both streams are set to left. Stream 1 serves the split case, and stream 0 the
                // stereo form, whose caption would wrongly read "left" if the board's channel won
                // over the form's layout.
                status.streams[1].channel = fixtures::value("L");
                status.streams[1].channel_value = ostravel::AUD_SRC_LEFT;
                status.streams[0].channel_value = ostravel::AUD_SRC_LEFT;
            } else if (board == "two, channel failed") {
                // The failed read still carries a value for the right side. Subgroup 0 is expected
                // to say left, so a value from a failed read must not reach the caption.
                status.streams[0].channel = fixtures::failed(fixtures::value("R"));
                status.streams[0].channel_value = ostravel::AUD_SRC_RIGHT;
            } else if (board == "two, auto") {
                // An automatic channel names no side, so subgroup 1 falls back to right.
                status.streams[1].channel_value = ostravel::AUD_SRC_AUTO;
            }
        }
        // The null pointer stands for a board without a status, which differs from passing an
        // empty one.
        const BoardStatus* given = board == "none" ? nullptr : &status;
        // For subgroup 1 on the left side the text is "Subgroup 1 (left audio input)".
        QCOMPARE(ConfigDialog::_caption(subgroup, given, split),
                 QString("Subgroup %1 (%2 audio input)").arg(subgroup).arg(side));
    }
};

// Widgets need a running QApplication, which this macro creates before the tests start.
QTEST_MAIN(TestConfigDialog)
#include "tst_config_dialog.moc"
