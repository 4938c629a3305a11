#pragma once
// The narrow seam between a board worker and its serial port. The worker's thread is the only
// user of a port: it drains, writes, reads and finally closes it. Failures are thrown as
// SerialError and never leave the worker's thread.

#include <QByteArray>
#include <QString>

#include <memory>
#include <stdexcept>

namespace ostravel::at {

// The port failed (device gone, read or write error, write time-out). The message is the
// operating system's or the serial library's own words; it may be empty.
class SerialError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A port would not open. The message is the operating system's words; a permission failure
// (access denied, or held by another program) is told apart for the user.
class PortOpenError : public std::runtime_error
{
public:
    PortOpenError(const QString& message, bool permission_denied)
        : std::runtime_error(message.toStdString()), _permission_denied(permission_denied)
    {
    }
    bool permission_denied() const { return _permission_denied; }

private:
    bool _permission_denied;
};

class SerialIo
{
public:
    virtual ~SerialIo() = default;
    // Returns at most `max` bytes: at once when some are buffered, else after waiting up to the
    // port's read time-out, possibly none.
    virtual QByteArray read(qint64 max) = 0;
    // Writes all of `bytes` within the port's write time-out, or throws.
    virtual void write(const QByteArray& bytes) = 0;
    // How many input bytes can be read without waiting (0 when the port cannot tell).
    virtual qint64 bytes_waiting() = 0;
    // Closes the port; never throws.
    virtual void close() noexcept = 0;
};

}  // namespace ostravel::at
