// The Source settings form's passphrase warning: shown beside the passphrase when the board holds
// one that no sink on its firmware can take, telling its length and never the passphrase; and
// the form as a user sees it.

#include "ostravel/gui/forms/config_dialog.h"
#include "ostravel/gui/theme/theme.h"
#include "support/status_fixtures.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using ostravel::BoardStatus;
using ostravel::forms::ConfigDialog;
using ostravel::forms::FormBoard;
namespace fixtures = ostravel::test;

// Feeds the settings form made-up board states and reads back its warning, tooltips and visible
// rows. Each run applies a theme, builds a ConfigDialog, fills a BoardStatus and passes it with a
// firmware version to update_from(), after which the form's accessors are compared with the
// expected texts. The table covers the combinations of firmware, encryption and kind of answer;
// the last test shows the form and measures it on screen. The theme is shared by the whole
// application, so cleanup() resets it between runs.
Q_DECLARE_METATYPE(std::optional<bool>)

namespace {

// Eight characters are too few where exactly 16 are required but fit the range of 4 to 16, so one
// text serves both outcomes. It resembles no wording of the form, so finding it in a hint means it
// leaked.
const QString PASSPHRASE = QStringLiteral("s3cr3t!!");  // 8 characters

FormBoard board(const QString& firmware)
{
    return {firmware, std::nullopt};
}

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

// Every tooltip and placeholder the form shows, for checks of what must never appear in them.
QStringList shown_hints(const ConfigDialog& form)
{
    QStringList hints;
    // findChildren() descends through all levels, so widgets nested inside other widgets are
    // covered as well.
    for (const QWidget* w : form.findChildren<QWidget*>())
        hints << w->toolTip();
    for (const QLineEdit* field : form.findChildren<QLineEdit*>())
        hints << field->placeholderText();
    return hints;
}

}  // namespace

class TestPassphraseWarning : public QObject
{
    Q_OBJECT
private slots:
    // QTest calls this after every test function and every data row, even when a check failed and
    // returned early, so no theme carries over into the next run.
    void cleanup() { ostravel::theme::apply(QStringLiteral("native")); }

    void passphrase_warning_data()
    {
        QTest::addColumn<QString>("firmware");
        QTest::addColumn<std::optional<bool>>("encrypted");
        // The part before the colon picks the kind of answer and the rest is the stored text.
        QTest::addColumn<QString>("code");  // "value:…", "failed:…", "placeholder", "unrecognised"
        QTest::addColumn<QString>("note");

        const auto too = [](int length) {
            return QString("The board reports a %1-character passphrase. A sink on this firmware accepts only 16, so "
                           "nothing can join this broadcast until it is changed.")
                .arg(length);
        };
        QTest::newRow("fixed length, 8 stored") << "1.2.0" << std::optional<bool>(true) << "value:" + PASSPHRASE << too(8);
        QTest::newRow("fixed length, 16 stored") << "1.2.0" << std::optional<bool>(true) << "value:0123456789abcdef"
                                                 << "";
        // Sixteen is an exact length and not a minimum, so 20 characters are refused like 8.
        QTest::newRow("fixed length, 20 stored")
            << "1.2.0" << std::optional<bool>(true) << "value:0123456789abcdefghij" << too(20);
        // The same 8 characters that warn on 1.2.0 lie within the 4 to 16 that this firmware
        // takes.
        QTest::newRow("range, 8 stored") << "1.2.1" << std::optional<bool>(true) << "value:" + PASSPHRASE << "";
        QTest::newRow("encryption off") << "1.2.0" << std::optional<bool>(false) << "value:" + PASSPHRASE << "";
        // Only encryption read as on leads to a warning; a state not read yet is not taken for on.
        QTest::newRow("encryption unread") << "1.2.0" << std::optional<bool>() << "value:" + PASSPHRASE << "";
        QTest::newRow("placeholder answer") << "1.2.0" << std::optional<bool>(true) << "placeholder" << "";
        // The answer carries the 8-character passphrase as its raw text, yet an answer that was
        // not understood gives no length to judge.
        QTest::newRow("unrecognised answer") << "1.2.0" << std::optional<bool>(true) << "unrecognised" << "";
        // A failed read leaves the earlier value in place, and that value is still judged.
        QTest::newRow("failed read keeps its text") << "1.2.0" << std::optional<bool>(true)
                                                    << "failed:" + PASSPHRASE << too(8);
        // This firmware is too old for encryption, so the tooltip opens with the reason it is
        // unavailable, and the warning follows all the same.
        QTest::newRow("withheld encryption still warns")
            << "1.0.9" << std::optional<bool>(true) << "value:" + PASSPHRASE << too(8);
    }

