/*
 * Talks to the fake board through its serial device with a bare QSerialPort client, so the bytes
 * are compared exactly as they arrive. The tests cover echo, the order in which scripted,
 * responder and built-in answers are tried, replies that are late, split or held back, a mute
 * board, a hang-up, and the board's entry in the port list. Each test builds its own board, so no
 * script or echo setting carries over to the next.
 */
#include "support/fake_board.h"
#include "support/port_list.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

using namespace ostravel::test;

namespace {

// A plain serial port client, for checking the board without the worker.
struct Client
{
    QSerialPort port;
    explicit Client(const FakeBoard& board)
    {
        port.setPortName(board.device());
        port.open(QIODevice::ReadWrite);
    }
    // Sends `command` with CR and collects what comes back until `until` has arrived.
    QByteArray ask(const QByteArray& command, const QByteArray& until = "\r\n", int timeout_ms = 2000)
    {
        port.write(command + "\r");
        port.waitForBytesWritten(1000);
        return collect(until, timeout_ms);
    }
    // Returns whatever has arrived once it ends with `until`, or at the deadline or a port error.
    // A missing answer therefore shows up as a short or empty array in the caller's comparison.
    // For an answer of several lines `until` has to include the final OK, since a bare line end
    // can already match after the first line.
    QByteArray collect(const QByteArray& until, int timeout_ms = 2000)
    {
        QByteArray got = port.readAll();
        QDeadlineTimer deadline(timeout_ms);
        while (!got.endsWith(until) && !deadline.hasExpired()) {
            // Waiting only for the remaining time keeps the whole loop within timeout_ms, however
            // many pieces arrive. A timeout is left to the loop condition, while another error,
            // such as a closed line, ends the wait early.
            if (port.waitForReadyRead(int(deadline.remainingTime())))
                got += port.readAll();
            else if (port.error() != QSerialPort::NoError && port.error() != QSerialPort::TimeoutError)
                break;
        }
        return got;
    }
};

}  // namespace

class TestFakeBoard : public QObject
{
    Q_OBJECT
private slots:
    void echoes_until_ATE0_and_answers_by_itself()
    {
        FakeBoard board;
        QVERIFY2(board.is_open(), qPrintable(board.error()));
        board.set_firmware_version("1.2.2");
        Client client(board);
        QVERIFY(client.port.isOpen());
        QCOMPARE(client.ask("AT", "OK\r\n"), QByteArray("AT\r\nOK\r\n"));
        // ATE0 is still echoed because echo goes off only afterwards; for the same reason ATE1
        // below comes back without its echo.
        QCOMPARE(client.ask("ATE0", "OK\r\n"), QByteArray("ATE0\r\nOK\r\n"));
        QVERIFY(!board.echo());
        QCOMPARE(client.ask("AT+CGMR", "OK\r\n"), QByteArray("+CGMR: \"1.2.2\"\r\nOK\r\n"));
        QCOMPARE(client.ask("AT+NOPE", "ERROR\r\n"), QByteArray("ERROR\r\n"));
        QCOMPARE(client.ask("ATE1", "OK\r\n"), QByteArray("OK\r\n"));
        QCOMPARE(client.ask("AT", "OK\r\n"), QByteArray("AT\r\nOK\r\n"));
        QCOMPARE(board.commands(), (QByteArrayList{"AT", "ATE0", "AT+CGMR", "AT+NOPE", "ATE1", "AT"}));
        // The raw bytes keep the carriage returns that commands() strips.
        QCOMPARE(board.received_bytes(), QByteArray("AT\rATE0\rAT+CGMR\rAT+NOPE\rATE1\rAT\r"));
    }

    void scripts_come_before_responders_and_responders_before_built_ins()
    {
        FakeBoard board;
        board.set_echo(false);
        board.add_responder([](const QByteArray& command) -> std::optional<Reply> {
            if (command.startsWith("AT+VOL"))
                return Reply::ok({"+VOL: 3"});
            return std::nullopt;
        });
        board.add_responder([](const QByteArray& command) -> std::optional<Reply> {
            if (command == "AT+CGMR" || command == "AT+VOL?")
                return Reply::cme("5");
            return std::nullopt;
        });
        // The lasting script is added first, yet the single-use one answers first: AT+X gives "+X:
        // first" once and error 22 after that.
        board.on("AT+X", Reply::cme("22"));
        board.once("AT+X", Reply::ok({"+X: first"}));
        Client client(board);
        QCOMPARE(client.ask("AT+X", "OK\r\n"), QByteArray("+X: first\r\nOK\r\n"));
        QCOMPARE(client.ask("AT+X"), QByteArray("+CME ERROR: 22\r\n"));
        // Both responders match AT+VOL?, and the one added first wins, so the answer is 3 and not
        // error 5. AT+CGMR then shows a responder replacing a built-in answer.
        QCOMPARE(client.ask("AT+VOL?", "OK\r\n"), QByteArray("+VOL: 3\r\nOK\r\n"));
        QCOMPARE(client.ask("AT+CGMR"), QByteArray("+CME ERROR: 5\r\n"));
    }

