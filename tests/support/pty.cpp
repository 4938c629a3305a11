#include "support/pty.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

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

// True while anything in this process still has the device open, or anyone holds the lock file
// that serial-port code takes for it (named in the usual way, in the usual places). The lock is
// looked at last: it is taken before the device is opened and let go after it is closed.
bool device_held(int own_fd, const QByteArray& device)
{
    struct stat own{};
    if (::fstat(own_fd, &own) != 0)
        return false;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        bool open_elsewhere = false;
        while (const dirent* entry = ::readdir(fds)) {
            const int fd = std::atoi(entry->d_name);
            struct stat st{};
            if (entry->d_name[0] == '.' || fd == own_fd || fd == ::dirfd(fds) || ::fstat(fd, &st) != 0)
                continue;
            if (S_ISCHR(st.st_mode) && st.st_rdev == own.st_rdev) {
                open_elsewhere = true;
                break;
            }
        }
        ::closedir(fds);
        if (open_elsewhere)
            return true;
    }
    QByteArray name = device.startsWith("/dev/") ? device.mid(5) : device;
    name.replace('/', '_');
    static const char* const folders[] = {"/var/lock",       "/run/lock",  "/var/spool/locks",
                                          "/var/spool/uucp", "/etc/locks", "/tmp", "/var/tmp"};
    for (const char* folder : folders) {
        const QByteArray lock = QByteArray(folder) + "/LCK.." + name;
        if (::access(lock.constData(), F_OK) == 0)
            return true;
    }
    return false;
}

// Device ends of pairs that are gone but whose device was still held then, with their paths.
struct Kept
{
    int fd;
    QByteArray device;
};

std::mutex& kept_guard()
{
    static std::mutex guard;
    return guard;
}

// Never destroyed: a worker left running at exit may still end a pair.
std::vector<Kept>& kept()
{
    static auto* ends = new std::vector<Kept>;
    return *ends;
}

// Closes every kept device end that nothing holds any more; keeps `end` until then too.
void let_go(std::optional<Kept> end)
{
    std::lock_guard lock(kept_guard());
    std::vector<Kept>& ends = kept();
    if (end)
        ends.push_back(*end);
    for (auto it = ends.begin(); it != ends.end();) {
        if (device_held(it->fd, it->device)) {
            ++it;
        } else {
            ::close(it->fd);
            it = ends.erase(it);
        }
    }
}

}  // namespace

Pty::Pty()
{
    let_go(std::nullopt);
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
    if (_slave >= 0)
        let_go(Kept{_slave, _device.toLocal8Bit()});
    _slave = -1;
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
    if (_master < 0 || ioctl(_slave, FIONREAD, &n) != 0)
        return 0;
    return n;
}

bool Pty::wait_until_read(int timeout_ms) const
{
    const QDeadlineTimer deadline(timeout_ms);
    const QDeadlineTimer unseen(std::min(timeout_ms, 50));
    bool seen = false;
    while (!deadline.hasExpired()) {
        const int unread = unread_by_program();
        if (unread > 0)
            seen = true;
        else if (seen || unseen.hasExpired())
            return true;
        // The kernel offers no wake-up for "the other side has read"; look again shortly.
        ::poll(nullptr, 0, 1);
    }
    return unread_by_program() == 0;
}

void Pty::hang_up()
{
    // Closing our end alone is the unplug: the device path goes and every open handle on the
    // device end fails. Our own handle stays, to hold the number (see the header).
    if (_master >= 0)
        ::close(_master);
    _master = -1;
}

QString missing_device()
{
    static std::atomic<int> made{0};
    return QStringLiteral("/dev/ostravel-no-such-port-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(++made);
}

}  // namespace ostravel::test
