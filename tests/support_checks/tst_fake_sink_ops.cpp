// The fake listener reads each start form as the board would, and hears a linked source's
// broadcasts as that source holds them.
#include "support/fake_board.h"
#include "support/fake_sink_ops.h"

#include <QtTest>

using namespace ostravel::test;

// The first test checks only the parsing of start commands; the second joins two board models, one
// as listener and one as source, and asks the listener directly.
class TestFakeSinkOps : public QObject
{
    Q_OBJECT
private slots:
    void reads_start_forms_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("read");  // form|name|id|code|exact, "-" for no passphrase field
        // An unquoted first field is an identifier. The "-" marks a passphrase field that was left
        // out, as opposed to one that is present but empty.
        QTest::newRow("by identifier") << QByteArray("AT+PBSNKSTART=1A2B3C") << "id||1A2B3C|-|0";
        QTest::newRow("by identifier, passphrase") << QByteArray("AT+PBSNKSTART=1A2B3C,\"pw\"") << "id||1A2B3C|pw|0";
        // Here the second field is a quoted passphrase, so the third is the identifier. The empty
        // passphrase gives an empty code and not "-".
        QTest::newRow("by scanned name")
            << QByteArray("AT+PBSNKSTART=\"Hall A\",\"\",1A2B3C") << "name|Hall A|1A2B3C||0";
        QTest::newRow("by scanned name, quote in it")
            << QByteArray("AT+PBSNKSTART=\"Hall \"\"A\"\"\",\"pw\",0A") << "name|Hall \"A\"|0A|pw|0";
        // A digit in second place marks a typed name, and 1 instead of 0 asks for an exact match.
        // Without that digit the line is unreadable, as two rows further down.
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
            // An unreadable line shows a blank code, so "-" stays reserved for a readable form
            // without a passphrase.
            const QString code = join->code ? *join->code : (join->form == SinkJoin::Form::Unreadable ? "" : "-");
            got = QStringList{forms[int(join->form)], join->name, join->id, code, join->exact ? "1" : "0"}.join(u'|');
        }
        QCOMPARE(got, read);
    }

    // A scan hears what the source streams at that moment, after any scripted window; an
    // explore of it reads the source's subgroups, and one of anything else is refused.
    void hears_a_linked_source()
    {
        FakeBoard board;
        FakeBoardModel model;
        model.attach(board);
        FakeSinkOps sink(board, model);
        FakeBoardState on_air;
        on_air.instances[0].name = "Hall \"A\"";
        on_air.instances[0].code = "pw";
        // State 2 puts the instance on the air in this fake; the change to 3 at the end takes it
        // off again.
        on_air.instances[0].state = 2;
        on_air.instances[0].subgroups[0].name = QByteArray("Main");
        on_air.instances[1].identifier = "0D0D0D";  // idle: not on the air
        FakeBoardModel source(on_air);
        sink.hear(source, "AA:BB:CC:DD:EE:FF");
        // Scripted windows are used up first, one for each scan, so only the second scan hears the
        // linked source.
        sink.add_scan_window(Reply::ok({"+PBSNKSCAN: Scripted,0C"}));

        // Asks the model without going through the serial port and looks at the first piece of the
        // reply only.
        const auto bytes = [&](const QByteArray& command) {
            const std::optional<Reply> reply = model.answer(command);
            return reply && !reply->actions.empty() ? reply->actions.front().bytes : QByteArray("none");
        };
        QCOMPARE(bytes("AT+PBSNKSCAN=5"), QByteArray("+PBSNKSCAN: Scripted,0C\r\nOK\r\n"));
        // The quotes in the name are doubled inside the quoted field. The idle instance 0D0D0D is
        // missing, and exploring it below is refused with error 116.
        QCOMPARE(bytes("AT+PBSNKSCAN=5"),
                 QByteArray("+PBSNKSCAN: \"Hall \"\"A\"\"\",0A1B2C,1,AA:BB:CC:DD:EE:FF,1,0\r\nOK\r\n"));
        QCOMPARE(bytes("AT+PBSNKEXPLORE=0A1B2C,\"AA:BB:CC:DD:EE:FF\",1,0"),
                 QByteArray("+PBSNKEXPLORE: PD,40000\r\n+PBSNKEXPLORE: SUBGROUPS,1\r\n"
                            "+PBSNKEXPLORE: 0,CODEC,06,0000,0000\r\n+PBSNKEXPLORE: 0,LANG,eng\r\n"
                            "+PBSNKEXPLORE: 0,NAME,\"Main\"\r\n+PBSNKEXPLORE: 0,STREAMS,2\r\n"
                            "+PBSNKEXPLORE: 0,0,LOC,1\r\n+PBSNKEXPLORE: 0,1,LOC,2\r\nOK\r\n"));
        QCOMPARE(bytes("AT+PBSNKEXPLORE=0D0D0D,\"AA:BB:CC:DD:EE:FF\",1,1"), QByteArray("+CME ERROR: 116\r\n"));

        // The listener reads the linked model anew at each scan, so this later edit is enough to
        // make the source disappear.
        source.edit([](FakeBoardState& state) { state.instances[0].state = 3; });
        QCOMPARE(bytes("AT+PBSNKSCAN=5"), QByteArray("OK\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestFakeSinkOps)
#include "tst_fake_sink_ops.moc"
