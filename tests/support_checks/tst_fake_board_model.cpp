/*
 * Checks the board model without a serial port: how a command line is parsed, what the model
 * answers from its state, and how added handlers extend it. A line goes into answer() and comes
 * back as a reply, or as no reply when the model leaves the command to someone else. The tests
 * compare the written bytes, so a change in quoting or line ends shows.
 */
#include "support/fake_board_model.h"

#include <QtTest>

using namespace ostravel::test;

namespace {

// What the board writes for `reply`, line ends shown as "|".
QByteArray written(const std::optional<Reply>& reply)
{
    // No reply differs from an empty one: it means the model does not answer this command, and the
    // text makes that visible in a failed comparison.
    if (!reply)
        return "(passed on)";
    QByteArray out;
    for (const BoardAction& a : reply->actions)
        out += a.bytes;
    return out.replace("\r\n", "|");
}

}  // namespace

class TestFakeBoardModel : public QObject
{
    Q_OBJECT
private slots:
    void parses_commands_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("parsed");  // name, form, args
        QTest::newRow("run") << QByteArray("AT+PBSNKSTATE") << "PBSNKSTATE run";
        QTest::newRow("read") << QByteArray("AT+AUDDEVSET?") << "AUDDEVSET read";
        QTest::newRow("test") << QByteArray("AT+PBSRCSTATE=?") << "PBSRCSTATE test";
        QTest::newRow("set") << QByteArray("AT+PBGRPCONF=0,1,\"LANG\"") << "PBGRPCONF set 0|1|LANG";
        // The comma inside the quotes does not split the value, so there are three arguments and
        // not four; the quotes themselves are gone.
        QTest::newRow("quoted comma") << QByteArray("AT+PBSRCCONF=0,\"NAME\",\"a,b\"") << "PBSRCCONF set 0|NAME|a,b";
        QTest::newRow("not AT+") << QByteArray("ATE0") << "none";
        // An equals sign with nothing after it is no valid set form, so nothing is parsed.
        QTest::newRow("empty set") << QByteArray("AT+X=") << "none";
        QTest::newRow("garbage after query") << QByteArray("AT+X?1") << "none";
    }
    void parses_commands()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, parsed);
        const auto c = parse_at_command(line);
        QString got = "none";
        if (c) {
            // Indexed by the numeric value of the parsed form, so the order here has to follow the
            // enum's.
            const char* forms[] = {"run", "read", "test", "set"};
            got = QString::fromUtf8(c->name) + " " + forms[int(c->form)];
            if (!c->args.empty())
                got += " " + QStringList(c->args.begin(), c->args.end()).join("|");
        }
        QCOMPARE(got, parsed);
    }

    // The forms that the round trip through a worker does not reach.
    void answers_data()
    {
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("instance range of no instance") << QByteArray("AT+PBSRCSTATE=?") << QByteArray("+PBSRCSTATE: ()|OK|");
        QTest::newRow("instance not a number") << QByteArray("AT+PBSRCSTATE=x") << QByteArray("ERROR|");
        QTest::newRow("subgroup out of range") << QByteArray("AT+PBGRPCONF=0,1,\"LANG\"") << QByteArray("+CME ERROR: 37|");
        // The default subgroup has streams 0 and 1, so index 2 is the first one out of range.
        QTest::newRow("stream out of range") << QByteArray("AT+PBSTRMCONF=0,0,2,\"LOC\"") << QByteArray("+CME ERROR: 37|");
        QTest::newRow("unknown tag") << QByteArray("AT+PBSRCCONF=0,\"COLOUR\"") << QByteArray("+CME ERROR: 22|");
        // With bare_texts set the name goes out without quotes, even though it contains a comma.
        QTest::newRow("bare texts") << QByteArray("AT+BTDEVNAME?") << QByteArray("+BTDEVNAME: a,b|OK|");
        QTest::newRow("unsupported by older firmware") << QByteArray("AT+USBID?") << QByteArray("ERROR|");
        QTest::newRow("a write is passed on") << QByteArray("AT+PBSRCCONF=0,\"NAME\",\"x\"") << QByteArray("(passed on)");
        QTest::newRow("unknown command is passed on") << QByteArray("AT+REBOOT") << QByteArray("(passed on)");
    }
    void answers()
    {
        QFETCH(QByteArray, command);
        QFETCH(QByteArray, answer);
        FakeBoardState state;
        state.device_name = "a,b";
        state.bare_texts = true;
        state.unsupported = {"USBID"};
        FakeBoardModel model(state);
        // Only this row needs a board without instances; the other rows depend on the default
        // ones, for instance to reach the subgroup check.
        if (command == "AT+PBSRCSTATE=?")
            model.edit([](FakeBoardState& s) { s.instances.clear(); });
        QCOMPARE(written(model.answer(command)), answer);
    }

    void handlers_extend_the_model_in_order()
    {
        FakeBoardModel model;
        // Returning nothing hands the command to the next handler. This one takes only a NAME
        // write with three arguments.
        model.handle("PBSRCCONF", [](FakeBoardState& s, const AtCommand& c) -> std::optional<Reply> {
            if (c.args.size() != 3 || c.args[1] != "NAME")
                return std::nullopt;
            s.instances[0].name = c.args[2].toUtf8();
            return Reply::ok();
        });
        // Registered second, so it sees just what the first one declined.
        model.handle("PBSRCCONF", [](FakeBoardState&, const AtCommand&) -> std::optional<Reply> {
            return Reply::error();
        });
        QCOMPARE(written(model.answer("AT+PBSRCCONF=0,\"NAME\",\"Hall\"")), QByteArray("OK|"));
        QCOMPARE(model.state().instances[0].name, QByteArray("Hall"));
        // The second handler would answer ERROR here, so this reply shows that the model's own
        // reads come before the handlers. It also reads back the name the first handler stored.
        QCOMPARE(written(model.answer("AT+PBSRCCONF=0,\"NAME\"")), QByteArray("+PBSRCCONF: 0,\"NAME\",\"Hall\"|OK|"));
        // The first handler declines because the tag is not NAME, and the second answers.
        QCOMPARE(written(model.answer("AT+PBSRCCONF=0,\"PRESET\",\"1\"")), QByteArray("ERROR|"));
    }
};

QTEST_GUILESS_MAIN(TestFakeBoardModel)
#include "tst_fake_board_model.moc"
