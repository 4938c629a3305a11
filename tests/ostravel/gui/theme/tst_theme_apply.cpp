#include "ostravel/gui/theme/theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPointer>
#include <QStyle>
#include <QtTest>

#include <stdexcept>

using namespace ostravel::theme;

namespace {

// Runs before main, so before the test's application object exists: a theme applied then
// only becomes the active one.
const QString active_before_application = (apply(QStringLiteral("mqt")), active().key);

// A platform look that no theme produces, so that a restore is told apart from a default.
void set_distinct_platform_look()
{
    QApplication::setStyle(QStringLiteral("Windows"));
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::All, QPalette::Window, QColor("#123456"));
    QApplication::setPalette(palette);
    QFont font = QApplication::font();
    font.setPointSize(13);
    QApplication::setFont(font);
}

// Under a style sheet the application's style is a wrapper without a name of its own: the
// installed style shows once the sheet is taken away for a moment.
const QStyle* installed_style()
{
    const QString sheet = qApp->styleSheet();
    qApp->setStyleSheet(QString());
    const QStyle* style = QApplication::style();
    qApp->setStyleSheet(sheet);
    return style;
}

QString installed_style_name() { return installed_style()->name(); }

struct Look {
    QString style;
    QPalette palette;
    QFont font;
    QString sheet;
};

Look current_look()
{
    return {installed_style_name(), QApplication::palette(), QApplication::font(),
            qApp->styleSheet()};
}

void verify_look(const Look& got, const Look& expected)
{
    QCOMPARE(got.style, expected.style);
    QVERIFY(got.palette == expected.palette);
    QCOMPARE(got.font, expected.font);
    QCOMPARE(got.sheet, expected.sheet);
}

int registered_font_count()
{
    int count = 0;
    while (!QFontDatabase::applicationFontFamilies(count).isEmpty())
        ++count;
    return count;
}

}  // namespace

class TestThemeApply : public QObject
{
    Q_OBJECT
    Look platform;

private slots:
    void initTestCase()
    {
        // Applied before the application existed: active, but nothing set on the application.
        QCOMPARE(active_before_application, "mqt");
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(registered_font_count(), 0);
        // Nothing was remembered then, so the first apply below remembers this look.
        set_distinct_platform_look();
        platform = current_look();
        QCOMPARE(platform.style, "windows");
    }

    void round_trip_restores_the_platform_look()
    {
        apply("mqt");
        QCOMPARE(&active(), &theme_for("mqt"));
        QCOMPARE(installed_style_name(), "fusion");
        QCOMPARE(QApplication::palette().color(QPalette::Inactive, QPalette::Window),
                 QColor("#262626"));
        QCOMPARE(QApplication::palette().color(QPalette::Disabled, QPalette::PlaceholderText),
                 QColor("#6b7178"));
        QCOMPARE(QApplication::font().pointSize(), 13);
        QCOMPARE(qApp->styleSheet(), theme_for("mqt").qss);
        const QPointer<const QStyle> dark_base = installed_style();

        apply("mqt-light");
        // Both custom themes stand on one base style: the switch leaves it installed, since
        // installing a style polishes every widget anew.
        QCOMPARE(installed_style(), dark_base.data());
        QCOMPARE(QApplication::palette().color(QPalette::Active, QPalette::Window),
                 QColor("#f4f5f7"));
        QCOMPARE(qApp->styleSheet(), theme_for("mqt-light").qss);

        apply("native");
        QCOMPARE(&active(), &theme_for("native"));
        verify_look(current_look(), platform);
    }

    void custom_theme_sets_the_inter_family_from_the_fonts_folder()
    {
        QVERIFY2(!font_files().isEmpty(), qPrintable(fonts_dir()));
        apply("mqt");
        QCOMPARE(QFontInfo(qApp->font()).family(), "Inter");
        // The files beside the executable were registered, once however often themes change.
        const int registered = registered_font_count();
        QCOMPARE(registered, font_files().size());
        for (int id = 0; id < registered; ++id)
            QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{"Inter"});
        apply("native");
        apply("mqt-light");
        QCOMPARE(registered_font_count(), registered);
        QCOMPARE(QFontInfo(qApp->font()).family(), "Inter");
    }

    void unknown_key_changes_nothing_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("key");
        QTest::newRow("from dark") << "mqt" << "mqt-dark";
        QTest::newRow("from native") << "native" << "";
        QTest::newRow("key differs in case") << "mqt-light" << "MQT";
    }
    void unknown_key_changes_nothing()
    {
        QFETCH(QString, from);
        QFETCH(QString, key);
        apply(from);
        const Theme* before = &active();
        const Look look = current_look();
        const QStyle* style = QApplication::style();
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, apply(key));
        QCOMPARE(&active(), before);
        QCOMPARE(QApplication::style(), style);
        verify_look(current_look(), look);
    }

    void fonts_folder_is_beside_the_executable()
    {
        QCOMPARE(fonts_dir(), QDir(QCoreApplication::applicationDirPath()).filePath("fonts"));
    }

    void cleanupTestCase() { apply("native"); }
};

QTEST_MAIN(TestThemeApply)
#include "tst_theme_apply.moc"
