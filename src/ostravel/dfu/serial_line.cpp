#include "ostravel/dfu/serial_line.h"

#include <QDeadlineTimer>
#include <QSerialPort>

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
        if (_port.write(bytes) != bytes.size())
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

    void close() noexcept override
    {
        if (_port.isOpen())
            _port.close();
    }

private:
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
