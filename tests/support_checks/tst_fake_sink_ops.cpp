// The fake listener reads each start form as the board would.
#include "support/fake_sink_ops.h"

#include <QtTest>

using namespace ostravel::test;

class TestFakeSinkOps : public QObject
{
    Q_OBJECT
private slots:
    void reads_start_forms_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("read");  // form|name|id|code|exact, "-" for no passphrase field
        QTest::newRow("by identifier") << QByteArray("AT+PBSNKSTART=1A2B3C") << "id||1A2B3C|-|0";
        QTest::newRow("by identifier, passphrase") << QByteArray("AT+PBSNKSTART=1A2B3C,\"pw\"") << "id||1A2B3C|pw|0";
        QTest::newRow("by scanned name")
            << QByteArray("AT+PBSNKSTART=\"Hall A\",\"\",1A2B3C") << "name|Hall A|1A2B3C||0";
        QTest::newRow("by scanned name, quote in it")
            << QByteArray("AT+PBSNKSTART=\"Hall \"\"A\"\"\",\"pw\",0A") << "name|Hall \"A\"|0A|pw|0";
        QTest::newRow("by typed name") << QByteArray("AT+PBSNKSTART=\"Hall\",0") << "typed|Hall||-|0";
        QTest::newRow("by typed name, exact, passphrase")
            << QByteArray("AT+PBSNKSTART=\"Hall\",1,\"pw\"") << "typed|Hall||pw|1";
        QTest::newRow("typed name without its digit") << QByteArray("AT+PBSNKSTART=\"Hall\"") << "unreadable||||0";
        QTest::newRow("too many fields") << QByteArray("AT+PBSNKSTART=1A,\"pw\",3") << "unreadable||||0";
        QTest::newRow("another command") << QByteArray("AT+PBSNKSTOP") << "none";
    }
    void reads_start_forms()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, read);
        const auto join = parse_sink_join(line);
        QString got = "none";
        if (join) {
            const char* forms[] = {"id", "name", "typed", "unreadable"};
            const QString code = join->code ? *join->code : (join->form == SinkJoin::Form::Unreadable ? "" : "-");
            got = QStringList{forms[int(join->form)], join->name, join->id, code, join->exact ? "1" : "0"}.join(u'|');
        }
        QCOMPARE(got, read);
    }
};

QTEST_GUILESS_MAIN(TestFakeSinkOps)
#include "tst_fake_sink_ops.moc"