    void passphrase_warning()
    {
        QFETCH(QString, firmware);
        QFETCH(std::optional<bool>, encrypted);
        QFETCH(QString, code);
        QFETCH(QString, note);

        ostravel::theme::apply(QStringLiteral("mqt"));
        ConfigDialog form("k");
        BoardStatus status = stereo_board();
        status.encrypted = encrypted;
        // mid() cuts the prefix off by its length, 6 for "value:" and 7 for "failed:", so a
        // renamed prefix needs a new number. Any other text ends up in the last branch as
        // unrecognised.
        if (code.startsWith("value:"))
            status.code = fixtures::value(code.mid(6));
        else if (code.startsWith("failed:"))
            status.code = fixtures::failed(fixtures::value(code.mid(7)));
        else if (code == "placeholder")
            status.code = fixtures::placeholder("off");
        else
            status.code = fixtures::unrecognised(PASSPHRASE);
        // With the advanced rows off, a visible encryption row can only be due to the warning,
        // which is what the visibility check below relies on.
        form.set_advanced(false);
        form.update_from(board(firmware), &status);

        QCOMPARE(form.code_note_text(), note);
        // Shown while warned, beside the passphrase, even with the advanced rows hidden.
        QCOMPARE(form.encryption_visible(), !note.isEmpty());
        // The length rule depends on the firmware alone. 1.0.9 and 1.2.0 have their own wording,
        // and the remaining version in the table, 1.2.1, gets the range.
        const QString clause = firmware == "1.0.9"
                                   ? unavailable("broadcast encryption needs firmware 1.2, and this board reports 1.0.9")
                                   : firmware == "1.2.0"
                                         ? "exactly 16 characters, the one length this board's firmware (1.2.0) accepts"
                                         : QString::fromUtf8("4\u201316 characters");
        // Without a warning the tooltip is the rule alone; with one, the note is joined on after a
        // full stop.
        QCOMPARE(form.code_field()->toolTip(), note.isEmpty() ? clause : clause + ". " + note);
        // Lengths only: the passphrase itself is in no tooltip or placeholder.
        QVERIFY(!shown_hints(form).join('\n').contains(PASSPHRASE));

        QLabel* glyph = nullptr;
        // The label is recognised by its tooltip. An empty note would match every label that has
        // no tooltip, so the search is skipped for it.
        for (QLabel* l : form.findChildren<QLabel*>())
            if (l->toolTip() == note && !note.isEmpty())
                glyph = l;
        if (!note.isEmpty()) {
            QVERIFY(glyph);
            QCOMPARE(glyph->text(), QString::fromUtf8("\u26a0"));
            // The form is not shown in this test, so isVisible() would be false for every child.
            // isHidden() tells whether the label itself was hidden.
            QVERIFY(!glyph->isHidden());
            QCOMPARE(glyph->styleSheet(),
                     "color: " + ostravel::theme::state_colour("identifying", "#c8891a") + ";");
        }
        // The warning goes when the board's passphrase is fixed.
        status.code = fixtures::value("0123456789abcdef");
        // Updates the same form again, to prove that an earlier warning is withdrawn and the row
        // hidden, not just absent from a new form.
        form.update_from(board(firmware), &status);
        QCOMPARE(form.code_note_text(), QString());
        QVERIFY(!form.encryption_visible());
    }

    // A look at the form as a user sees it: sizes and a sampled colour, never a whole image.
    void screenshot()
    {
        ostravel::theme::apply(QStringLiteral("mqt"));
        ConfigDialog form("k");
        // Has to come before show(), because changing the window flags hides a widget.
        form.setWindowFlags(Qt::Widget);
        BoardStatus status;
        fixtures::split_read_through(status);
        status.encrypted = true;
        status.code = fixtures::value(PASSPHRASE);
        form.update_from(board("1.2.0"), &status, false, true);
        form.show();
        // Sizes and colours mean something only once the window has been laid out and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QImage image = form.grab().toImage();
        // The picture is saved only when the environment names a directory; the checks below do
        // not depend on it.
        if (const QByteArray dir = qgetenv("OSTRAVEL_SCREENSHOTS"); !dir.isEmpty())
            image.save(QString::fromLocal8Bit(dir) + "/config_dialog.png");
        // The form must be wide enough for a label and its field side by side, and taller than
        // nine fields, so that rows are not crushed.
        QVERIFY(form.width() >= form.name_field(0)->width() + form.findChild<QFormLayout*>()->labelForField(form.name_field(0))->width());
        QVERIFY(form.height() > 9 * form.identifier_field()->height());

        QLabel* glyph = nullptr;
        for (QLabel* l : form.findChildren<QLabel*>())
            if (l->text() == QString::fromUtf8("\u26a0"))
                glyph = l;
        QVERIFY(glyph && glyph->isVisible());
        const QColor warning(ostravel::theme::state_colour("identifying", "#c8891a"));
        const QImage mark = glyph->grab().toImage();
        bool coloured = false;
        for (int y = 0; y < mark.height() && !coloured; ++y)
            for (int x = 0; x < mark.width() && !coloured; ++x) {
                // Smooth glyph edges blend with the background, so each channel may be off by up
                // to 23. For #c8891a, red 200 allows 177 to 223. One matching pixel is enough and
                // ends both loops.
                const QColor c = mark.pixelColor(x, y);
                coloured = qAbs(c.red() - warning.red()) < 24 && qAbs(c.green() - warning.green()) < 24 &&
                           qAbs(c.blue() - warning.blue()) < 24;
            }
        QVERIFY(coloured);
    }
};

QTEST_MAIN(TestPassphraseWarning)
#include "tst_passphrase_warning.moc"
