#include "support/pty.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QtTest>

using ostravel::test::Pty;

class TestPty : public QObject
{
    Q_OBJECT
private:
    static bool open_port(QSerialPort& port, const Pty& pty)
    {
        port.setPortName(pty.device());
        return port.open(QIODevice::ReadWrite);
    }

private slots:
    void bytes_travel_both_ways_unchanged()
    {
        Pty pty;
        QVERIFY2(pty.is_open(), qPrintable(pty.error()));
        QSerialPort port;
        QVERIFY2(open_port(port, pty), qPrintable(port.errorString()));

        const QByteArray sent("AT\r\n\x00\xff\x11\x13", 8);  // flow-control bytes pass in raw mode
        QCOMPARE(port.write(sent), qint64(sent.size()));
        QVERIFY(port.waitForBytesWritten(1000));
        QByteArray got;
        QDeadlineTimer deadline(2000);
        while (got.size() < sent.size() && !deadline.hasExpired())
            got += pty.read(50);
        QCOMPARE(got, sent);

        QVERIFY(pty.write("OK\r\n"));
        QByteArray answer;
        while (answer.size() < 4 && port.waitForReadyRead(1000))
            answer += port.readAll();
        QCOMPARE(answer, QByteArray("OK\r\n"));
    }

    void bytes_written_before_the_program_opens_are_kept_and_not_echoed()
    {
        Pty pty;
        QVERIFY(pty.is_open());
        QVERIFY(pty.write("boot\r\n"));
        QCOMPARE(pty.read(20), QByteArray());  // nothing echoed back
        QSerialPort port;
        QVERIFY(open_port(port, pty));
        QByteArray got = port.readAll();
        while (got.size() < 6 && port.waitForReadyRead(1000))
            got += port.readAll();
        QCOMPARE(got, QByteArray("boot\r\n"));
    }

    void wait_until_read_follows_the_program()
    {
        Pty pty;
        QSerialPort port;
        QVERIFY(open_port(port, pty));
        QVERIFY(pty.write("abc"));
        // No event processing here: the port would read the bytes into its own buffer.
        QDeadlineTimer arrival(1000);
        while (pty.unread_by_program() < 3 && !arrival.hasExpired())
            pty.read(1);
        QCOMPARE(pty.unread_by_program(), 3);
        QVERIFY(!pty.wait_until_read(10));
        QVERIFY(port.waitForReadyRead(1000));
        QCOMPARE(port.readAll(), QByteArray("abc"));
        QVERIFY(pty.wait_until_read(10));
        QCOMPARE(pty.unread_by_program(), 0);
    }

    void hang_up_fails_the_program_port_quickly()
    {
        Pty pty;
        QSerialPort port;
        QVERIFY(open_port(port, pty));
        QElapsedTimer clock;
        clock.start();
        pty.hang_up();
        QVERIFY(pty.hung_up());
        QVERIFY(!pty.write("x"));
        // The program sees the failure on its next wait, not after some time-out.
        while (port.error() == QSerialPort::NoError && clock.elapsed() < 2000)
            port.waitForReadyRead(50);
        QVERIFY2(port.error() != QSerialPort::NoError, "no failure seen");
        QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestPty)
#include "tst_pty.moc"
