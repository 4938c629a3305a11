/*
 * Decides whether two chosen image files can be sent and words what is wrong as a clause, with an
 * absent result meaning no objection. The pair check runs the single-file check on each path in
 * turn and compares the two locations only after both have passed. The check for doubtful names is
 * separate: it works on the last path components alone and does not touch the disk. Paths are
 * shown in the tidied form of path_as_written, while the file system gets them as they were
 * chosen.
 */
#include "ostravel/dfu/image_checks.h"

#include "ostravel/strings.h"

#include <QFile>

#include <filesystem>
#include <system_error>

namespace ostravel::dfu {

namespace fs = std::filesystem;

namespace {

using strings::fill;

constexpr qint64 MEBIBYTE = 1048576;

constexpr char NOT_CHOSEN[] = "no {slot} file was chosen";
constexpr char DOES_NOT_EXIST[] = "the {slot} file {file} does not exist";
constexpr char TOO_LARGE[] =
    "the {slot} file {file} is {megabytes} MB — larger than any firmware image this application "
    "sends (at most {limit_mb} MB); check that it is the right file";
constexpr char UNREADABLE[] = "the {slot} file {file} cannot be read ({exc})";
constexpr char EMPTY[] = "the {slot} file {file} is empty";
constexpr char SAME_FILE[] =
    "both slots name the same file ({chosen_name}) — the update needs the application core and "
    "the network core as two distinct files";
constexpr char SWAPPED[] =
    "these files appear swapped: {app_file} is in the application core slot and {net_file} in "
    "the network core slot, but their names say the opposite";
constexpr char NOT_DOCUMENTED[] =
    "{app_file} and {net_file} do not match the documented names ({app_pattern} and "
    "{net_pattern}) — check they are the right files";

// Encodes the name the way QFile does, so that the std::filesystem calls and the later QFile open
// refer to the same file.
fs::path native(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

QString last_component(const QString& path)
{
    // Tidying first removes a trailing separator, so "/images/a.bin/" still gives "a.bin" and not
    // an empty name.
    const QString written = path_as_written(path);
    const qsizetype slash = written.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? written : written.mid(slash + 1);
}

// Whole numbers with a "," between groups of three digits.
QString grouped(qint64 n)
{
    // Works from the right so that earlier insertions do not shift later ones: "1234567" becomes
    // "1234,567" and then "1,234,567". A minus sign would be counted as a digit, so n must not be
    // negative.
    QString digits = QString::number(n);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

// A path that runs through a plain file, or through links that loop, leads to no file either, so
// both are told as a missing file and not as an unreadable one.
bool missing(const std::error_code& error)
{
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory
        || error == std::errc::too_many_symbolic_link_levels;
}

QString system_text(const std::error_code& error) { return QString::fromStdString(error.message()); }

}  // namespace

QString path_as_written(const QString& path)
{
    // Exactly two leading slashes are kept, because POSIX lets a system give them a meaning of
    // their own; three or more count as one. So "///a//./b/" becomes "/a/b". A ".." stays, since
    // removing it could change the target where a symbolic link is involved.
    QString lead;
    if (path.startsWith(QLatin1String("//")) && !path.startsWith(QLatin1String("///")))
        lead = QStringLiteral("//");
    else if (path.startsWith(QLatin1Char('/')))
        lead = QStringLiteral("/");
    QStringList kept;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part != QLatin1String("."))
            kept << part;
    }
    const QString joined = lead + kept.join(QLatin1Char('/'));
    // An empty path and "./" both leave nothing over and are written as ".".
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

bool matches_pattern(const QString& name, const QString& pattern)
{
    // Glob matching with backtracking to the last "*".
    qsizetype n = 0, p = 0, star = -1, resume = 0;
    // On a mismatch the last "*" takes in one more character and matching resumes behind it. With
    // "a-b-c" and "*-c", the "-" at index 1 fits but "b" is not "c", so the run grows until the
    // "-" at index 3 fits and "c" ends both.
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == QLatin1Char('*')) {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && pattern.at(p) == name.at(n)) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, which match an empty
    // run.
    while (p < pattern.size() && pattern.at(p) == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

std::optional<QString> describe_file_problem(const QString& path, const QString& slot)
{
    if (path.isEmpty())
        return fill(NOT_CHOSEN, {{"slot", slot}});
    const QString file = path_as_written(path);
    const strings::Fields named = {{"slot", slot}, {"file", file}};
    const auto unreadable = [&](const QString& why) {
        return fill(UNREADABLE, {{"slot", slot}, {"file", file}, {"exc", why}});
    };

    std::error_code error;
    const fs::file_status status = fs::status(native(path), error);
    // Errors that mean a missing file fall through to the next test, which also turns away
    // directories and anything else that is not a regular file.
    if (error && !missing(error))
        return unreadable(system_text(error));
    if (error || !fs::is_regular_file(status))
        return fill(DOES_NOT_EXIST, named);

    const std::uintmax_t size = fs::file_size(native(path), error);
    if (error)
        return unreadable(system_text(error));
    // A file of exactly 16777216 bytes is accepted. The size shown is rounded up, so one byte more
    // reads as 17 MB and not as 16 MB against a limit of 16.
    if (qint64(size) > MAX_IMAGE_BYTES) {
        const qint64 megabytes = (qint64(size) + MEBIBYTE - 1) / MEBIBYTE;
        return fill(TOO_LARGE, {{"slot", slot},
                                {"file", file},
                                {"megabytes", grouped(megabytes)},
                                {"limit_mb", grouped(MAX_IMAGE_BYTES / MEBIBYTE)}});
    }
    QFile handle(path);
    if (!handle.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return unreadable(handle.errorString());
    char byte = 0;
    // Opening can succeed where reading fails, so one byte is tried. An empty file gives 0 here,
    // which is no error, and is reported below.
    if (handle.read(&byte, 1) < 0)
        return unreadable(handle.errorString());
    handle.close();
    if (size == 0)
        return fill(EMPTY, named);
    return std::nullopt;
}

std::optional<QString> describe_pair_problem(const QString& app_path, const QString& net_path)
{
    if (auto problem = describe_file_problem(app_path, QString::fromUtf8(APP_SLOT)))
        return problem;
    if (auto problem = describe_file_problem(net_path, QString::fromUtf8(NET_SLOT)))
        return problem;
    std::error_code app_error, net_error;
    const fs::path app = fs::weakly_canonical(fs::absolute(native(app_path), app_error), app_error);
    const fs::path net = fs::weakly_canonical(fs::absolute(native(net_path), net_error), net_error);
    // Resolved paths let two spellings of one file, or a symbolic link to it, compare as equal. If
    // either path cannot be resolved, the texts as chosen are compared instead.
    const bool same = app_error || net_error ? app_path == net_path : app == net;
    if (same)
        return fill(SAME_FILE, {{"chosen_name", last_component(app_path)}});
    return std::nullopt;
}

std::optional<QString> describe_pair_warning(const QString& app_path, const QString& net_path)
{
    const QString app_file = last_component(app_path);
    const QString net_file = last_component(net_path);
    // The patterns are in lower case, so the names are lowered for matching only; the texts show
    // them as they are.
    const QString app = app_file.toLower();
    const QString net = net_file.toLower();
    const QString app_pattern = QString::fromUtf8(APP_CORE_PATTERN);
    const QString net_pattern = QString::fromUtf8(NET_CORE_PATTERN);
    if (matches_pattern(app, app_pattern) && matches_pattern(net, net_pattern))
        return std::nullopt;
    // One name that fits the other slot is enough: "x-net-core.bin" as application core beside
    // "b.bin" is told as swapped.
    if (matches_pattern(app, net_pattern) || matches_pattern(net, app_pattern))
        return fill(SWAPPED, {{"app_file", app_file}, {"net_file", net_file}});
    return fill(NOT_DOCUMENTED, {{"app_file", app_file},
                                 {"net_file", net_file},
                                 {"app_pattern", app_pattern},
                                 {"net_pattern", net_pattern}});
}

}  // namespace ostravel::dfu
