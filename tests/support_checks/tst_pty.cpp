#include "support/pty.h"

#include <QDir>
#include <QSerialPort>
#include <QtTest>

#include <sys/stat.h>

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

    // How many descriptors of this process are open on the character device `device`.
    static int open_on(dev_t device)
    {
        int count = 0;
        const QStringList fds = QDir("/proc/self/fd").entryList(QDir::Files | QDir::System);
        for (const QString& fd : fds) {
            struct stat st{};
            if (::fstat(fd.toInt(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device)
                ++count;
        }
        return count;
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
        pty.hang_up();
        QVERIFY(pty.hung_up());
        QVERIFY(!pty.write("x"));
        // The program sees the failure on its next wait, not after some time-out: counted in
        // waits, which a slow machine does not stretch.
        int waits = 0;
        while (port.error() == QSerialPort::NoError && waits < 40) {
            port.waitForReadyRead(50);
            ++waits;
        }
        QVERIFY2(port.error() != QSerialPort::NoError, "no failure seen");
        QVERIFY2(waits <= 2, qPrintable(QString::number(waits)));
    }

    // Another test process must never be handed the number of a device whose port (and lock
    // file) the program may still hold.
    void a_hung_up_device_vanishes_but_keeps_its_number_while_the_pair_lives()
    {
        Pty pty;
        QSerialPort port;
        QVERIFY(open_port(port, pty));
        pty.hang_up();
        QVERIFY(!QFileInfo::exists(pty.device()));
        port.close();
        Pty next;  // the lowest free number is handed out first
        QVERIFY(next.is_open());
        QVERIFY(next.device() != pty.device());
    }

    void a_gone_pair_keeps_its_number_until_the_program_lets_go()
    {
        QSerialPort port;
        QString device;
        dev_t number = 0;
        {
            Pty pty;
            QVERIFY(open_port(port, pty));
            device = pty.device();
            struct stat st{};
            QVERIFY(::stat(qPrintable(device), &st) == 0);
            number = st.st_rdev;
        }
        QCOMPARE(open_on(number), 2);  // the program's and the one kept for the number
        Pty held;
        QVERIFY(held.device() != device);
        port.close();
        Pty after;  // making a pair lets go of whatever nothing holds any more
        // The number is free again: only the new pair itself may have taken it.
        QCOMPARE(open_on(number), after.device() == device ? 1 : 0);
    }
};

QTEST_GUILESS_MAIN(TestPty)
#include "tst_pty.moc"
