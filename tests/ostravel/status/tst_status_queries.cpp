/*
 * Checks the command texts used to question a board, in both directions. The builder functions and
 * fixed constants are compared with literal commands, then the list of reads made on connecting is
 * checked for content and order, and finally identify_query has to turn a text back into its query
 * and subgroup. Each slot ending in _data fills the table for the slot of the same name, which
 * QTest runs once per row and which fetches its columns by name.
 */
#include "ostravel/status/queries.h"
#include "ostravel/status/vocabulary.h"

#include <QtTest>

using namespace ostravel;

// QTest keeps table columns as metatypes, so Query must be declared before it is used as a column.
// The macro has to stand outside any namespace, hence the qualified name.
Q_DECLARE_METATYPE(ostravel::Query)

class TestStatusQueries : public QObject
{
    Q_OBJECT
private slots:
    void builders_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");
        QTest::newRow("state of instance 0") << broadcast_state(0) << "AT+PBSRCSTATE=0";
        QTest::newRow("state of instance 3") << broadcast_state(3) << "AT+PBSRCSTATE=3";
        // Guards against a builder that handles one digit: instance 10 must not come out as 1 or
        // 0.
        QTest::newRow("name of instance 10, two digits whole")
            << broadcast_name(10) << "AT+PBSRCCONF=10,\"NAME\"";
        QTest::newRow("subgroups") << subgroups_read(1) << "AT+PBSRCCONF=1,\"SUBGROUPS\"";
        QTest::newRow("language of 0/1") << subgroup_lang(0, 1) << "AT+PBGRPCONF=0,1,\"LANG\"";
        QTest::newRow("channel") << subgroup_channel(2, 0) << "AT+PBGRPCONF=2,0,\"AUD_SRC\"";
        QTest::newRow("stream name") << subgroup_name(0, 1) << "AT+PBGRPCONF=0,1,\"NAME\"";
        QTest::newRow("stream count") << subgroup_streams(12, 1) << "AT+PBGRPCONF=12,1,\"STREAMS\"";
        QTest::newRow("location of 2/1/0")
            << stream_location(2, 1, 0) << "AT+PBSTRMCONF=2,1,0,\"LOC\"";
        QTest::newRow("preset") << preset_read(0) << "AT+PBSRCCONF=0,\"PRESET\"";
        QTest::newRow("code") << code_read(0) << "AT+PBSRCCONF=0,\"CODE\"";
        QTest::newRow("identifier") << identifier_read(4) << "AT+PBSRCCONF=4,\"ID\"";
        // The constant is compared with the builder and not with a literal, so the two cannot
        // drift apart if SOURCE_INSTANCE changes.
        QTest::newRow("first instance state constant")
            << QString(BROADCAST_STATE) << broadcast_state(SOURCE_INSTANCE);
        QTest::newRow("first instance name constant")
            << QString(BROADCAST_NAME) << broadcast_name(SOURCE_INSTANCE);
        QTest::newRow("instance range") << QString(INSTANCE_RANGE) << "AT+PBSRCSTATE=?";
        QTest::newRow("input source") << QString(INPUT_SOURCE) << "AT+AUDDEVSET?";
        QTest::newRow("input list") << QString(INPUT_LIST) << "AT+AUDDEVLIST";
        QTest::newRow("device name") << QString(DEVICE_NAME) << "AT+BTDEVNAME?";
        QTest::newRow("usb id") << QString(USB_ID) << "AT+USBID?";
        QTest::newRow("sink state") << QString(SINK_STATE) << "AT+PBSNKSTATE";
        QTest::newRow("sink location") << QString(SINK_LOCATION) << "AT+PBSNKCONF=\"LOC\"";
        QTest::newRow("sink language") << QString(SINK_LANGUAGE) << "AT+PBSNKCONF=\"LANG\"";
    }
    void builders()
    {
        QFETCH(QString, built);
        QFETCH(QString, expected);
        QCOMPARE(built, expected);
    }

    void connect_reads_in_order()
    {
        const QStringList reads(CONNECT_READS.begin(), CONNECT_READS.end());
        // The order is part of the check: the pollers' first command to a new board is the first
        // entry here, the input list.
        QCOMPARE(reads, QStringList({"AT+AUDDEVLIST", "AT+PBSRCSTATE=?", "AT+BTDEVNAME?",
                                     "AT+USBID?", "AT+PBSNKSTATE"}));
    }

    void identify_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("instance");
        QTest::addColumn<bool>("known");
        QTest::addColumn<Query>("query");
        QTest::addColumn<int>("subgroup");  // -1: none
        QTest::newRow("range") << "AT+PBSRCSTATE=?" << qint64(0) << true << Query::InstanceRange << -1;
        QTest::newRow("state of the polled instance")
            << "AT+PBSRCSTATE=2" << qint64(2) << true << Query::BroadcastState << -1;
        // The text is well formed, but it asks about instance 0 while instance 2 is polled, so its
        // answer must not be filed under the polled one. In rows that are not known, the query and
        // subgroup columns are fillers that are never compared.
        QTest::newRow("state of another instance")
            << "AT+PBSRCSTATE=0" << qint64(2) << false << Query::InstanceRange << -1;
        QTest::newRow("code") << code_read(1) << qint64(1) << true << Query::Code << -1;
        QTest::newRow("sink language")
            << "AT+PBSNKCONF=\"LANG\"" << qint64(0) << true << Query::SinkLanguage << -1;
        QTest::newRow("language of subgroup 1")
            << subgroup_lang(0, 1) << qint64(0) << true << Query::SubgroupLang << 1;
        // Subgroup 0 is a real result and must stay distinct from no subgroup, which the table
        // writes as -1.
        QTest::newRow("location of subgroup 0 stream 0")
            << stream_location(3, 0, 0) << qint64(3) << true << Query::StreamLocation << 0;
        // Of the streams tried here, stream 0 of a subgroup is matched and stream 1 is not.
        // Likewise subgroup 1 is matched and subgroup 2 is not, although the builders can produce
        // both texts.
        QTest::newRow("location of stream 1 is not kept")
            << stream_location(0, 0, 1) << qint64(0) << false << Query::InstanceRange << -1;
        QTest::newRow("subgroup 2 is not kept")
            << subgroup_lang(0, 2) << qint64(0) << false << Query::InstanceRange << -1;
        QTest::newRow("case matters") << "at+usbid?" << qint64(0) << false << Query::InstanceRange << -1;
        // Shares its beginning with AT+PBSRCSTATE, so a match on a mere prefix would take this
        // command for a state query.
        QTest::newRow("a command") << "AT+PBSRCSTART=0" << qint64(0) << false << Query::InstanceRange << -1;
    }
    void identify()
    {
        QFETCH(QString, text);
        QFETCH(qint64, instance);
        QFETCH(bool, known);
        QFETCH(Query, query);
        QFETCH(int, subgroup);
        const auto match = identify_query(text, instance);
        QCOMPARE(match.has_value(), known);
        // An unmatched text yields an empty optional, which must not be dereferenced below.
        if (!known)
            return;
        QCOMPARE(match->query, query);
        // Turns the table's -1 back into an empty optional. The other branch is spelled as
        // std::optional<int> so that both branches share a type.
        QCOMPARE(match->subgroup, subgroup < 0 ? std::nullopt : std::optional<int>(subgroup));
    }
};

QTEST_GUILESS_MAIN(TestStatusQueries)
#include "tst_status_queries.moc"
