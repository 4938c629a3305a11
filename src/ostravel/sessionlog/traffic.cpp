// Saving the AT traffic of the confirmed boards out of the session record.

#include "ostravel/sessionlog/folder.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/sessionlog/sessionlog.h"

#include <QRegularExpression>

#include <system_error>

namespace ostravel {

namespace {

// A traffic line: the time of day, one blank, the device (group 1), one blank, a direction
// mark and a blank. Lines under "app", "sup" and "lib" never have this shape, since five
// blanks follow those tags.
const QRegularExpression& wire_line()
{
    static const QRegularExpression re(
        QStringLiteral("^\\d{2}:\\d{2}:\\d{2}\\.\\d{3} (\\S+) [<>~]\\s"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QString SAVE_FAILED = QStringLiteral("The session could not be saved there: ");

QString fs_failure(const std::error_code& ec, const QString& path)
{
    const QString message = QString::fromStdString(ec.message());
    return SAVE_FAILED + sessionfolder::describe_failure(message, path);
}

QString file_failure(const QFile& file)
{
    return SAVE_FAILED + sessionfolder::describe_failure(file.errorString(), file.fileName());
}

}  // namespace

std::optional<QString> SessionLog::save_traffic(const QString& destination)
{
    std::lock_guard guard(_lock);
    if (!_file) {
        QString reason = QStringLiteral("the session ended");
        if (_error && !_error->isEmpty())
            reason = *_error;
        else if (_write_failure)
            reason = QStringLiteral("the record stopped being written: ") + *_write_failure;
        return QStringLiteral("There is no session record to save (") + reason
            + QStringLiteral(").");
    }
    if (_board_devices.empty()) {
        return QStringLiteral(
            "No board has been confirmed this session \u2014 there is no AT traffic to save.");
    }
    try {
        return copy_traffic(destination);
    } catch (const std::exception& e) {
        return SAVE_FAILED + QString::fromLocal8Bit(e.what());
    }
}

// Runs under the lock, with the record open and at least one confirmed device.
std::optional<QString> SessionLog::copy_traffic(const QString& destination)
{
    namespace fs = std::filesystem;
    using sessionfolder::to_fs_path;
    if (!destination.isEmpty()) {
        // The same file by identity: another spelling of the path, or a link to the record.
        std::error_code ec;
        const fs::file_status status = fs::status(to_fs_path(destination), ec);
        if (status.type() == fs::file_type::none)
            return fs_failure(ec, destination);
        if (fs::exists(status)) {
            const bool same = fs::equivalent(to_fs_path(destination), to_fs_path(_path), ec);
            if (ec)
                return fs_failure(ec, destination);
            if (same) {
                return QStringLiteral(
                    "That is the session record itself \u2014 choose another file.");
            }
        }
    }
    if (!_file->flush())
        return file_failure(*_file);

    QFile record(_path);
    if (!record.open(QIODevice::ReadOnly))
        return file_failure(record);
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file_failure(out);

    // The writer shows a device path the way the record holds it; match on that form.
    std::set<QString> devices;
    for (const QString& device : _board_devices)
        devices.insert(shown_text(device));
    while (!record.atEnd()) {
        const QByteArray line = record.readLine();
        if (record.error() != QFileDevice::NoError)
            return file_failure(record);
        const auto m = wire_line().match(QString::fromUtf8(line));
        if (m.hasMatch() && devices.count(m.captured(1)) && out.write(line) != line.size())
            return file_failure(out);
    }
    if (!out.flush())
        return file_failure(out);
    out.close();
    if (out.error() != QFileDevice::NoError)
        return file_failure(out);
    return std::nullopt;
}

}  // namespace ostravel
