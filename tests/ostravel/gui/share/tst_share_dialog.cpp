/*
 * Drives the share dialog with simulated clicks and key presses and reads the outcome from its
 * buttons, its labels, the clipboard and the files it writes. For an encrypted broadcast the
 * dialog opens with the code concealed and saving and copying disabled, until the show button
 * reveals it. Saving asks a path picker passed to the constructor, for which Picker answers, so
 * these tests need no file dialog. The clipboard and the theme outlive a single test: tests that
 * expect an untouched clipboard first put "before" on it, and cleanup resets the theme.
 */
#include "ostravel/gui/share/share_dialog.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/sessionlog/redact.h"
#include "support/metatypes.h"
#include "support/squeezed.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using ostravel::bau::Share;
using ostravel::gui::ShareDialog;

namespace {

const QString URI = "BLUETOOTH:UUID:184F;BN:SGFsbCBC;HQ:1;BI:00ABCD;BC:c2VjcmV0MTIz;;";
const QByteArray PNG_SIGNATURE = QByteArray::fromHex("89504e470d0a1a0a");

// Stands in for the save-file dialog: answers with a scripted path and records every question.
struct Picker
{
    // An unset answer means that the picker was cancelled. It is read when the picker is called
    // and not when fn() is, so a test can change it between two clicks.
    std::optional<QString> answer;
    QList<QPair<QString, QString>> asked;  // suggested name, filter

