/*
 * Drives a QSerialPort through its blocking calls, so the owning thread needs no event loop. The
 * constructor opens and configures the port or throws; afterwards reading, writing and asking for
 * waiting input first require an open port, then pass the port's error state through one shared
 * check, which turns real failures into SerialError and forgets time-outs.
 */
#include "ostravel/at/qt_serial_io.h"

#include "ostravel/at/protocol.h"

#include <QDeadlineTimer>

namespace ostravel::at {

QtSerialIo::QtSerialIo(const QString& device, int read_timeout_ms, int write_timeout_ms)
    : _read_timeout_ms(read_timeout_ms), _write_timeout_ms(write_timeout_ms)
{
    _port.setPortName(device);
    if (!_port.open(QIODevice::ReadWrite)) {
        const bool permission = _port.error() == QSerialPort::PermissionError;
        throw PortOpenError(_port.errorString(), permission);
    }
    const bool configured = _port.setBaudRate(BAUD) && _port.setDataBits(QSerialPort::Data8)
                            && _port.setParity(QSerialPort::NoParity) && _port.setStopBits(QSerialPort::OneStop)
                            && _port.setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        // The text is taken before closing, since closing can reset the port's error state.
        const QString why = _port.errorString();
        _port.close();
        throw PortOpenError(why, false);
    }
}

QtSerialIo::~QtSerialIo()
{
    close();
}

void QtSerialIo::check()
{
    const QSerialPort::SerialPortError error = _port.error();
    if (error == QSerialPort::NoError)
        return;
    // QSerialPort keeps its last error until it is cleared, so a time-out left in place would be
    // met again by the next check.
    if (error == QSerialPort::TimeoutError) {
        _port.clearError();
        return;
    }
    throw SerialError(_port.errorString().toStdString());
}

QByteArray QtSerialIo::read(qint64 max)
{
    if (!_port.isOpen())
        throw SerialError("The serial port is closed.");
    if (_port.bytesAvailable() == 0) {
        _port.waitForReadyRead(_read_timeout_ms);
        check();
    }
    const QByteArray bytes = _port.read(max);
    check();
    return bytes;
}

void QtSerialIo::write(const QByteArray& bytes)
{
    if (!_port.isOpen())
        throw SerialError("The serial port is closed.");
    if (_port.write(bytes) != bytes.size())
        check();
    // One deadline covers the whole write: with 2000 ms allowed, a first wait of 1500 ms leaves
    // 500 for the rest. A wait that times out passes the check, and the next round finds the
    // deadline expired and throws.
    const QDeadlineTimer deadline(_write_timeout_ms);
    while (_port.bytesToWrite() > 0) {
        if (deadline.hasExpired())
            throw SerialError("Writing to the serial port timed out.");
        if (!_port.waitForBytesWritten(int(deadline.remainingTime())))
            check();
    }
    check();
}

qint64 QtSerialIo::bytes_waiting()
{
    if (!_port.isOpen())
        throw SerialError("The serial port is closed.");
    // The port fills its buffer only inside its blocking calls; take in what the system holds.
    if (_port.bytesAvailable() == 0) {
        _port.waitForReadyRead(0);
        check();
    }
    return _port.bytesAvailable();
}

void QtSerialIo::close() noexcept
{
    if (_port.isOpen())
        _port.close();
}

}  // namespace ostravel::at
