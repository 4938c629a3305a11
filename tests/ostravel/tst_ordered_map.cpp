/*
 * Checks that iterating an OrderedMap yields keys in the order they were first stored, through
 * overwriting, removal and filtering.
 */
#include "ostravel/ordered_map.h"

#include <QString>
#include <QtTest>

using ostravel::OrderedMap;

// Collects the keys by iteration, because the order of iteration is what is being tested.
static QStringList keys(const OrderedMap<QString, int>& map)
{
    QStringList out;
    for (const auto& entry : map)
        out << entry.first;
    return out;
}

class TestOrderedMap : public QObject
{
    Q_OBJECT
private slots:
    void keeps_first_storing_order()
    {
        OrderedMap<QString, int> map;
        map.set("b", 1);
        map.set("a", 2);
        map.set("c", 3);
        map.set("b", 4);  // stored again: keeps its place
        QCOMPARE(keys(map), QStringList({"b", "a", "c"}));
        QCOMPARE(*map.find("b"), 4);
        QVERIFY(map.remove("b"));
        // A second removal returns false, as the key is already gone.
        QVERIFY(!map.remove("b"));
        map.set("b", 5);  // removed and stored again: last
        QCOMPARE(keys(map), QStringList({"a", "c", "b"}));
        // retain keeps entries that satisfy the predicate: c fails on its key, while a (2) and b
        // (5) pass.
        map.retain([](const QString& key, int value) { return key != "c" && value > 1; });
        QCOMPARE(keys(map), QStringList({"a", "b"}));
        QVERIFY(!map.find("c"));
        QCOMPARE(map.size(), size_t(2));
    }
};

QTEST_GUILESS_MAIN(TestOrderedMap)
#include "tst_ordered_map.moc"
