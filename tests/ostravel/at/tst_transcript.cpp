// What a reader of a worker's transcript takes after its place: the records numbered at or after
// it, oldest first, whether the place lies before the oldest kept record, among the kept ones or
// past the newest, and the same records, field for field, that the whole copy holds.

#include "ostravel/at/transcript.h"

#include <QtTest>

using namespace ostravel::at;

namespace {

// A transcript that kept its newest `capacity` of `written` records, record i reading "AT+R<i>".
void write(Transcript& transcript, int written)
{
    for (int i = 0; i < written; ++i)
        transcript.append(i % 2 ? QStringLiteral("rx") : QStringLiteral("tx"), QStringLiteral("AT+R%1").arg(i), i % 3 == 0);
}

QList<qint64> numbers(const std::vector<TranscriptRecord>& records)
{
    QList<qint64> out;
    for (const TranscriptRecord& record : records)
        out << record.seq;
    return out;
}

}  // namespace

class TestTranscript : public QObject
{
    Q_OBJECT
private slots:
    void since_takes_the_records_at_or_after_a_number_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<qint64>("seq");
        QTest::addColumn<QList<qint64>>("taken");

        // Five kept of eight written: records 3 to 7.
        QTest::newRow("nothing written") << 0 << qint64(0) << QList<qint64>{};
        QTest::newRow("from the very first record, long dropped") << 8 << qint64(0) << QList<qint64>{3, 4, 5, 6, 7};
        QTest::newRow("just before the oldest kept") << 8 << qint64(2) << QList<qint64>{3, 4, 5, 6, 7};
        QTest::newRow("at the oldest kept") << 8 << qint64(3) << QList<qint64>{3, 4, 5, 6, 7};
        QTest::newRow("inside") << 8 << qint64(5) << QList<qint64>{5, 6, 7};
        QTest::newRow("at the newest") << 8 << qint64(7) << QList<qint64>{7};
        QTest::newRow("just past the newest") << 8 << qint64(8) << QList<qint64>{};
        QTest::newRow("far past the newest") << 8 << qint64(1000) << QList<qint64>{};
        QTest::newRow("a negative number") << 8 << qint64(-4) << QList<qint64>{3, 4, 5, 6, 7};
        QTest::newRow("nothing dropped yet, inside") << 4 << qint64(1) << QList<qint64>{1, 2, 3};
    }
    void since_takes_the_records_at_or_after_a_number()
    {
        QFETCH(int, written);
        QFETCH(qint64, seq);
        QFETCH(QList<qint64>, taken);
        Transcript transcript(5);
        write(transcript, written);

        const std::vector<TranscriptRecord> since = transcript.since(seq);
        QCOMPARE(numbers(since), taken);
        // The records taken are the whole copy's own, not merely their numbers.
        const std::vector<TranscriptRecord> whole = transcript.snapshot();
        const std::size_t skipped = whole.size() - since.size();
        for (std::size_t i = 0; i < since.size(); ++i) {
            const TranscriptRecord& a = since[i];
            const TranscriptRecord& b = whole[skipped + i];
            QCOMPARE(a.seq, b.seq);
            QCOMPARE(a.when, b.when);
            QCOMPARE(a.direction, b.direction);
            QCOMPARE(a.text, b.text);
            QCOMPARE(a.poll, b.poll);
            QCOMPARE(a.text, QStringLiteral("AT+R%1").arg(a.seq));
        }
    }
};

QTEST_MAIN(TestTranscript)
#include "tst_transcript.moc"
