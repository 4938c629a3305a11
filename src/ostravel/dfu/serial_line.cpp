#include "ostravel/dfu/serial_line.h"

#include <QDeadlineTimer>
#include <QSerialPort>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace ostravel::dfu {

namespace {

class SerialPortLine final : public SerialLine {
public:
    explicit SerialPortLine(const QString& device) { _port.setPortName(device); }
    ~SerialPortLine() override { close(); }

    void open() override
    {
        if (!_port.open(QIODevice::ReadWrite))
            throw LineOpenError(_port.errorString().toStdString());
        const bool configured = _port.setBaudRate(115200) && _port.setDataBits(QSerialPort::Data8)
            && _port.setParity(QSerialPort::NoParity) && _port.setStopBits(QSerialPort::OneStop)
            && _port.setFlowControl(QSerialPort::NoFlowControl);
        if (!configured) {
            const QString why = _port.errorString();
            _port.close();
            throw LineSetupError(why.toStdString());
        }
    }

    void write(const QByteArray& bytes, Milliseconds timeout) override
    {
        const qsizetype taken = write_at_once(bytes);
        if (taken == bytes.size())
            return;
        const qsizetype rest = bytes.size() - taken;
        if (_port.write(bytes.constData() + taken, rest) != rest)
            fail(false);
        const QDeadlineTimer deadline(timeout);
        while (_port.bytesToWrite() > 0) {
            if (deadline.hasExpired())
                throw LineError(QStringLiteral("the write did not finish within %1 ms")
                                    .arg(timeout.count()),
                                true);
            if (!_port.waitForBytesWritten(int(deadline.remainingTime())))
                settle_error();
        }
    }

    QByteArray read(Milliseconds timeout) override
    {
        const QDeadlineTimer deadline(timeout);
        for (;;) {
            QByteArray bytes = _port.readAll();
            if (!bytes.isEmpty())
                return bytes;
            settle_error();
            if (deadline.hasExpired())
                return {};
            if (!_port.waitForReadyRead(int(deadline.remainingTime())))
                settle_error();
        }
    }

    void discard_input() override
    {
        if (!_port.clear(QSerialPort::Input))
            fail(false);
    }

    void close() noexcept override
    {
        if (_port.isOpen())
            _port.close();
    }

private:
    // Hands the bytes to the system at once and gives how many it took. A packet normally fits
    // the system's buffer whole, so it goes in one call, with no wait for room before it; what
    // does not fit goes through the port's own buffer and waits. Elsewhere than on Unix, and
    // while the port still holds bytes of its own, nothing is taken here.
    qsizetype write_at_once(const QByteArray& bytes)
    {
#ifdef Q_OS_UNIX
        if (_port.bytesToWrite() > 0)
            return 0;
        for (;;) {
            const ssize_t n = ::write(int(_port.handle()), bytes.constData(), size_t(bytes.size()));
            if (n >= 0)
                return qsizetype(n);
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return 0;
            throw LineError(QString::fromLocal8Bit(std::strerror(errno)), false);
        }
#else
        Q_UNUSED(bytes);
        return 0;
#endif
    }

    [[noreturn]] void fail(bool write_timeout)
    {
        throw LineError(_port.errorString(), write_timeout);
    }

    // A wait that merely ran out is no failure; anything else the port reports is.
    void settle_error()
    {
        if (_port.error() == QSerialPort::TimeoutError)
            _port.clearError();
        else if (_port.error() != QSerialPort::NoError)
            fail(false);
    }

    QSerialPort _port;
};

}  // namespace

qint64 SerialLine::now_ms() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::unique_ptr<SerialLine> serial_port_line(const QString& device)
{
    return std::make_unique<SerialPortLine>(device);
}

}  // namespace ostravel::dfu