    ostravel::gui::PathPicker fn()
    {
        // The returned function holds a pointer to this Picker, so the Picker must stay where it
        // is and outlive the dialog. The tests declare it before the dialog, which is therefore
        // destroyed first.
        return [this](const QString& suggested, const QString& filter) {
            asked.append({suggested, filter});
            return answer;
        };
    }
};

// Compares the text exactly and gives the first match, or null if no label holds it. Several
// callers dereference the result at once, so a reworded caption must be changed there too.
QLabel* label_showing(const ShareDialog& dialog, const QString& text)
{
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// Whether the code label paints the whole symbol, quiet zone included, pixel for pixel.
bool code_painted_whole(const ShareDialog& dialog)
{
    auto* label = dialog.findChild<QLabel*>("shareCode");
    // Both images are brought to one format because QImage's comparison takes the format into
    // account.
    const QImage symbol = dialog.code_image().convertToFormat(QImage::Format_RGB32);
    const QImage shot = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Works out where a pixmap of the symbol's size belongs under the label's own alignment and
    // direction. If the label is smaller than the symbol, the rectangle reaches beyond
    // contentsRect and the result is false before any pixels are compared.
    const QRect where =
        QStyle::alignedRect(label->layoutDirection(), label->alignment(), symbol.size(), label->contentsRect());
    return label->contentsRect().contains(where) && shot.copy(where) == symbol;
}

QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestShareDialog : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after every test function and data row, so a theme applied by one row
    // does not carry over to the next.
    void cleanup() { ostravel::theme::apply("native"); }

    void opens_concealed_only_when_encrypted_data()
    {
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("encrypted") << true;
        QTest::newRow("not encrypted") << false;
    }
    void opens_concealed_only_when_encrypted()
    {
        QFETCH(bool, encrypted);
        ShareDialog dialog(Share{URI, "Hall B", encrypted});
        const bool revealed = !encrypted;
        QCOMPARE(dialog.code_visible(), revealed);
        // isHidden looks at the widget's own flag. isVisible would be false for every child here,
        // because this test does not show the dialog itself.
        QCOMPARE(!dialog.show_button()->isHidden(), encrypted);
        QCOMPARE(dialog.warning_text(),
                 encrypted ? QString::fromUtf8("\u26a0 This broadcast is encrypted, and the code contains its "
                                               "passphrase. Anyone who sees or photographs the code can read it.")
                           : QString());
        QCOMPARE(label_showing(dialog, "Scan this code with a phone to join the broadcast.")->isHidden(), encrypted);
        QCOMPARE(dialog.save_png_button()->isEnabled(), revealed);
        QCOMPARE(dialog.save_svg_button()->isEnabled(), revealed);
        QCOMPARE(dialog.copy_button()->isEnabled(), revealed);
        QCOMPARE(dialog.name_text(), QString("Hall B"));
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Share broadcast \u2014 Hall B"));
    }

    void show_code_reveals_for_good()
    {
        ShareDialog dialog(Share{URI, "Hall B", true});
        QTest::mouseClick(dialog.show_button(), Qt::LeftButton);
        QVERIFY(dialog.show_button()->isHidden());
        QVERIFY(dialog.code_visible());
        QVERIFY(!label_showing(dialog, "Scan this code with a phone to join the broadcast.")->isHidden());
        QVERIFY(dialog.save_png_button()->isEnabled());
        QVERIFY(dialog.save_svg_button()->isEnabled());
        QVERIFY(dialog.copy_button()->isEnabled());
        // The reveal does not take the warning away, since the code now on view still contains the
        // passphrase.
        QVERIFY(!dialog.warning_text().isEmpty());
    }

    void nothing_leaves_before_the_reveal()
    {
        QGuiApplication::clipboard()->setText("before");
        Picker picker;
        picker.answer = QString("/nowhere/code.png");
        ShareDialog dialog(Share{URI, "Hall B", true}, nullptr, picker.fn());
        for (QPushButton* b : {dialog.save_png_button(), dialog.save_svg_button(), dialog.copy_button()}) {
            // A simulated mouse press and a direct click() reach a button by different routes, and
            // a disabled button ignores both.
            QTest::mouseClick(b, Qt::LeftButton);
            b->click();
        }
        QVERIFY(picker.asked.isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
        QCOMPARE(dialog.result_text(), QString());
        QVERIFY(!dialog.code_visible());
    }

    void board_text_shows_as_typed()
    {
        // The name holds markup, a right-to-left override and a newline, each of which could
        // change how a label or title looks if shown raw.
        const QString name = QString::fromUtf8("<b>Hall</b>\u202eB\n");
        const QString shown = ostravel::shown_text(name);
        QVERIFY(shown != name);  // the escapes are in force
        Picker picker;
        ShareDialog dialog(Share{URI, name, true}, nullptr, picker.fn());
        QCOMPARE(dialog.name_text(), shown);
        // A label left at its default format would treat text with tags such as <b> as rich text.
        QCOMPARE(label_showing(dialog, shown)->textFormat(), Qt::PlainText);
        QCOMPARE(dialog.windowTitle(), QString::fromUtf8("Share broadcast \u2014 ") + shown);

        // The URI and the file name keep the name as the board holds it.
        QTest::mouseClick(dialog.show_button(), Qt::LeftButton);
        QTest::mouseClick(dialog.save_png_button(), Qt::LeftButton);
        QCOMPARE(picker.asked.size(), 1);
        QCOMPARE(picker.asked[0].first, ostravel::gui::suggested_file_name(name, "png"));
    }

    void code_image_is_the_symbol()
    {
        ShareDialog dialog(Share{URI, "Hall B", false});
        const auto qr = ostravel::gui::qr_for(URI);
        QVERIFY(qr);
        const QImage image = dialog.code_image();
        // Four modules of quiet zone on each side add 8, and each module is 6 pixels wide.
        QCOMPARE(image.size(), QSize((qr->size() + 8) * 6, (qr->size() + 8) * 6));
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32), ostravel::gui::qr_image(*qr));
    }

