#pragma once
// The session record: one text file per run that keeps every message of the application, the
// supervisor and the update libraries, and every line of AT traffic the board workers record.
//
// Each line is "HH:MM:SS.mmm <tag padded to 7> <text>\n" in local time, UTF-8. The text is
// passed through `redact` and then `escape_line`, so a line is always one physical line and a
// passphrase reaches the file only as its mask. AT traffic is tagged with the device path, a
// blank and a mark (">" sent, "<" received, "~" anything else), padded as a whole.
//
// The record is shared by std::shared_ptr between the GUI thread, the board workers and the
// upload threads; every public call is safe from any thread. One mutex serialises every line
// (taken before the clock is read and held until the line is written), the set of confirmed
// devices, `close` and the whole of `save_traffic`. Nothing done under it calls back out.
//
// No call throws on a failure of the folder or the file. A record that could not be opened has
// `error` set and writes nothing; a record whose write failed, or that was closed, drops every
// later line silently.

#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace ostravel {

// Records kept in the folder, the new one included.
inline constexpr int KEEP_SESSIONS = 20;
// Byte budget of the earlier records that remain after a new one is opened (200 MiB).
inline constexpr qint64 KEEP_BYTES = 209715200;

// Wall-clock time in seconds since the epoch, with a fraction.
using WallClock = std::function<double()>;
double system_wall_clock();

// "HH:MM:SS.mmm" of a wall-clock reading in local time, as every record line and the traffic
// view show it. The milliseconds are cut from the reading's fraction, never rounded up into the
// next second.
QString time_stamp(double seconds);
// The milliseconds time_stamp shows for a reading: 0 to 999, cut from its fraction.
int stamp_millis(double seconds);

class SessionLog
{
public:
    // Makes the folder of `path` and opens the file for appending. Never throws: a failure
    // stands in `error`, and the record then writes nothing.
    explicit SessionLog(QString path, WallClock clock = system_wall_clock);
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // The application's writable data folder joined with "logs".
    static QString default_folder();
    // Prunes the earlier records of `directory` so that, with the new one, at most `keep`
    // remain and those before it stay within `budget` bytes (the newest always stays), then
    // opens "session-YYYYMMDD-HHMMSS.log" named by the local time of `clock`.
    static std::shared_ptr<SessionLog> open_default(const QString& directory,
                                                    int keep = KEEP_SESSIONS,
                                                    qint64 budget = KEEP_BYTES,
                                                    WallClock clock = system_wall_clock);
    static std::shared_ptr<SessionLog> open_default() { return open_default(default_folder()); }

    // The record file as given; never changes.
    const QString& path() const { return _path; }
    // Why the folder or the file could not be made or opened; absent when it was opened.
    const std::optional<QString>& error() const { return _error; }

    // Writes `message` under `tag` ("app", "sup" or "lib").
    void event(const QString& message, const QString& tag = QStringLiteral("app"));
    // Writes one line of AT traffic of `device`; `direction` is "tx", "rx" or anything else.
    void wire(const QString& device, const QString& direction, const QString& line);
    // Remembers `device` as a confirmed board, whose traffic `save_traffic` copies.
    void mark_board(const QString& device);
    // Closes the file; later lines are dropped. Calling it again does nothing.
    void close();

    // Copies the traffic lines of the confirmed boards, unchanged and in order, into
    // `destination`. Absent on success, else a sentence for the user. Holds the lock
    // throughout, so the copy holds every line written before the call and none after.
    std::optional<QString> save_traffic(const QString& destination);

private:
    void write_line(const QString& tag, const QString& text);
    std::optional<QString> copy_traffic(const QString& destination);

    const QString _path;
    const WallClock _clock;
    std::mutex _lock;
    std::set<QString> _board_devices;
    std::optional<QString> _error;
    std::unique_ptr<QFile> _file;
    // Why writing stopped, when a write failed after the record had opened.
    std::optional<QString> _write_failure;
};

}  // namespace ostravel
