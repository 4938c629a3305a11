#pragma once
// A pseudo-terminal pair for tests that drive the real serial-port code: the program under test
// opens device() like any serial device, and the test plays the device on the other side.
//
// The pair is opened in raw mode at once, and the test side keeps a handle on the device end
// too, so that nothing written before the program opens the device is echoed or lost and the
// device end stays usable while the program reopens it. hang_up() closes the test side: the
// program then sees its port fail and the device path vanish, as when a USB device is unplugged.
//
// Pseudo-terminal numbers are shared by every process on the machine, and the kernel hands out
// the lowest free one at once, while the serial-port code of the program holds a lock file named
// after the device until just after it closes it. So the handle on the device end outlives
// hang_up() and, when the pair goes, is kept until nothing in this process holds the device or
// its lock: a test running at the same time never gets a number whose lock is still taken.

#include <QByteArray>
#include <QString>

namespace ostravel::test {

class Pty
{
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // False when the pair could not be made; error() then says why.
    bool is_open() const { return _master >= 0; }
    QString error() const { return _error; }
    // Path of the device end, for the program under test ("/dev/pts/7").
    QString device() const { return _device; }
    // The test side's descriptor (non-blocking), for callers that poll it themselves.
    int fd() const { return _master; }

    // Waits up to `timeout_ms` for bytes from the program and returns what is there (possibly
    // nothing). Empty as well once hung up.
    QByteArray read(int timeout_ms);
    // Writes all of `bytes` to the program; false when the pair is hung up or the write fails.
    bool write(const QByteArray& bytes);
    // Bytes written to the program that it has not read yet.
    int unread_by_program() const;
    // Waits until bytes just written have reached the program's side and been read by it, up to
    // `timeout_ms`; true when nothing is left unread at the end. The kernel hands written bytes
    // over a moment later and gives no wake-up when they are read, so bytes never seen waiting
    // within the first 50 ms count as read at once; bytes seen waiting are waited for up to the
    // whole time-out. Lets a test make a write arrive in a read of its own.
    bool wait_until_read(int timeout_ms) const;

    // Closes the test side: the program's reads and writes on the device fail from now on.
    void hang_up();
    bool hung_up() const { return _master < 0 && !_device.isEmpty(); }

private:
    int _master = -1;
    int _slave = -1;  // our own handle on the device end, kept past hang_up()
    QString _device;
    QString _error;
};

// A device path that exists nowhere and that no other test running at the same time uses. The
// serial-port code takes a lock file named after the path it opens, even a path that does not
// exist, so a made-up name shared by tests that run at once can fail with a lock error instead
// of "no such file".
QString missing_device();

}  // namespace ostravel::test
