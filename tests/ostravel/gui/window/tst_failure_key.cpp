/*
 * Checks the keys failure_key() builds from caught exceptions: one entry for each failure along
 * the chain of causes, with its kind and its places but without its message. The helpers throw
 * inside caught(), which hands the failure back as an exception_ptr, and the tests compare whole
 * keys or, through kinds(), just the names. Line numbers are part of the result, so the constants
 * computed from __LINE__ must keep their distance to the lines that throw.
 */
#include "ostravel/gui/window/failure_key.h"

#include <QSet>
#include <QtTest>

#include <functional>
#include <set>

using ostravel::Error;
using ostravel::Place;
using ostravel::window::failure_key;
using ostravel::window::FailureKey;

using Scenario = std::function<std::exception_ptr()>;
// Lets a test table hold functions, so that each row's failure is raised while its test runs and
// not while the table is filled.
Q_DECLARE_METATYPE(Scenario)

namespace {

// The error classes here add nothing but a name, which is what the key reports as the kind.
class ProbeError : public Error
{
    using Error::Error;
};
class OtherError : public Error
{
    using Error::Error;
};
namespace deep::inner {
// Sits in a nested namespace to show that the kind is the bare class name, "CauseError", without
// "deep::inner::".
class CauseError : public Error
{
    using Error::Error;
};
}  // namespace deep::inner
using deep::inner::CauseError;

const QString FILE_NAME = QString::fromUtf8(__FILE__);

// Every kind raised through `raise` is raised at this one line.
const int RAISE_LINE = __LINE__ + 2;
template <typename Kind>
[[noreturn]] void raise(const QString& message) { OSTRAVEL_THROW(Kind, message); }

// The same body as raise() at another line, so that two failures can differ in place alone. The
// template line must follow directly: it is one line down and the throw two, which is what the + 2
// counts.
const int ELSEWHERE_LINE = __LINE__ + 2;
template <typename Kind>
[[noreturn]] void raise_elsewhere(const QString& message) { OSTRAVEL_THROW(Kind, message); }

// Returns the failure that `work` throws, whatever its type, or null when it throws nothing. The
// exception_ptr keeps the exception alive after the handler ends.
template <typename Work>
std::exception_ptr caught(Work work)
{
    try {
        work();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Lists the kinds in the key's own order, from the failure that was caught down to its deepest
// cause.
QStringList kinds(const FailureKey& key)
{
    QStringList names;
    for (const auto& entry : key.entries)
        names.append(entry.kind);
    return names;
}

// A raised while B was being handled; the explicit cause C (made before) wins over B.
std::exception_ptr cause_made_apart()
{
    // Made while nothing is being handled, so this cause has no chain of its own.
    const auto cause = caught([] { raise<CauseError>("cause"); });
    return caught([&] {
        try {
            raise<OtherError>("handled");
        } catch (...) {
            OSTRAVEL_THROW(ProbeError, "caught", cause);
        }
    });
}

// As above, but the cause was itself raised while the third failure was being handled, so the
// cause's own chain leads on to it.
std::exception_ptr cause_made_while_handling()
{
    return caught([] {
        try {
            raise<OtherError>("handled");
        } catch (...) {
            // Raised inside the handler, so OtherError becomes the cause of CauseError, and the
            // full chain reads ProbeError, CauseError, OtherError.
            const auto cause = caught([] { raise<CauseError>("cause"); });
            OSTRAVEL_THROW(ProbeError, "caught", cause);
        }
    });
}

// Links the cause of the project error behind `failure`.
void link_cause(const std::exception_ptr& failure, const std::exception_ptr& cause)
{
    // The exception behind an exception_ptr can be reached only by throwing it again. It is caught
    // by reference so that the handler does not change a copy of its own. A failure that is not an
    // Error would pass out of this function.
    try {
        std::rethrow_exception(failure);
    } catch (Error& e) {
        e.set_cause(cause);
    }
}

}  // namespace

class TestFailureKey : public QObject
{
    Q_OBJECT
private slots:
    void message_is_not_part_of_the_key()
    {
        const auto a = caught([] { raise<ProbeError>("disk full"); });
        const auto b = caught([] { raise<ProbeError>("a different text"); });
        // Equal exception_ptrs refer to the same exception, so this makes sure that two separate
        // failures are compared.
        QVERIFY(a != b);
        QCOMPARE(failure_key(a), failure_key(b));
        const FailureKey key = failure_key(a);
        QCOMPARE(key.entries.size(), std::size_t(1));
        QCOMPARE(key.entries[0].kind, QString("ProbeError"));
        QCOMPARE(key.entries[0].places, std::vector<Place>({{FILE_NAME, RAISE_LINE}}));

        // The window keeps the keys it reported in a set: either kind of set sees one failure.
        std::set<FailureKey> ordered{failure_key(a), failure_key(b)};
        // The ordered set goes by the less-than operator, the hashed one by hash and equality; all
        // of them must agree on which keys are the same.
        QSet<FailureKey> hashed{failure_key(a), failure_key(b)};
        QCOMPARE(ordered.size(), std::size_t(1));
        QCOMPARE(hashed.size(), 1);
    }

    void kind_and_place_tell_failures_apart_data()
    {
        QTest::addColumn<Scenario>("other");
        QTest::newRow("same kind, another line")
            << Scenario([] { return caught([] { raise_elsewhere<ProbeError>("disk full"); }); });
        QTest::newRow("another kind, same line")
            << Scenario([] { return caught([] { raise<OtherError>("disk full"); }); });
        QTest::newRow("same kind and line, one more place noted") << Scenario([] {
            return caught([] {
                try {
                    raise<ProbeError>("disk full");
                } catch (Error& e) {
                    e.passed_through(OSTRAVEL_HERE);
                    // A bare throw passes on the same exception. Throwing `e` would make a copy
                    // cut down to Error, and then the kind would differ too, not just the places.
                    throw;
                }
            });
        });
    }
    void kind_and_place_tell_failures_apart()
    {
        QFETCH(Scenario, other);
        const FailureKey base = failure_key(caught([] { raise<ProbeError>("disk full"); }));
        const FailureKey differing = failure_key(other());
        QVERIFY(base != differing);
        QCOMPARE((QSet<FailureKey>{base, differing}).size(), 2);
        QCOMPARE(std::set<FailureKey>({base, differing}).size(), std::size_t(2));
    }

    void chain_shapes_data()
    {
        QTest::addColumn<Scenario>("scenario");
        QTest::addColumn<QStringList>("kinds");
        QTest::newRow("plain std exception, no places")
            << Scenario([] { return caught([] { throw std::runtime_error("x"); }); }) << QStringList{"runtime_error"};
        QTest::newRow("not an exception class") << Scenario([] { return caught([] { throw 42; }); })
                                                << QStringList{"int"};
        QTest::newRow("raised while another was handled, caught first") << Scenario([] {
            return caught([] {
                try {
                    raise<OtherError>("first");
                } catch (...) {
                    // The later failure comes first in the key, since it is the one that gets
                    // caught.
                    raise<ProbeError>("second");
                }
            });
        }) << QStringList{"ProbeError", "OtherError"};
        QTest::newRow("explicit cause wins over the handled failure")
            << Scenario(cause_made_apart) << QStringList{"ProbeError", "CauseError"};
        QTest::newRow("the cause's own chain is followed")
            << Scenario(cause_made_while_handling) << QStringList{"ProbeError", "CauseError", "OtherError"};
        QTest::newRow("nested std exceptions") << Scenario([] {
            return caught([] {
                try {
                    throw std::out_of_range("inner");
                } catch (...) {
                    // What is really thrown here is a library type derived from runtime_error, yet
                    // the key must name runtime_error.
                    std::throw_with_nested(std::runtime_error("outer"));
                }
            });
        }) << QStringList{"runtime_error", "out_of_range"};
        QTest::newRow("a nested project error keeps its own name") << Scenario([] {
            return caught([] {
                try {
                    throw std::out_of_range("inner");
                } catch (...) {
                    std::throw_with_nested(CauseError(OSTRAVEL_HERE, "outer"));
                }
            });
        }) << QStringList{"CauseError", "out_of_range"};
        // A null exception_ptr is valid input and gives a key with no entries.
        QTest::newRow("nothing caught") << Scenario([] { return std::exception_ptr(); }) << QStringList{};
    }
    void chain_shapes()
    {
        QFETCH(Scenario, scenario);
        QFETCH(QStringList, kinds);
        const auto failure = scenario();
        const FailureKey key = failure_key(failure);
        // The fetched column is also called `kinds` and hides the function, hence the leading
        // colons.
        QCOMPARE(::kinds(key), kinds);
        for (const auto& entry : key.entries) {
            // The comparison respects case: "ProbeError" ends in "Error" but "runtime_error" does
            // not, so only the project's kinds are expected to have places.
            const bool project_error = entry.kind.endsWith("Error");
            QCOMPARE(entry.places.empty(), !project_error);
        }
        // The walk reads the failures and changes none of them.
        QCOMPARE(failure_key(failure), key);
    }

    void a_loop_lists_each_failure_once()
    {
        const auto first = caught([] { raise<ProbeError>("first"); });
        const auto second = caught([&] { OSTRAVEL_THROW(OtherError, "second", first); });
        // Closes the ring: `second` already has `first` as its cause. The walk must stop at a
        // failure it has seen, from whichever of the two it starts.
        link_cause(first, second);
        QCOMPARE(kinds(failure_key(second)), QStringList({"OtherError", "ProbeError"}));
        QCOMPARE(kinds(failure_key(first)), QStringList({"ProbeError", "OtherError"}));
        link_cause(first, nullptr);  // the two would otherwise keep each other alive
    }

    void places_run_from_the_catcher_to_the_raise()
    {
        int catcher_line = 0;
        const auto failure = caught([&] {
            try {
                raise<ProbeError>("x");
            } catch (Error& e) {
                // Must stay directly above the call to passed_through(), whose line number the + 1
                // gives.
                catcher_line = __LINE__ + 1;
                e.passed_through(OSTRAVEL_HERE);
                throw;
            }
        });
        const FailureKey key = failure_key(failure);
        QCOMPARE(key.entries.size(), std::size_t(1));
        QCOMPARE(key.entries[0].places, std::vector<Place>({{FILE_NAME, catcher_line}, {FILE_NAME, RAISE_LINE}}));
        // Were these lines equal, the checks on order and on place would prove nothing.
        QVERIFY(catcher_line != RAISE_LINE && ELSEWHERE_LINE != RAISE_LINE);
    }
};

// No application object is created, as the tests work on exceptions and plain values only.
QTEST_APPLESS_MAIN(TestFailureKey)
#include "tst_failure_key.moc"
