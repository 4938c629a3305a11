#pragma once
// The real serial port behind SerialIo: a QSerialPort made, used with its blocking calls and
// destroyed on the one thread that owns it (a board worker's thread).

#include "ostravel/at/serial_io.h"

#include <QSerialPort>

namespace ostravel::at {

class QtSerialIo : public SerialIo
{
public:
    // Opens `device` at BAUD, 8 data bits, no parity, one stop bit, no flow control. Throws
    // PortOpenError with the operating system's words when it does not open.
    QtSerialIo(const QString& device, int read_timeout_ms, int write_timeout_ms);
    ~QtSerialIo() override;

    QByteArray read(qint64 max) override;
    void write(const QByteArray& bytes) override;
    qint64 bytes_waiting() override;
    void close() noexcept override;

private:
    // Throws SerialError for a real failure; a mere time-out of a blocking wait is forgotten.
    void check();

    QSerialPort _port;
    const int _read_timeout_ms;
    const int _write_timeout_ms;
};

}  // namespace ostravel::at
