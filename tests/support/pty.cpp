#include "support/pty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <atomic>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace ostravel::test {

namespace {

QString os_error(const char* what)
{
    return QString::fromUtf8(what) + ": " + QString::fromLocal8Bit(std::strerror(errno));
}

bool make_raw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    cfmakeraw(&t);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

Pty::Pty()
{
    _master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (_master < 0) {
        _error = os_error("posix_openpt");
        return;
    }
    char name[128] = {};
    if (grantpt(_master) != 0 || unlockpt(_master) != 0 || ptsname_r(_master, name, sizeof name) != 0) {
        _error = os_error("pseudo-terminal set-up");
        ::close(_master);
        _master = -1;
        return;
    }
    _device = QString::fromLocal8Bit(name);
    _slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (_slave < 0 || !make_raw(_slave) || fcntl(_master, F_SETFL, O_NONBLOCK) != 0) {
        _error = os_error("pseudo-terminal raw mode");
        if (_slave >= 0)
            ::close(_slave);
        ::close(_master);
        _master = _slave = -1;
        _device.clear();
    }
}

Pty::~Pty()
{
    hang_up();
}

QByteArray Pty::read(int timeout_ms)
{
    if (_master < 0)
        return {};
    pollfd p{_master, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0 || !(p.revents & POLLIN))
        return {};
    char buffer[4096];
    const ssize_t n = ::read(_master, buffer, sizeof buffer);
    return n > 0 ? QByteArray(buffer, int(n)) : QByteArray();
}

bool Pty::write(const QByteArray& bytes)
{
    qsizetype done = 0;
    const QDeadlineTimer deadline(5000);
    while (_master >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(_master, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The program is not reading: wait for room rather than spin.
        pollfd p{_master, POLLOUT, 0};
        if (deadline.hasExpired() || ::poll(&p, 1, int(deadline.remainingTime())) <= 0)
            return false;
    }
    return _master >= 0;
}

int Pty::unread_by_program() const
{
    int n = 0;
    if (_slave < 0 || ioctl(_slave, FIONREAD, &n) != 0)
        return 0;
    return n;
}

bool Pty::wait_until_read(int timeout_ms) const
{
    const QDeadlineTimer deadline(timeout_ms);
    bool seen = false;
    while (!deadline.hasExpired()) {
        const int unread = unread_by_program();
        if (unread > 0)
            seen = true;
        else if (seen)
            return true;
        // The kernel offers no wake-up for "the other side has read"; look again shortly.
        ::poll(nullptr, 0, 1);
    }
    return unread_by_program() == 0;
}

void Pty::hang_up()
{
    if (_master >= 0)
        ::close(_master);
    if (_slave >= 0)
        ::close(_slave);
    _master = _slave = -1;
}

QString missing_device()
{
    static std::atomic<int> made{0};
    return QStringLiteral("/dev/ostravel-no-such-port-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(++made);
}

}  // namespace ostravel::test
