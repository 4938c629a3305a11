/*
 * Finds the version of the running program and the documents that lie beside it, starting from an
 * Environment that tests can fill in themselves. product_version() tries its sources in turn, and
 * each source reports absence rather than failing, so the next one gets its chance. The version
 * text then goes through release_number(), which firmware_pairing() builds on. shipped_dir() is
 * the common base of the version file and the document lookups, so a change there moves both.
 */
#include "ostravel/product.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <exception>
#include <string_view>

#include <toml++/toml.h>

namespace ostravel::product {

namespace {

// The absolute path with every link resolved as far as the path exists; a part that does not
// exist is kept as written.
QString resolved(const QString& path)
{
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString head = absolute;
    QStringList tail;
    // canonicalFilePath() is empty for a path that does not exist, so each pass moves the last
    // part from `head` to `tail` until the rest exists. With /opt/link pointing to /srv/x and no
    // "a" in it, /opt/link/a/b becomes /srv/x/a/b.
    for (;;) {
        const QString canonical = QFileInfo(head).canonicalFilePath();
        if (!canonical.isEmpty())
            return tail.isEmpty() ? canonical : QDir::cleanPath(canonical + u'/' + tail.join(u'/'));
        const qsizetype slash = head.lastIndexOf(u'/');
        if (slash <= 0)
            return absolute;
        tail.prepend(head.mid(slash + 1));
        head.truncate(slash);
    }
}

// The whole file as UTF-8, or absent when it cannot be read or is not valid UTF-8.
std::optional<QByteArray> read_utf8(const QString& path, QString* text = nullptr)
{
    if (QFileInfo(path).isDir())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // readAll() returns what it got even when reading fails, so only the error state tells a
    // partial file from a whole one.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end of the file an error; otherwise the decoder
    // would hold it back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    if (text)
        *text = decoded;
    return bytes;
}

}  // namespace

QString executable_path()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QStringLiteral("/proc/self/exe");
}

Environment running_environment()
{
    Environment env;
    env.executable = executable_path();
#ifdef OSTRAVEL_SOURCE_ROOT
    env.source_root = QString::fromUtf8(OSTRAVEL_SOURCE_ROOT);
#endif
    env.installed_version = QString::fromUtf8(OSTRAVEL_BUILT_VERSION);
    return env;
}

QString shipped_dir(const Environment& env)
{
    // Links are resolved before the directory is taken: a link in /usr/bin to /opt/tool/tool must
    // lead to /opt/tool.
    const QFileInfo executable(resolved(env.executable));
    const QString dir = executable.absolutePath();
    if (QFileInfo(dir).fileName() == QLatin1String("MacOS"))
        return QDir::cleanPath(dir + QStringLiteral("/../Resources"));
    return dir;
}

std::optional<QString> version_from_pyproject(const QString& pyproject)
{
    const auto bytes = read_utf8(pyproject);
    if (!bytes)
        return std::nullopt;
    try {
        const toml::table document = toml::parse(std::string_view(bytes->constData(), std::size_t(bytes->size())));
        const auto project = document["project"];
        if (!project.is_table())
            return std::nullopt;
        // A missing key or a value that is not a string gives null here, not an exception.
        const auto* name = project["name"].as_string();
        if (!name || name->get() != DISTRIBUTION)
            return std::nullopt;
        const auto* version = project["version"].as_string();
        if (!version)
            return std::nullopt;
        return QString::fromStdString(version->get());
    } catch (const std::exception&) {
        // A malformed file is no version, never a failure.
        return std::nullopt;
    }
}

std::optional<QString> version_from_file(const QString& path)
{
    QString text;
    if (!read_utf8(path, &text))
        return std::nullopt;
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> product_version(const Environment& env)
{
    if (env.source_root) {
        const QString root = QFileInfo(*env.source_root).canonicalFilePath();
        // Without this test, a source tree that no longer exists would make the path
        // "/pyproject.toml".
        if (!root.isEmpty()) {
            if (auto version = version_from_pyproject(root + QStringLiteral("/pyproject.toml")))
                return version;
        }
    }
    if (auto version = version_from_file(QDir(shipped_dir(env)).filePath(VERSION_FILE)))
        return version;
    return env.installed_version;
}

std::optional<QString> release_number(const std::optional<QString>& version)
{
    if (!version || version->isEmpty())
        return std::nullopt;
    // \z, unlike $, refuses a trailing line break. "1.4.0-3fa9c12-dirty" gives "1.4.0"; "1.4" and
    // "01.4.0" give nothing. The suffix groups capture nothing, so captures 1 to 3 stay the
    // numbers.
    const QRegularExpression wellFormed(
        QStringLiteral("\\A(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)(?:")
        + QLatin1String(BUILD_SUFFIX) + QStringLiteral(")?\\z"));
    const auto match = wellFormed.match(*version);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1) + u'.' + match.captured(2) + u'.' + match.captured(3);
}

std::optional<QString> firmware_pairing(const std::optional<QString>& version)
{
    const auto release = release_number(version);
    if (!release)
        return std::nullopt;
    return QStringLiteral("for ") + QLatin1String(PRODUCT_NAME) + QStringLiteral(" firmware ") + *release
        + QStringLiteral(" and earlier");
}

std::optional<QString> shipped_file(const QString& name, const Environment& env)
{
    const QString path = QDir(shipped_dir(env)).filePath(name);
    // A folder of that name counts as absent too.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    return path;
}

std::optional<QString> notices_path(const Environment& env)
{
    return shipped_file(NOTICES_FILE, env);
}

std::optional<QString> guide_path(const Environment& env)
{
    return shipped_file(GUIDE_FILE, env);
}

std::optional<QString> at_spec_path(const Environment& env)
{
    return shipped_file(AT_SPEC_FILE, env);
}

}  // namespace ostravel::product