    void late_and_split_replies_arrive_whole_in_order()
    {
        FakeBoard board;
        board.set_echo(false);
        board.on("AT+SLOW", Reply::ok({"+SLOW: 1"}).late(100));
        // The first cut falls inside the two-byte character c3 a9 and the second between CR and
        // LF, the two places where a reader working piece by piece would go wrong.
        board.on("AT+SPLIT", Reply::pieces({"+S: caf\xc3", "\xa9\r", "\nOK\r\n"}));
        Client client(board);
        // Both commands go out in one write, so the second is already waiting during the 100 ms
        // delay and must not overtake the first reply.
        client.port.write("AT+SLOW\rAT+SPLIT\r");
        const QByteArray got = client.collect("\nOK\r\n+S: caf\xc3\xa9\r\nOK\r\n", 3000);
        QCOMPARE(got, QByteArray("+SLOW: 1\r\nOK\r\n+S: caf\xc3\xa9\r\nOK\r\n"));
        const std::vector<Received> received = board.received();
        QVERIFY(!received.empty());
        QVERIFY(received.front().when > 0);
    }

    // A reply held until a later command arrives comes then, before that command's own answer.
    void reply_held_until_a_command_arrives()
    {
        FakeBoard board;
        board.set_echo(false);
        board.on("AT+BUSY", Reply::ok({"+BUSY: done"}).after_received("AT+GO", 1));
        board.on("AT+GO", Reply::ok({"+GO: 1"}));
        Client client(board);
        // With echo off and the reply held, 200 ms of listening must bring nothing at all.
        QCOMPARE(client.ask("AT+BUSY", "\n", 200), QByteArray());
        QCOMPARE(client.ask("AT+GO", "+GO: 1\r\nOK\r\n"), QByteArray("+BUSY: done\r\nOK\r\n+GO: 1\r\nOK\r\n"));
    }

    // A reply held until the test lets it go comes only then, and holds back the commands after
    // it; a gate once opened stays open.
    void reply_held_until_the_test_releases_it()
    {
        FakeBoard board;
        board.set_echo(false);
        board.on("AT+BUSY", Reply::ok({"+BUSY: done"}).after_release("busy"));
        Client client(board);
        QCOMPARE(client.ask("AT+BUSY", "\n", 200), QByteArray());
        // Even a plain AT gets no answer now, because the held reply blocks the queue behind it.
        QCOMPARE(client.ask("AT", "\n", 200), QByteArray());
        board.release("busy");
        // One release lets out the held answer and then the OK of the waiting AT, in the order
        // they were asked.
        QCOMPARE(client.collect("OK\r\nOK\r\n"), QByteArray("+BUSY: done\r\nOK\r\nOK\r\n"));
        QCOMPARE(client.ask("AT+BUSY", "OK\r\n"), QByteArray("+BUSY: done\r\nOK\r\n"));
    }

    void mute_board_records_but_never_answers()
    {
        FakeBoard board;
        board.set_mute(true);
        Client client(board);
        QCOMPARE(client.ask("ATE0", "OK\r\n", 200), QByteArray());
        QVERIFY(board.wait_for_command("ATE0", 1000));
        // The command was recorded but not carried out: echo is still on after ATE0.
        QVERIFY(board.echo());
    }

    void hang_up_during_an_answer()
    {
        FakeBoard board;
        board.set_echo(false);
        board.on("AT+GO", Reply::raw("+GO: part").then_hang_up());
        Client client(board);
        QVERIFY(!board.hung_up_at());
        // The text "never" does not come, so the client keeps reading until the hang-up puts its
        // port into an error state.
        const QByteArray got = client.ask("AT+GO", "never");
        QVERIFY(got.startsWith("+GO: part"));
        QVERIFY(board.hung_up_at().has_value());
        QVERIFY(client.port.error() != QSerialPort::NoError);
    }

    void port_list_entry_describes_the_board()
    {
        FakeBoard first;
        FakeBoard second;
        FakePortInfo odd = second.port_info();
        // Clearing two optional fields checks that they are written as null.
        odd.vid.reset();
        odd.serial.reset();
        QTemporaryDir dir;
        const QString path = dir.filePath("ports.json");
        QVERIFY(write_port_list(path, {first.port_info(), odd}));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray list = QJsonDocument::fromJson(file.readAll()).array();
        QCOMPARE(list.size(), 2);
        const QJsonObject a = list.at(0).toObject();
        QCOMPARE(a.value("device").toString(), first.device());
        QCOMPARE(a.value("vid").toInt(), 0x1915);
        QCOMPARE(a.value("pid").toInt(), 0x530A);
        QVERIFY(!a.value("serial").toString().isEmpty());
        QVERIFY(a.value("serial") != second.port_info().serial.value());
        const QJsonObject b = list.at(1).toObject();
        // isNull() is false for a key that is absent, so this needs an explicit null in the file;
        // the count of seven keys below confirms that nothing was left out.
        QVERIFY(b.value("vid").isNull());
        QVERIFY(b.value("serial").isNull());
        QCOMPARE(b.keys().size(), 7);
    }
};

QTEST_GUILESS_MAIN(TestFakeBoard)
#include "tst_fake_board.moc"
