/*
 * Writes the session record, one stamped line per call. event and wire both end in write_line,
 * which under the mutex stamps, masks, escapes, encodes and writes the text. The constructor sets
 * _file only once the file is open, and close or a failed write resets it, so a null _file is the
 * one sign that lines are to be dropped. open_default prunes the folder before it creates the new
 * file.
 */
#include "ostravel/sessionlog/sessionlog.h"

#include "ostravel/sessionlog/folder.h"
#include "ostravel/sessionlog/redact.h"

#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <system_error>

namespace ostravel {

namespace {

// The reentrant calls fill a tm of the caller's own, where std::localtime may share one buffer
// between threads; the two platforms take the arguments in opposite order.
std::tm local_time(qint64 seconds)
{
    std::tm out{};
    const auto t = static_cast<std::time_t>(seconds);
#ifdef Q_OS_WIN
    localtime_s(&out, &t);
#else
    localtime_r(&t, &out);
#endif
    return out;
}

void append_two(QString& out, int value)
{
    out.append(QChar(u'0' + value / 10 % 10));
    out.append(QChar(u'0' + value % 10));
}

}  // namespace

int stamp_millis(double seconds)
{
    // The fraction is taken apart from the whole seconds: multiplying the whole reading by 1000
    // could round a time just under a second up into the next one.
    return std::clamp(static_cast<int>((seconds - std::floor(seconds)) * 1000.0), 0, 999);
}

QString time_stamp(double seconds)
{
    const double whole = std::floor(seconds);
    const int ms = stamp_millis(seconds);
    const std::tm tm = local_time(static_cast<qint64>(whole));
    QString out;
    out.reserve(12);
    append_two(out, tm.tm_hour);
    out.append(u':');
    append_two(out, tm.tm_min);
    out.append(u':');
    append_two(out, tm.tm_sec);
    out.append(u'.');
    // Three digits with leading zeros: 7 ms gives 0 and then 07.
    out.append(QChar(u'0' + ms / 100));
    append_two(out, ms % 100);
    return out;
}

namespace {

constexpr int TAG_WIDTH = 7;

// Zero-padded fields from year down to second make name order follow the local clock, which
// pruning relies on to find the oldest. Two runs started in the same second share a name, and
// append mode then keeps the earlier lines.
QString record_name(double now)
{
    const std::tm tm = local_time(static_cast<qint64>(std::floor(now)));
    char name[64];
    std::strftime(name, sizeof name, "session-%Y%m%d-%H%M%S.log", &tm);
    return QString::fromLatin1(name);
}

bool has_surrogate(const QString& text)
{
    for (const QChar c : text) {
        if (c.isSurrogate())
            return true;
    }
    return false;
}

// UTF-8 of `line`, with a lone surrogate, which has no UTF-8 form, written as \uXXXX.
QByteArray encoded(const QString& line)
{
    if (!has_surrogate(line))
        return line.toUtf8();
    QString safe;
    safe.reserve(line.size() + 8);
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c.isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            safe.append(c);
            safe.append(line[++i]);
        } else if (c.isSurrogate()) {
            safe.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
        } else {
            safe.append(c);
        }
    }
    return safe.toUtf8();
}

QString direction_mark(const QString& direction)
{
    if (direction == QLatin1String("tx"))
        return QStringLiteral(">");
    if (direction == QLatin1String("rx"))
        return QStringLiteral("<");
    return QStringLiteral("~");
}

}  // namespace

double system_wall_clock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

SessionLog::SessionLog(QString path, WallClock clock)
    : _path(std::move(path)), _clock(clock ? std::move(clock) : WallClock(system_wall_clock))
{
    using namespace sessionfolder;
    const std::filesystem::path folder = to_fs_path(_path).parent_path();
    // A bare file name has no parent folder, so there is nothing to create.
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            _error = describe_failure(QString::fromStdString(ec.message()), from_fs_path(folder));
            return;
        }
    }
    // Unbuffered: every line reaches the operating system before its call returns.
    auto file = std::make_unique<QFile>(_path);
    if (!file->open(QIODevice::Append | QIODevice::Unbuffered)) {
        _error = describe_failure(file->errorString(), _path);
        return;
    }
    _file = std::move(file);
}

SessionLog::~SessionLog() = default;

QString SessionLog::default_folder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("logs"));
}

std::shared_ptr<SessionLog> SessionLog::open_default(const QString& directory, int keep,
                                                     qint64 budget, WallClock clock)
{
    // The clock is called below to name the file, before the constructor could replace an empty
    // one.
    if (!clock)
        clock = system_wall_clock;
    // One place is left for the record about to be made: a keep of 20 prunes to 19.
    sessionfolder::prune_records(directory, keep - 1, budget);
    const QString name = record_name(clock());
    const QString path = directory.isEmpty() ? name : QDir(directory).filePath(name);
    return std::make_shared<SessionLog>(path, std::move(clock));
}

void SessionLog::event(const QString& message, const QString& tag)
{
    write_line(tag, message);
}

void SessionLog::wire(const QString& device, const QString& direction, const QString& line)
{
    write_line(device + QLatin1Char(' ') + direction_mark(direction), line);
}

void SessionLog::mark_board(const QString& device)
{
    std::lock_guard guard(_lock);
    _board_devices.insert(device);
}

void SessionLog::close()
{
    std::lock_guard guard(_lock);
    if (_file) {
        _file->close();
        _file.reset();
    }
}

void SessionLog::write_line(const QString& tag, const QString& text)
{
    std::lock_guard guard(_lock);
    if (!_file)
        return;
    try {
        // A device path could hold a line break; the tag must not be able to split the line.
        const QString shown_tag = shown_text(tag);
        QString line = time_stamp(_clock());
        line.append(u' ');
        line.append(shown_tag);
        // Counts the tag as escaped, in code points: app gets four blanks, while a tag of 7 or
        // more gets none and is not cut.
        for (qsizetype n = code_point_count(shown_tag); n < TAG_WIDTH; ++n)
            line.append(u' ');
        line.append(u' ');
        line.append(escape_line(redact(text)));
        line.append(u'\n');
        const QByteArray bytes = encoded(line);
        // An error (-1) and a short write both fail this test and end the record; a short write
        // can leave part of a line in the file.
        if (_file->write(bytes) == bytes.size())
            return;
        const QString reason = _file->errorString();
        _write_failure = reason.isEmpty() ? QStringLiteral("a write failed") : reason;
    } catch (...) {
        // A line that cannot be formed is dropped; the record carries on.
        return;
    }
    // Reached only after a failed write; later calls then find _file null and return at once.
    _file->close();
    _file.reset();
}

}  // namespace ostravel
