// A dialog that comes to show more once open grows for it, within its screen, and never shrinks.
// The build runs these again on a landscape and a portrait screen, where the screen's right edge
// and its bottom are different numbers.

#include "ostravel/gui/widgets/room.h"
#include "support/squeezed.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

using ostravel::gui::keep_room;
using ostravel::test::squeezed_child;

namespace {

// A field over a word-wrapped line, as the dialogs with a reason or result line have them.
struct LinedDialog
{
    QDialog dialog;
    QLineEdit* field = new QLineEdit(QStringLiteral("1915"));
    QLabel* line = new QLabel;

    LinedDialog()
    {
        line->setWordWrap(true);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(QStringLiteral("A short introduction.")));
        layout->addWidget(field);
        layout->addWidget(line);
        keep_room(&dialog);
    }
};

// `count` words, or one long word for a negative count.
QString words(int count)
{
    return count < 0 ? QString(50, u'w') : QStringLiteral("word ").repeated(count).trimmed();
}

}  // namespace

class TestRoom : public QObject
{
    Q_OBJECT
private slots:
    void a_wrapped_line_gets_room_data()
    {
        QTest::addColumn<QString>("where");  // where the dialog stands when the line comes
        QTest::addColumn<int>("count");      // words on the line
        QTest::newRow("mid-screen") << "middle" << 60;
        QTest::newRow("at the screen's bottom") << "bottom" << 60;
        QTest::newRow("at the screen's right, a word wider than the dialog") << "right" << -1;
        QTest::newRow("taller than the screen") << "middle" << 6000;
    }
    void a_wrapped_line_gets_room()
    {
        QFETCH(QString, where);
        QFETCH(int, count);
        LinedDialog lined;
        QDialog& dialog = lined.dialog;
        const QRect area = dialog.screen()->availableGeometry();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QPoint place = area.center();
        if (where == "bottom")
            place.setY(area.bottom() - dialog.frameGeometry().height() + 1);
        else if (where == "right")
            place.setX(area.right() - dialog.frameGeometry().width() + 1);
        dialog.move(place);
        QTRY_COMPARE(dialog.frameGeometry().topLeft(), place);
        const QSize before = dialog.size();
        const int field = lined.field->height();

        lined.line->setText(words(count));
        if (count < 0)
            QTRY_VERIFY(dialog.width() > before.width());
        else
            QTRY_VERIFY(dialog.height() > before.height());
        QVERIFY2(area.contains(dialog.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                      .arg(dialog.x())
                                                                      .arg(dialog.y())
                                                                      .arg(dialog.width())
                                                                      .arg(dialog.height())));
        if (count < 1000) {
            QCOMPARE(squeezed_child(&dialog), QString());
            QCOMPARE(lined.field->height(), field);
            // It grows where the screen has room, and moves back only as far as it must.
            if (where == "right") {
                QCOMPARE(dialog.frameGeometry().right(), area.right());
            } else {
                QCOMPARE(dialog.width(), before.width());
                QCOMPARE(dialog.frameGeometry().left(), place.x());
            }
            if (where == "bottom")
                QCOMPARE(dialog.frameGeometry().bottom(), area.bottom());
            else
                QCOMPARE(dialog.frameGeometry().top(), place.y());
        } else {
            QCOMPARE(dialog.frameGeometry().height(), area.height());
        }
    }

    void it_never_shrinks()
    {
        LinedDialog lined;
        QDialog& dialog = lined.dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        lined.line->setText(words(60));
        QTRY_COMPARE(squeezed_child(&dialog), QString());
        const QSize grown = dialog.size();
        lined.line->clear();
        QCoreApplication::processEvents();
        QCOMPARE(dialog.size(), grown);
        // A dialog the user made larger stays so when its line comes.
        dialog.resize(grown + QSize(0, 200));
        lined.line->setText(words(60));
        QCoreApplication::processEvents();
        QCOMPARE(dialog.size(), grown + QSize(0, 200));
    }
};

QTEST_MAIN(TestRoom)
#include "tst_room.moc"
