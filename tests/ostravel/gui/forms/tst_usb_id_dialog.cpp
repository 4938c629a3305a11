// The USB identifier dialog: every keystroke re-checks both fields, Ok only for two valid
// identifiers, the first problem named, and the texts handed back exactly as typed.

#include "ostravel/gui/forms/usb_id_dialog.h"
#include "ostravel/gui/theme/theme.h"
#include "support/squeezed.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using ostravel::forms::UsbIdDialog;

namespace {

// Drives the USB identifier dialog through its fields, buttons and event loop, and compares the Ok
// button, the reason line and the returned texts. Two helpers build the expected reasons, one for
// text that is not 1 to 4 hexadecimal digits and one for an empty field, each taking the field's
// name. Tests start from a dialog that is blank or prefilled with a Pair, and some then send key
// presses. The theme is shared by the application, so the tests that switch it set "native" again
// at their end.
QString not_hex(const QString& field)
{
    return "Unavailable: the " + field + QString::fromUtf8(" must be 1 to 4 hexadecimal digits (0\u20139, A\u2013F), "
                                                           "with no 0x prefix");
}

// An empty field has its own wording, which asks for input. With "vendor ID" it reads
// "Unavailable: enter the vendor ID: 1 to 4 hexadecimal digits".
QString empty(const QString& field)
{
    return "Unavailable: enter the " + field + ": 1 to 4 hexadecimal digits";
}

}  // namespace

