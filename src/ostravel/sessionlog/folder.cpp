#include "ostravel/sessionlog/folder.h"

#include <QFile>

#include <algorithm>
#include <system_error>
#include <vector>

namespace ostravel::sessionfolder {

namespace fs = std::filesystem;

fs::path to_fs_path(const QString& path)
{
#ifdef Q_OS_WIN
    return fs::path(path.toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString from_fs_path(const fs::path& path)
{
#ifdef Q_OS_WIN
    return QString::fromStdWString(path.native());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

QString describe_failure(const QString& message, const QString& path)
{
    return path.isEmpty() ? message : message + QStringLiteral(": ") + path;
}

bool is_record_name(const QString& name)
{
    static const QString prefix = QStringLiteral("session-");
    static const QString suffix = QStringLiteral(".log");
    return name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix)
        && name.endsWith(suffix);
}

namespace {

struct Record
{
    QList<uint> order;  // the name's code points: names sort by them
    fs::path path;
};

// The records of `directory`, oldest first; nothing when the folder cannot be listed whole.
std::vector<Record> list_records(const QString& directory)
{
    std::vector<Record> records;
    std::error_code ec;
    fs::directory_iterator it(to_fs_path(directory), ec);
    if (ec)
        return {};
    for (const fs::directory_iterator end; it != end;) {
        const QString name = from_fs_path(it->path().filename());
        std::error_code type_ec;
        if (is_record_name(name) && !it->is_directory(type_ec))
            records.push_back({name.toUcs4(), it->path()});
        it.increment(ec);
        if (ec)
            return {};
    }
    std::sort(records.begin(), records.end(),
              [](const Record& a, const Record& b) { return a.order < b.order; });
    return records;
}

// Plain removal of one entry, never of a folder's contents.
void remove_record(const fs::path& path)
{
    QFile::remove(from_fs_path(path));
}

}  // namespace

void prune_records(const QString& directory, int keep, qint64 budget)
{
    const std::vector<Record> records = list_records(directory);
    // A keep below zero (a caller keeping no record at all) deletes every earlier one, no more.
    const auto count = static_cast<qint64>(records.size());
    const auto excess = static_cast<size_t>(std::clamp<qint64>(count - keep, 0, count));
    for (size_t i = 0; i < excess; ++i)
        remove_record(records[i].path);

    std::vector<std::pair<fs::path, qint64>> remaining;
    qint64 total = 0;
    for (size_t i = excess; i < records.size(); ++i) {
        std::error_code ec;
        const auto size = fs::file_size(records[i].path, ec);
        const qint64 bytes = ec ? 0 : static_cast<qint64>(size);
        remaining.emplace_back(records[i].path, bytes);
        total += bytes;
    }
    // A failed deletion still counts as gone, so that pruning always ends.
    for (size_t i = 0; total > budget && remaining.size() - i > 1; ++i) {
        remove_record(remaining[i].first);
        total -= remaining[i].second;
    }
}

}  // namespace ostravel::sessionfolder
