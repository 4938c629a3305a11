#pragma once
// Reading back what a session record wrote, for tests.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace ostravel::testing {

// The whole file, or an empty array when it cannot be read.
QByteArray read_bytes(const QString& path);

// The file's lines as UTF-8 text, without their line feeds.
QStringList read_lines(const QString& path);

// Each line without its leading "HH:MM:SS.mmm " time stamp.
QStringList without_stamps(const QStringList& lines);

// Makes local time UTC for this process, so that record stamps and names read the same anywhere.
void use_utc_local_time();

// A wall clock that tests set by hand: seconds since the epoch.
struct FakeWallClock
{
    std::shared_ptr<double> now = std::make_shared<double>(0.0);
    std::function<double()> reader() const
    {
        return [now = now] { return *now; };
    }
};

}  // namespace ostravel::testing
