// The explorer's memory of heard broadcasts: first-seen order, not-heard marks, answers kept.
#include "ostravel/gui/explorer/explorer_cache.h"

#include <QtTest>

#include <memory>

using namespace ostravel;
using namespace ostravel::explorer;

namespace {

ExploreAnswerPtr explored(const Broadcast& subject)
{
    return std::make_shared<const ExploreAnswer>(subject, std::nullopt, std::vector<QString>{});
}

// "id:name:heard" per entry, in order.
QStringList summary(const ExplorerCache& cache)
{
    QStringList out;
    for (const CachedBroadcast& entry : cache.entries())
        out << entry.broadcast.source_id + ":" + entry.broadcast.name + ":" + (entry.heard ? "heard" : "missed");
    return out;
}

}  // namespace

class TestExplorerCache : public QObject
{
    Q_OBJECT
private slots:
    void a_missed_broadcast_keeps_its_place_and_answer()
    {
        const Broadcast a("Hall A", "AAAAAA"), b("Hall B", "BBBBBB");
        ExplorerCache cache;
        cache.absorb_scan({a, b});
        const ExploreAnswerPtr answer_a = explored(a);
        cache.absorb_answer(answer_a);

        cache.absorb_scan({b});
        QCOMPARE(summary(cache), (QStringList{"AAAAAA:Hall A:missed", "BBBBBB:Hall B:heard"}));
        QCOMPARE(cache.answer_for("AAAAAA"), answer_a);

        // Heard again under a new name: its record is the new one, its answer and place stay.
        cache.absorb_scan({b, Broadcast("Hall A2", "AAAAAA", true)});
        QCOMPARE(summary(cache), (QStringList{"AAAAAA:Hall A2:heard", "BBBBBB:Hall B:heard"}));
        QVERIFY(cache.entries().front().broadcast.encrypted);
        QCOMPARE(cache.answer_for("AAAAAA"), answer_a);

        cache.absorb_scan({});
        QCOMPARE(summary(cache), (QStringList{"AAAAAA:Hall A2:missed", "BBBBBB:Hall B:missed"}));
    }

    void an_answer_for_an_unscanned_broadcast_is_appended_not_heard()
    {
        const Broadcast a("Hall A", "AAAAAA"), c("Hall C", "CCCCCC");
        ExplorerCache cache;
        cache.absorb_scan({a});
        const ExploreAnswerPtr first = explored(c);
        cache.absorb_answer(first);
        QCOMPARE(summary(cache), (QStringList{"AAAAAA:Hall A:heard", "CCCCCC:Hall C:missed"}));

        // A second answer replaces the first but never the record or the mark.
        const ExploreAnswerPtr second = explored(Broadcast("Renamed", "CCCCCC"));
        cache.absorb_answer(second);
        QCOMPARE(cache.answer_for("CCCCCC"), second);
        QCOMPARE(summary(cache), (QStringList{"AAAAAA:Hall A:heard", "CCCCCC:Hall C:missed"}));

        // A scan that reports it makes it heard, replaces its record and keeps the answer.
        cache.absorb_scan({Broadcast("Hall C2", "CCCCCC")});
        QCOMPARE(summary(cache), (QStringList{"AAAAAA:Hall A:missed", "CCCCCC:Hall C2:heard"}));
        QCOMPARE(cache.answer_for("CCCCCC"), second);
    }

    void identity_is_the_exact_identifier()
    {
        ExplorerCache cache;
        cache.absorb_scan({Broadcast("One", "0a1b2c"), Broadcast("Two", "0A1B2C"), Broadcast("Three", "0a1b2c")});
        // Letter case tells two apart; a repeated identifier ends with the later record, first place.
        QCOMPARE(summary(cache), (QStringList{"0a1b2c:Three:heard", "0A1B2C:Two:heard"}));
        QCOMPARE(cache.answer_for("0a1b2c"), ExploreAnswerPtr());  // scanned, never explored
        QCOMPARE(cache.answer_for("FFFFFF"), ExploreAnswerPtr());  // never seen
        cache.absorb_answer(explored(Broadcast("One", "0a1b2c")));
        QVERIFY(cache.answer_for("0a1b2c"));
        QVERIFY(!cache.answer_for("0A1B2C"));
    }
};

QTEST_APPLESS_MAIN(TestExplorerCache)
#include "tst_explorer_cache.moc"
