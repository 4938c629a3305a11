#pragma once
// The narrow seam between the SMP client and the serial line it talks over. The upload's own
// thread is the only user of a line: it opens, writes, reads and closes it. The real line is a
// QSerialPort at 115200 baud 8N1 without flow control; tests put a fake behind the seam.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>

namespace ostravel::dfu {

using Milliseconds = std::chrono::milliseconds;

// The line would not open. The message is the system's words.
class LineOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The line opened but could not be set up (speed, framing); trying again will not help.
class LineSetupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The line failed while open: the device went away, a read or write failed, or a write did
// not finish within its time-out (the board stopped taking bytes).
class LineError : public std::runtime_error {
public:
    LineError(const QString& message, bool write_timeout)
        : std::runtime_error(message.toStdString()), _write_timeout(write_timeout)
    {
    }
    bool write_timeout() const { return _write_timeout; }

private:
    bool _write_timeout;
};

class SerialLine {
public:
    virtual ~SerialLine() = default;
    // Throws LineOpenError, or LineSetupError (the line is then closed again).
    virtual void open() = 0;
    // Writes all of `bytes` within `timeout`, or throws LineError.
    virtual void write(const QByteArray& bytes, Milliseconds timeout) = 0;
    // Bytes that arrived, at once when some are waiting; empty only when `timeout` passed
    // with nothing. Throws LineError.
    virtual QByteArray read(Milliseconds timeout) = 0;
    // Drops every byte that arrived and was not read, the system's buffer included. Throws
    // LineError.
    virtual void discard_input() = 0;
    // Never throws; closing a line that is not open does nothing.
    virtual void close() noexcept = 0;
    // Milliseconds on the clock the line's waits run on: the system's monotonic clock, unless a
    // simulated line keeps time of its own.
    virtual qint64 now_ms() const;
};

// Makes the (not yet opened) line to a device path.
using LineFactory = std::function<std::unique_ptr<SerialLine>(const QString& device)>;

// The real line: a QSerialPort on the calling thread.
std::unique_ptr<SerialLine> serial_port_line(const QString& device);

}  // namespace ostravel::dfu