    // The dialog has opened before the code is revealed or a result line wraps: it must make room
    // for them, not squeeze the code into what it had.
    void the_code_shows_whole_after_the_dialog_opened_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("destination");  // relative to a temporary folder; empty: no save
        const QString long_folder = QString("a folder with a rather long name for a code ").repeated(2).trimmed();
        for (const QString theme : {"mqt", "mqt-light"}) {
            const QByteArray t = theme.toUtf8();
            QTest::newRow(t + ": encrypted, code shown") << theme << true << QString();
            QTest::newRow(t + ": saved to a long path") << theme << false << long_folder + "/code.png";
            // The "missing/" prefix makes the test skip creating the folders, so the save fails,
            // and the long name appears twice to lengthen the message.
            QTest::newRow(t + ": encrypted, a three-line failure")
                << theme << true << "missing/" + long_folder + "/" + long_folder + "/code.png";
        }
    }
    void the_code_shows_whole_after_the_dialog_opened()
    {
        QFETCH(QString, theme);
        QFETCH(bool, encrypted);
        QFETCH(QString, destination);
        ostravel::theme::apply(theme);
        QTemporaryDir dir;
        Picker picker;
        if (!destination.isEmpty()) {
            picker.answer = dir.filePath(destination);
            if (!destination.startsWith("missing/"))
                QVERIFY(QDir().mkpath(QFileInfo(*picker.answer).path()));
        }
        ShareDialog dialog(Share{URI, "Hall B", encrypted}, nullptr, picker.fn());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (encrypted)
            QTest::mouseClick(dialog.show_button(), Qt::LeftButton);
        if (!destination.isEmpty()) {
            QTest::mouseClick(dialog.save_png_button(), Qt::LeftButton);
            const auto* result = dialog.findChild<QLabel*>("shareResult");
            // Makes sure that the message really wraps to two lines or more at this width. With a
            // one-line message the checks below would say nothing about making room for a wrapped
            // one.
            QVERIFY2(result->heightForWidth(result->width()) >= 2 * result->fontMetrics().lineSpacing(),
                     qPrintable(dialog.result_text()));
        }

        // The layout settles over later turns of the event loop, so this polls until no child is
        // squeezed or the time runs out.
        QTRY_COMPARE(ostravel::test::squeezed_child(&dialog), QString());
        QVERIFY(code_painted_whole(dialog));
        // Setting this variable to a folder saves a picture of each row that gets this far, named
        // after its data tag; the checks do not depend on it.
        if (const QByteArray folder = qgetenv("OSTRAVEL_SCREENSHOTS"); !folder.isEmpty())
            dialog.grab().save(QString::fromLocal8Bit(folder) + "/share-" + QTest::currentDataTag() + ".png");
    }

    void saved_kind_follows_the_button_data()
    {
        QTest::addColumn<bool>("png");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("png") << true << "code.png" << "PNG image (*.png)" << PNG_SIGNATURE;
        // Here and in the svg row under a png name, button and extension disagree: the button
        // decides the content and the chosen name is kept as it is.
        QTest::newRow("png under an svg name") << true << "code.svg" << "PNG image (*.png)" << PNG_SIGNATURE;
        QTest::newRow("svg") << false << "code.svg" << "SVG image (*.svg)" << QByteArray("<?xml");
        QTest::newRow("svg under a png name") << false << "code.png" << "SVG image (*.svg)" << QByteArray("<?xml");
        QTest::newRow("svg without extension") << false << "code" << "SVG image (*.svg)" << QByteArray("<?xml");
    }
    void saved_kind_follows_the_button()
    {
        QFETCH(bool, png);
        QFETCH(QString, file);
        QFETCH(QString, filter);
        QFETCH(QByteArray, start);
        QTemporaryDir dir;
        Picker picker;
        picker.answer = dir.filePath(file);
        ShareDialog dialog(Share{URI, "Hall B", false}, nullptr, picker.fn());
        QTest::mouseClick(png ? dialog.save_png_button() : dialog.save_svg_button(), Qt::LeftButton);

        QCOMPARE(picker.asked.size(), 1);
        QCOMPARE(picker.asked[0].first, QString(png ? "Hall B-qr.png" : "Hall B-qr.svg"));
        QCOMPARE(picker.asked[0].second, filter);
        // Reading the very path the picker gave also shows that no extension was added, as read
        // returns an empty array if the file cannot be opened.
        const QByteArray bytes = read(*picker.answer);
        QVERIFY(bytes.startsWith(start));
        QCOMPARE(dialog.result_text(), "Saved to " + *picker.answer + ".");
        if (png) {
            // The saved file uses 12 pixels a module, twice the 6 of the image in the dialog.
            const int side = (ostravel::gui::qr_for(URI)->size() + 8) * 12;
            QCOMPARE(QImage::fromData(bytes).size(), QSize(side, side));
        }
    }

    void cancelled_picker_changes_nothing_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::newRow("nothing") << std::optional<QString>();
        QTest::newRow("empty path") << std::optional<QString>(QString());
    }
    void cancelled_picker_changes_nothing()
    {
        QFETCH(std::optional<QString>, answer);
        Picker picker;
        picker.answer = answer;
        ShareDialog dialog(Share{URI, "Hall B", false}, nullptr, picker.fn());
        // Copying first puts a line in the result label, so a cancelled save that cleared or
        // replaced it would show.
        QTest::mouseClick(dialog.copy_button(), Qt::LeftButton);
        QCOMPARE(dialog.result_text(), QString("Link copied."));
        QTest::mouseClick(dialog.save_svg_button(), Qt::LeftButton);
        QTest::mouseClick(dialog.save_png_button(), Qt::LeftButton);
        // Both clicks got as far as the picker, so the unchanged line comes from the cancelled
        // answers and not from buttons that did nothing.
        QCOMPARE(picker.asked.size(), 2);
        QCOMPARE(dialog.result_text(), QString("Link copied."));
        QVERIFY(dialog.code_visible());
    }

    void failed_save_is_never_saved()
    {
        QTemporaryDir dir;
        Picker picker;
        picker.answer = dir.filePath("missing/code.png");
        ShareDialog dialog(Share{URI, "Hall B", false}, nullptr, picker.fn());
        QTest::mouseClick(dialog.save_png_button(), Qt::LeftButton);

        const QString failure = dialog.result_text();
        QVERIFY2(failure.startsWith(QString::fromUtf8("\u26a0 Could not save to ") + *picker.answer + ": "),
                 qPrintable(failure));
        // The 2 is the colon and space after the path; anything longer means that a reason
        // follows.
        QVERIFY(failure.size() > QString::fromUtf8("\u26a0 Could not save to ").size() + picker.answer->size() + 2);
        QVERIFY(!failure.contains("Saved to"));
        QVERIFY(!QFileInfo::exists(*picker.answer));
        // The pointer is kept for the second save, so the dialog must reuse this label for both
        // results.
        QLabel* line = label_showing(dialog, failure);
        QVERIFY(line);
        QCOMPARE(line->styleSheet(), "color: " + ostravel::theme::colour("alert") + ";");
        QCOMPARE(line->textFormat(), Qt::PlainText);  // a typed path holding markup shows as typed

        // The same dialog sees the new path because its picker reads answer at each call. The
        // failed save must not block this one, and its alert colour must be gone afterwards.
        picker.answer = dir.filePath("code.png");
        QTest::mouseClick(dialog.save_png_button(), Qt::LeftButton);
        QCOMPARE(dialog.result_text(), "Saved to " + *picker.answer + ".");
        QCOMPARE(line->styleSheet(), QString());
        QVERIFY(read(*picker.answer).startsWith(PNG_SIGNATURE));
    }

    void copy_puts_the_uri_on_the_clipboard()
    {
        QGuiApplication::clipboard()->setText("before");
        ShareDialog dialog(Share{URI, "Hall B", true});
        QTest::mouseClick(dialog.show_button(), Qt::LeftButton);
        QTest::mouseClick(dialog.copy_button(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), URI);
        QCOMPARE(dialog.result_text(), QString("Link copied."));
    }

    void return_closes_and_never_saves_data()
    {
        QTest::addColumn<int>("focused");  // 0 Save PNG, 1 Save SVG, 2 Copy link
        QTest::newRow("Save PNG") << 0;
        QTest::newRow("Save SVG") << 1;
        QTest::newRow("Copy link") << 2;
    }
    void return_closes_and_never_saves()
    {
        QFETCH(int, focused);
        QGuiApplication::clipboard()->setText("before");
        QTemporaryDir dir;
        Picker picker;
        picker.answer = dir.filePath("code.png");
        // The share is not encrypted, so all three buttons are enabled and would act if Return
        // pressed them.
        ShareDialog dialog(Share{URI, "Hall B", false}, nullptr, picker.fn());
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The focused column is an index into this list, so its order must match the rows.
        QPushButton* button = QList<QPushButton*>{dialog.save_png_button(), dialog.save_svg_button(),
                                                  dialog.copy_button()}[focused];
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);

        QVERIFY(picker.asked.isEmpty());
        QVERIFY(!QFileInfo::exists(*picker.answer));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    void text_beyond_a_symbol_can_still_be_copied()
    {
        // Too long for any QR version, so qr_for gives nothing: the reveal then enables copying
        // alone, and code_image stays null.
        const QString long_uri = "BLUETOOTH:" + QString(3000, u'A') + ";;";
        ShareDialog dialog(Share{long_uri, "Hall B", true});
        QTest::mouseClick(dialog.show_button(), Qt::LeftButton);
        QVERIFY(!dialog.save_png_button()->isEnabled());
        QVERIFY(!dialog.save_svg_button()->isEnabled());
        QVERIFY(dialog.copy_button()->isEnabled());
        QVERIFY(dialog.code_image().isNull());
        QTest::mouseClick(dialog.copy_button(), Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), long_uri);
    }
};

QTEST_MAIN(TestShareDialog)
#include "tst_share_dialog.moc"
