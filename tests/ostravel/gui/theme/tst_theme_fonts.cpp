/*
 * Checks how the theme code finds its font files and that it registers them no more than once. The
 * tests point set_fonts_dir at temporary folders, and the listing tests compare font_files() with
 * the paths they expect. The folder and the registration flag are shared by the whole process, so
 * the tests put the folder back with std::nullopt, and the first _register_fonts() call has to be
 * the one made on an empty folder.
 */
#include "ostravel/gui/theme/theme.h"

#include <QFile>
#include <QFontDatabase>
#include <QTemporaryDir>
#include <QtTest>

using namespace ostravel::theme;

namespace {

// The files stay empty, as the listing goes by name. A trailing slash asks for a folder instead:
// "d.ttf/" makes a folder called d.ttf.
void make_files(const QString& dir, const QStringList& names)
{
    for (const QString& name : names) {
        if (name.endsWith(u'/')) {
            QVERIFY(QDir(dir).mkdir(name.chopped(1)));
            continue;
        }
        QFile file(QDir(dir).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

}  // namespace

class TestThemeFonts : public QObject
{
    Q_OBJECT
private slots:
    void lists_ttf_files_in_path_order_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("sorted, other kinds left out")
            << QStringList{"b.ttf", "a.ttf", "c.otf"} << QStringList{"a.ttf", "b.ttf"};
        // Upper case sorts before lower case by character code, so inter.ttf comes last, after
        // both Inter- names.
        QTest::newRow("plain character order")
            << QStringList{"inter.ttf", "Inter-Roman.ttf", "Inter-Italic.ttf"}
            << QStringList{"Inter-Italic.ttf", "Inter-Roman.ttf", "inter.ttf"};
        QTest::newRow("extension is exact")
            << QStringList{"a.TTF", "b.ttf.bak", "c.ttf"} << QStringList{"c.ttf"};
        QTest::newRow("folders are not files")
            << QStringList{"d.ttf/", "e.ttf"} << QStringList{"e.ttf"};
        QTest::newRow("empty folder") << QStringList{} << QStringList{};
    }
    void lists_ttf_files_in_path_order()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        make_files(dir.path(), names);
        set_fonts_dir(dir.path());
        QStringList paths;
        for (const QString& name : expected)
            paths << dir.filePath(name);
        QCOMPARE(font_files(), paths);
        set_fonts_dir(std::nullopt);
    }

    void missing_folder_lists_nothing()
    {
        QTemporaryDir dir;
        set_fonts_dir(dir.filePath("fonts"));
        QCOMPARE(font_files(), QStringList{});
        set_fonts_dir(std::nullopt);
    }

    void fonts_are_registered_at_most_once_per_run()
    {
        // The first call finds no files; a later call does not look again.
        QTemporaryDir empty;
        set_fonts_dir(empty.path());
        _register_fonts();

        const QStringList shipped = [] {
            set_fonts_dir(std::nullopt);
            return font_files();
        }();
        QVERIFY2(!shipped.isEmpty(), qPrintable(fonts_dir()));
        _register_fonts();
        // Application font ids count from 0, so no families under id 0 means the second call added
        // nothing.
        QVERIFY(QFontDatabase::applicationFontFamilies(0).isEmpty());

        // The database itself would have taken the file: the flag alone kept it out.
        QCOMPARE(QFontDatabase::addApplicationFont(shipped.first()), 0);
    }
};

QTEST_MAIN(TestThemeFonts)
#include "tst_theme_fonts.moc"
