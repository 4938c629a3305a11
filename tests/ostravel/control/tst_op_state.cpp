/*
 * Pins down how values are stored under text keys in an OpState, which keeps the order in which
 * keys were first set. A value keeps its kind, so none, integer, truth and text are told apart and
 * nothing is converted on reading. Reading with get() throws when the key or the kind is wrong,
 * while get_if() gives a null pointer. A copy can be changed without touching the state it came
 * from.
 */
#include "ostravel/control/op_state.h"

#include <QtTest>

using namespace ostravel;

class TestOpState : public QObject
{
    Q_OBJECT
private slots:
    void keys_keep_their_first_place()
    {
        OpState state{{"instance", 0}, {"NAME", QString("Hall A")}};
        state.set("created", 2);
        state.set("instance", 2);  // stored again: keeps its place
        QCOMPARE(state.keys(), QStringList({"instance", "NAME", "created"}));
        QCOMPARE(state.get<int>("instance"), 2);
    }

    void kinds_are_told_apart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("none");
        QTest::addColumn<bool>("integer");
        QTest::addColumn<bool>("text");
        QTest::newRow("integer") << "instance" << true << false << true << false;
        QTest::newRow("empty text is a value") << "JOIN_CODE" << true << false << false << true;
        QTest::newRow("none is not empty") << "JOIN_ID" << true << true << false << false;
        // C++ converts bool to int without a word, so false must be stored as its own kind or it
        // would read as 0.
        QTest::newRow("truth is not an integer") << "JOIN_EXACT" << true << false << false << false;
        QTest::newRow("missing") << "found" << false << false << false << false;
    }
    void kinds_are_told_apart()
    {
        QFETCH(QString, key);
        QFETCH(bool, present);
        QFETCH(bool, none);
        QFETCH(bool, integer);
        QFETCH(bool, text);
        // std::monostate stores none: the key is present but holds neither an integer nor a text.
        // A key that was not set is not none either, as the "missing" row shows.
        const OpState state{{"instance", 0}, {"JOIN_CODE", QString()}, {"JOIN_ID", std::monostate{}},
                            {"JOIN_EXACT", false}};
        QCOMPARE(state.contains(key), present);
        QCOMPARE(state.is_none(key), none);
        QCOMPARE(state.get_if<int>(key) != nullptr, integer);
        QCOMPARE(state.get_if<QString>(key) != nullptr, text);
    }

    void text_from_a_literal_is_text()
    {
        OpState state;
        // A literal is a character pointer, and C++ prefers turning a pointer into bool over
        // building a QString, so without care this would be stored as true.
        state.set("NAME", "Hall A");
        QCOMPARE(state.get<QString>("NAME"), QString("Hall A"));
        QVERIFY(!state.get_if<bool>("NAME"));
    }

    void literal_zero_is_an_integer()
    {
        OpState state;
        // A literal 0 is also a null pointer constant, so it could be taken for a text pointer.
        state.set("instance", 0);
        QVERIFY(state.get_if<int>("instance"));
        QCOMPARE(state.get<int>("instance"), 0);
    }

    void get_names_what_is_missing()
    {
        const OpState state{{"instance", 1}};
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, state.get<int>("vendor"));
        // The key exists but holds an integer. A wrong kind raises another exception than a
        // missing key does.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, state.get<QString>("instance"));
        try {
            state.get<int>("vendor");
        } catch (const std::out_of_range& e) {
            // The message puts the missing key in quotes, so a failure tells which value was not
            // set.
            QVERIFY(QString(e.what()).contains("\"vendor\""));
        }
    }

    void copies_are_independent()
    {
        const OpState start{{"seconds", 5}};
        OpState copy = start;
        copy.set("found", std::vector<Broadcast>{Broadcast("Hall A", "A2B")});
        QVERIFY(!start.contains("found"));
        QCOMPARE(copy.get<std::vector<Broadcast>>("found").size(), size_t(1));
        QVERIFY(copy != start);
    }
};

QTEST_GUILESS_MAIN(TestOpState)
#include "tst_op_state.moc"
