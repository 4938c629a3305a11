// Tooltips holding board text show it as typed.

#include "ostravel/gui/widgets/plain.h"

#include <QTextDocument>
#include <QtTest>

using ostravel::gui::plain_tip;

class TestPlain : public QObject
{
    Q_OBJECT
private slots:
    void tips_show_as_typed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("unchanged");
        QTest::newRow("a sentence") << "Unavailable: needs firmware 1.2" << true;
        QTest::newRow("a comparison, not markup") << "a < b & c" << true;
        // Text that would be read as markup has to come back altered, so that its tags appear as
        // characters.
        QTest::newRow("bold") << "reports <b>1.0</b>" << false;
        QTest::newRow("an image") << "<img src=x> 1.0.9" << false;
        // HTML treats a line break as a space, so escaping the tags is not enough: the break needs
        // a form that survives.
        QTest::newRow("markup and a line break") << "first <i>line</i>\nsecond & last" << false;
        // The ampersand has to be escaped too, or "&amp;" would show as a bare "&".
        QTest::newRow("an entity inside markup") << "<b>&amp;</b>" << false;
    }
    void tips_show_as_typed()
    {
        QFETCH(QString, text);
        QFETCH(bool, unchanged);
        const QString tip = plain_tip(text);
        QCOMPARE(tip == text, unchanged);
        // What the tooltip shows: plain text as it stands, rich text as its document reads.
        QString shown = tip;
        // Uses Qt's own guess at whether a text is rich, so both outcomes are read as they would
        // be displayed.
        if (Qt::mightBeRichText(tip)) {
            QTextDocument document;
            document.setHtml(tip);
            shown = document.toPlainText();
        }
        QCOMPARE(shown, text);
    }
};

QTEST_MAIN(TestPlain)
#include "tst_plain.moc"