class TestUsbIdDialog : public QObject
{
    Q_OBJECT
private slots:
    void each_input_is_judged_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << "" << false;
        // The prefix is refused and not stripped, because x is no hexadecimal digit.
        QTest::newRow("0x prefix") << "0x1915" << false;
        QTest::newRow("four digits") << "1915" << true;
        QTest::newRow("lower case") << "abcd" << true;
        // Blanks at the ends are ignored when judging but not removed: values() must still return
        // " 1915 ". A blank between digits is an error.
        QTest::newRow("blanks around") << " 1915 " << true;
        QTest::newRow("blank between") << "19 15" << false;
        QTest::newRow("five digits") << "12345" << false;
        QTest::newRow("beyond F") << "G1" << false;
        // Short numbers need no leading zeros.
        QTest::newRow("one digit") << "7" << true;
    }
    void each_input_is_judged()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);

        // In the vendor field, with a valid product.
        UsbIdDialog vendor("Hall board", UsbIdDialog::Pair{typed, "530A"});
        QCOMPARE(vendor.ok_button()->isEnabled(), valid);
        // Worked out for valid rows too, but compared only where the typed text is wrong.
        const QString vendor_reason = typed.isEmpty() ? empty("vendor ID") : not_hex("vendor ID");
        QCOMPARE(vendor.reason_text(), valid ? QString() : vendor_reason);
        // problem(), the reason line and the Ok button have to agree: a problem exists exactly
        // when Ok is disabled.
        QCOMPARE(vendor.problem().has_value(), !valid);
        // Values come back exactly as typed, blanks and case kept.
        QCOMPARE(vendor.values(), UsbIdDialog::Pair(typed, "530A"));

        // In the product field, with a valid vendor.
        UsbIdDialog product("Hall board", UsbIdDialog::Pair{"1915", typed});
        QCOMPARE(product.ok_button()->isEnabled(), valid);
        QCOMPARE(product.reason_text(),
                 valid ? QString() : typed.isEmpty() ? empty("product ID") : not_hex("product ID"));

        // Both wrong: only the vendor is named.
        UsbIdDialog both("Hall board", UsbIdDialog::Pair{typed, "XYZ"});
        // XYZ is wrong in every row. With 1915 as vendor the product is named; with 0x1915 both
        // are wrong and the vendor comes first.
        QCOMPARE(both.reason_text(), valid ? not_hex("product ID") : vendor_reason);
    }

    void opens_with_what_it_is_given()
    {
        UsbIdDialog blank("Hall board");
        QCOMPARE(blank.windowTitle(), QString("Change the USB ID"));
        QCOMPARE(blank.vendor_field()->text(), QString());
        QCOMPARE(blank.product_field()->text(), QString());
        QVERIFY(!blank.ok_button()->isEnabled());
        // Both fields are empty, and the one reason given is the vendor's.
        QCOMPARE(blank.reason_text(), empty("vendor ID"));
        // Eight characters leave room beyond the four valid digits, so a mistaken 0x1915 can be
        // entered whole and explained instead of being cut short.
        QCOMPARE(blank.vendor_field()->maxLength(), 8);
        QCOMPARE(blank.vendor_field()->width(), 90);
        QCOMPARE(blank.product_field()->maxLength(), 8);
        QCOMPARE(blank.vendor_field()->placeholderText(), QString());

        UsbIdDialog filled("Hall board", UsbIdDialog::Pair{"1915", "530A"});
        QVERIFY(filled.ok_button()->isEnabled());
        QCOMPARE(filled.reason_text(), QString());
    }

    // The board's name is its own text: shown as typed, never as markup.
    void the_board_name_is_plain_text()
    {
        // As markup this would turn bold and show the entity as a single ampersand; the braces
        // would trip a text template that fills in placeholders.
        const QString name = "<b>Hall</b> &amp; {board}";
        UsbIdDialog dialog(name);
        QLabel* intro = nullptr;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text().startsWith("The USB vendor"))
                intro = label;
        QVERIFY(intro);
        QCOMPARE(intro->text(), "The USB vendor and product IDs " + name + " presents to a computer, in hexadecimal.");
        // The format has to be set explicitly: by default a QLabel guesses, and tags like these
        // would make it choose rich text.
        QCOMPARE(intro->textFormat(), Qt::PlainText);
        QVERIFY(intro->wordWrap());
    }

    void typing_rechecks_at_every_keystroke()
    {
        UsbIdDialog dialog("Hall board", UsbIdDialog::Pair{"1915", "530A"});
        dialog.vendor_field()->clear();
        QVERIFY(!dialog.ok_button()->isEnabled());
        // A single digit is already valid, so Ok comes back at the first key.
        QTest::keyClick(dialog.vendor_field(), Qt::Key_2);
        QVERIFY(dialog.ok_button()->isEnabled());
        QTest::keyClicks(dialog.vendor_field(), "fe3");
        QVERIFY(dialog.ok_button()->isEnabled());
        // The text is now 2fe30, five digits, one more than allowed.
        QTest::keyClick(dialog.vendor_field(), Qt::Key_0);
        QVERIFY(!dialog.ok_button()->isEnabled());
        QCOMPARE(dialog.reason_text(), not_hex("vendor ID"));
        // Five characters are present and eight fit, so 1, 2 and 3 are taken and the 4 is dropped.
        QTest::keyClicks(dialog.vendor_field(), "1234");
        QCOMPARE(dialog.vendor_field()->text(), QString("2fe30123"));  // a ninth character is refused
        QCOMPARE(dialog.reason_text(), not_hex("vendor ID"));
    }

    void the_reason_line_is_muted_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("native") << "native";
        QTest::newRow("mqt") << "mqt";
    }
    void the_reason_line_is_muted()
    {
        QFETCH(QString, theme);
        // Set before the dialog is built, so that its style sheet and the colour looked up below
        // come from the same theme.
        ostravel::theme::apply(theme);
        UsbIdDialog dialog("Hall board");
        QLabel* reason = nullptr;
        // The label is found by its text. This works because the blank dialog has a reason to
        // show; an empty one would match any label without text.
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text() == dialog.reason_text())
                reason = label;
        QVERIFY(reason);
        QCOMPARE(reason->styleSheet(), "color: " + ostravel::theme::colour("muted") + ";");
        QCOMPARE(reason->textFormat(), Qt::PlainText);
        ostravel::theme::apply("native");
    }

    // The reason line appears once the dialog is open, and wraps: the dialog grows for it instead
    // of squeezing the fields above it.
    void the_reason_line_makes_room_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("mqt") << "mqt";
        QTest::newRow("mqt-light") << "mqt-light";
        QTest::newRow("native") << "native";
    }
    void the_reason_line_makes_room()
    {
        QFETCH(QString, theme);
        ostravel::theme::apply(theme);
        // Both identifiers are valid, so there is no reason yet and the heights taken next are
        // those of the undisturbed layout.
        UsbIdDialog dialog("Hall board", UsbIdDialog::Pair{"1915", "520F"});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const int vendor = dialog.vendor_field()->height();
        const int product = dialog.product_field()->height();
        // The starting height must itself be sufficient, or comparing with it later would prove
        // nothing.
        QVERIFY(vendor >= dialog.vendor_field()->minimumSizeHint().height());

        // Selecting first makes ZZ replace 520F instead of being added to it.
        dialog.product_field()->selectAll();
        QTest::keyClicks(dialog.product_field(), "ZZ");
        QCOMPARE(dialog.reason_text(), not_hex("product ID"));
        QCoreApplication::processEvents();
        // The dialog grows through layout events that may take several rounds, so this check is
        // retried until the height is back to its old value. The vendor field is compared after
        // that.
        QTRY_COMPARE(dialog.product_field()->height(), product);
        QCOMPARE(dialog.vendor_field()->height(), vendor);
        QCOMPARE(ostravel::test::squeezed_child(&dialog), QString());
        if (const QByteArray dir = qgetenv("OSTRAVEL_SCREENSHOTS"); !dir.isEmpty())
            dialog.grab().save(QString::fromLocal8Bit(dir) + "/usb_id_reason-" + theme + ".png");
        ostravel::theme::apply("native");
    }

    void only_ok_accepts_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("ok") << "ok";
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("escape") << "escape";
        QTest::newRow("return while invalid") << "return invalid";
        QTest::newRow("return while valid") << "return valid";
    }
    void only_ok_accepts()
    {
        QFETCH(QString, how);
        const bool valid = how != "return invalid";
        // Only the "return invalid" row starts with a bad vendor; the others could all be
        // accepted, so their result depends on the key or button alone.
        UsbIdDialog dialog("Hall board", UsbIdDialog::Pair{valid ? "1915" : "0x1915", "530A"});
        // exec() blocks until the dialog closes, so the action is queued beforehand and runs once
        // the dialog's own event loop has started.
        QTimer::singleShot(0, &dialog, [&] {
            if (how == "ok")
                dialog.ok_button()->click();
            else if (how == "cancel")
                dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
            else if (how == "escape")
                QTest::keyClick(dialog.vendor_field(), Qt::Key_Escape);
            else
                QTest::keyClick(dialog.vendor_field(), Qt::Key_Return);
            if (dialog.isVisible())  // Return on a disabled Ok does nothing; end the test's loop
                dialog.reject();
        });
        const int result = dialog.exec();
        // For "return invalid" the closing reject() gives the result, so the row passes only if
        // Return had not accepted the dialog before.
        QCOMPARE(result == QDialog::Accepted, how == "ok" || how == "return valid");
    }

    void screenshot()
    {
        ostravel::theme::apply("mqt");
        // The prefix makes the vendor invalid, so that the reason line is there to be measured.
        UsbIdDialog dialog("Hall board (A1B2)", UsbIdDialog::Pair{"0x1915", "530A"});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QImage image = dialog.grab().toImage();
        if (const QByteArray dir = qgetenv("OSTRAVEL_SCREENSHOTS"); !dir.isEmpty())
            image.save(QString::fromLocal8Bit(dir) + "/usb_id_dialog.png");
        // The reason line sits under the fields, across the dialog.
        QLabel* reason = nullptr;
        for (QLabel* label : dialog.findChildren<QLabel*>())
            if (label->text() == dialog.reason_text())
                reason = label;
        QVERIFY(reason && reason->isVisible());
        QVERIFY(reason->geometry().top() > dialog.product_field()->geometry().bottom());
        // geometry() is relative to a widget's parent, and the button sits inside the button box,
        // so its position is mapped to the dialog before the two are compared.
        QVERIFY(dialog.ok_button()->mapTo(&dialog, QPoint(0, 0)).y() > reason->geometry().bottom());
        ostravel::theme::apply("native");
    }
};

QTEST_MAIN(TestUsbIdDialog)
#include "tst_usb_id_dialog.moc"
