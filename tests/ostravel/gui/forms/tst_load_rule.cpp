// The load rule and the reading helpers the settings forms build on.

#include "ostravel/gui/forms/load_rule.h"
#include "ostravel/gui/forms/readings.h"
#include "support/status_fixtures.h"

#include <QtTest>

using ostravel::Reading;
using ostravel::forms::LoadMemory;
namespace fixtures = ostravel::test;

// Checks when a board's value may replace what a form field shows, and what three helpers make of
// a reading. Each _data slot fills a table, and the slot of the same name fetches every row by
// column name, so names and types must agree in both. QTest stores the cells by metatype, hence
// the declarations for the std::optional types. The load tests build a fresh LoadMemory per run,
// call load() and compare the field, the number of writes and the remembered value. The helper
// tests hand over a pointer to a reading, or null.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<ostravel::Reading>)

class TestLoadRule : public QObject
{
    Q_OBJECT
private slots:
    // A field last loaded with "Hall" that now shows `current`; the board offers `value`.
    void judges_each_offer_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("written");
        QTest::addColumn<std::optional<QString>>("remembered");

        const std::optional<QString> none;
        const std::optional<QString> hall = QStringLiteral("Hall");
        const std::optional<QString> foyer = QStringLiteral("Foyer");
        // locked, busy, value, current, written, remembered
        QTest::newRow("nothing never clears") << false << false << none << "Edit" << false << hall;
        // Locked does not change this: with no offer there is nothing to put back, so the text
        // stays and the memory keeps Hall.
        QTest::newRow("nothing never clears, locked") << true << false << none << "Edit" << false << hall;
        // Hall equals the remembered value, so the offer counts as old news and the differing text
        // is taken as the user's edit.
        QTest::newRow("an edit survives an unchanged board") << false << false << hall << "Edit" << false << hall;
        QTest::newRow("a new board value replaces the edit") << false << false << foyer << "Edit" << true << foyer;
        // Foyer is new but already on show, so no write happens. The memory still moves from Hall
        // to Foyer, otherwise the next Foyer would count as new and overwrite an edit made in
        // between.
        QTest::newRow("a field already showing it is only remembered")
            << false << false << foyer << "Foyer" << false << foyer;
        // The same offer as in the surviving-edit row. Locked skips the comparison with the
        // memory, and only the shown text decides.
        QTest::newRow("locked: the board's value comes back") << true << false << hall << "Edit" << true << hall;
        QTest::newRow("locked, already shown") << true << false << hall << "Hall" << false << hall;
        // The memory has to stay at Hall here. If Foyer were remembered without being shown, it
        // would look unchanged once the form is no longer busy and never reach the field.
        QTest::newRow("busy: neither written nor remembered") << false << true << foyer << "Edit" << false << hall;
        // Busy wins over locked.
        QTest::newRow("busy and locked") << true << true << foyer << "Edit" << false << hall;
    }
    void judges_each_offer()
    {
        QFETCH(bool, locked);
        QFETCH(bool, busy);
        QFETCH(std::optional<QString>, value);
        QFETCH(QString, current);
        QFETCH(bool, written);
        QFETCH(std::optional<QString>, remembered);

        LoadMemory memory;
        QString field = QStringLiteral("Hall");
        auto write = [&field](const QString& text) { field = text; };
        // Primes the memory: the field already shows Hall, so nothing is written and load()
        // returns false, yet Hall is remembered. Every row relies on this start.
        QVERIFY(memory.load<QString>("name", QStringLiteral("Hall"), field, write, false, false) == false);
        // Changes the text without going through load(), as typing would, so the memory still
        // holds Hall.
        field = current;

        int writes = 0;
        // load() takes busy before locked, the reverse of the table's columns. Both are bool, so a
        // swap would compile unnoticed.
        const bool wrote = memory.load<QString>(
            "name", value, field, [&](const QString& text) { ++writes; write(text); }, busy, locked);
        QCOMPARE(wrote, written);
        QCOMPARE(writes, written ? 1 : 0);
        // value is dereferenced only in rows that expect a write, and those all carry one; the
        // rows offering nothing expect none.
        QCOMPARE(field, written ? *value : current);
        QCOMPARE(memory.last("name")->toString(), *remembered);
    }

    void first_offer_is_always_judged()
    {
        LoadMemory memory;
        int writes = 0;
        // Nothing is remembered under this key yet, so true is compared with the shown false and
        // written.
        QVERIFY(memory.load<bool>("encrypted", true, std::optional<bool>(false), [&](bool) { ++writes; }, false, false));
        QCOMPARE(writes, 1);
        // Keys are kept apart: another field with the same value is still judged.
        QVERIFY(memory.load<bool>("other", true, std::optional<bool>(false), [&](bool) { ++writes; }, false, false));
        // With one memory shared by both keys, the second true would have counted as unchanged and
        // left the count at 1.
        QCOMPARE(writes, 2);
        QVERIFY(!memory.last("never"));
    }

    void reading_helpers_data()
    {
        QTest::addColumn<std::optional<Reading>>("reading");
        QTest::addColumn<bool>("understood");
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<QString>("placeholder");

        const QString unread = QString::fromUtf8("Reading\u2026");
        // The flag is set on a reading that has no answer. It must still read as unanswered, not
        // as unrecognised.
        Reading unanswered_unrecognised;
        unanswered_unrecognised.unrecognised = true;
        QTest::newRow("none") << std::optional<Reading>() << false << std::optional<QString>() << unread;
        QTest::newRow("never answered") << std::optional<Reading>(Reading()) << false << std::optional<QString>()
                                        << unread;
        QTest::newRow("never answered, marked unrecognised")
            << std::optional<Reading>(unanswered_unrecognised) << false << std::optional<QString>() << unread;
        QTest::newRow("a value") << std::optional<Reading>(fixtures::value("eng")) << true
                                 << std::optional<QString>("eng") << QString();
        // An empty answer is still an answer: the result is an optional holding "", not an empty
        // optional.
        QTest::newRow("an empty value") << std::optional<Reading>(fixtures::value("")) << true
                                        << std::optional<QString>("") << QString();
        // The board's own wording is dropped: the field gets "" as its value and "not set" as its
        // hint.
        QTest::newRow("a placeholder answer")
            << std::optional<Reading>(fixtures::placeholder("(the board answered with no value)")) << true
            << std::optional<QString>("") << "not set";
        // After a failed read the old text no longer counts as a value. It moves into the
        // placeholder, followed by the reason.
        QTest::newRow("a value whose last read failed")
            << std::optional<Reading>(fixtures::failed(fixtures::value("eng"), "timed out")) << false
            << std::optional<QString>() << QString::fromUtf8("eng  \u26a0 last read failed: timed out");
        QTest::newRow("a failure before any value")
            << std::optional<Reading>(fixtures::timed_out(1)) << false << std::optional<QString>()
            << QString::fromUtf8("Reading\u2026  \u26a0 last read failed: the board did not answer");
        QTest::newRow("unrecognised") << std::optional<Reading>(fixtures::unrecognised("??")) << false
                                      << std::optional<QString>()
                                      << QString::fromUtf8("\u26a0 unrecognised: ??");
    }
    void reading_helpers()
    {
        QFETCH(std::optional<Reading>, reading);
        QFETCH(bool, understood);
        QFETCH(std::optional<QString>, value);
        QFETCH(QString, placeholder);

        // Null stands for the row without a reading. Otherwise the pointer refers to the local
        // optional, which outlives the three calls.
        const Reading* given = reading ? &*reading : nullptr;
        QCOMPARE(ostravel::forms::_understood(given), understood);
        QCOMPARE(ostravel::forms::_text_value(given), value);
        QCOMPARE(ostravel::forms::_placeholder(given), placeholder);
    }
};

QTEST_MAIN(TestLoadRule)
#include "tst_load_rule.moc"
