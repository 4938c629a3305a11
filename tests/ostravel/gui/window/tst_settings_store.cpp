/*
 * Checks how stored values are read as yes or no, and how long the two kinds of store keep what
 * was set. A table passes each value through an in-memory store to read_bool, and a second test
 * writes an INI file through one store and reads it back through another.
 */
#include "ostravel/gui/window/settings_store.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace ostravel::window;

class TestSettingsStore : public QObject
{
    Q_OBJECT
private slots:
    void read_bool_data()
    {
        // Text counts as true when it is "true", "yes" or "1", whatever its case or the blanks
        // around it, so "on" and "2" are false. Numbers are true unless zero, and lists and maps
        // unless empty.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QVariant("true") << true;
        QTest::newRow("TrUe") << QVariant("TrUe") << true;
        QTest::newRow("yes with blanks") << QVariant("  yes \t") << true;
        QTest::newRow("text 1") << QVariant("1") << true;
        QTest::newRow("bytes true") << QVariant(QByteArray("true")) << true;
        QTest::newRow("bool true") << QVariant(true) << true;
        QTest::newRow("number 1") << QVariant(1) << true;
        QTest::newRow("negative number") << QVariant(-3) << true;
        QTest::newRow("fraction") << QVariant(0.5) << true;
        QTest::newRow("non-empty list") << QVariant(QVariantList{0}) << true;
        QTest::newRow("false") << QVariant("false") << false;
        QTest::newRow("text 0") << QVariant("0") << false;
        QTest::newRow("no") << QVariant("no") << false;
        QTest::newRow("on") << QVariant("on") << false;
        QTest::newRow("text 2") << QVariant("2") << false;
        QTest::newRow("empty text") << QVariant("") << false;
        QTest::newRow("bool false") << QVariant(false) << false;
        QTest::newRow("number 0") << QVariant(0) << false;
        QTest::newRow("zero point zero") << QVariant(0.0) << false;
        QTest::newRow("empty list") << QVariant(QVariantList{}) << false;
        QTest::newRow("empty map") << QVariant(QVariantMap{}) << false;
        QTest::newRow("none") << QVariant() << false;
    }
    void read_bool()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, expected);
        RunOnlySettings settings;
        settings.setValue(ADVANCED_KEY, stored);
        QCOMPARE(ostravel::window::read_bool(settings, ADVANCED_KEY), expected);
        // A key that was never set reads as false even while the same store holds another value.
        QCOMPARE(ostravel::window::read_bool(settings, "view/other"), false);
    }

    void run_only_settings_keep_the_last_value()
    {
        RunOnlySettings settings;
        QCOMPARE(settings.value("a"), QVariant());
        QCOMPARE(settings.value("a", 7), QVariant(7));
        settings.setValue("a", true);
        settings.setValue("a", "later");
        QCOMPARE(settings.value("a", 7), QVariant("later"));
        // Another instance starts empty, so values are not shared between stores.
        QCOMPARE(RunOnlySettings().value("a"), QVariant());
    }

    void persisted_choice_survives_a_restart()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("settings.ini");
        {
            // The inner block ends the first store before the file is opened again, as a restart
            // would. QSettings writes pending changes when it is destroyed, at the latest.
            PersistedSettings settings(std::make_unique<QSettings>(file, QSettings::IniFormat));
            QVERIFY(!ostravel::window::read_bool(settings, ADVANCED_KEY));
            settings.setValue(ADVANCED_KEY, true);
        }
        PersistedSettings reopened(std::make_unique<QSettings>(file, QSettings::IniFormat));
        // An INI file keeps a bool as text, which is why read_bool has to understand text too.
        QVERIFY(ostravel::window::read_bool(reopened, ADVANCED_KEY));
        reopened.setValue(ADVANCED_KEY, false);
        QVERIFY(!ostravel::window::read_bool(reopened, ADVANCED_KEY));
    }
};

QTEST_APPLESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
