#pragma once
// The product's names, the documents shipped beside the program, the lookup of the
// program's own version and the two rules derived from a version. Nothing here keeps state:
// every function looks at the file system afresh, and anything it cannot read gives absent.

#include "ostravel/literal.h"

#include <QString>

#include <optional>

namespace ostravel::product {

inline constexpr char PRODUCT_NAME[] = "Ostravel";
inline constexpr char APP_NAME[] = "Ostravel ZB310 AT Configuration Tool";
inline constexpr char APP_SHORT_NAME[] = "ZB310 Config Tool";
inline constexpr char BUNDLE_IDENTIFIER[] = "com.mqt.ostravel.zb310-config-tool";
inline constexpr char DISTRIBUTION[] = "ostravel-gui-tool";
inline constexpr char COPYRIGHT[] = "Copyright © 2025 MQT. All rights reserved.";
inline constexpr char NOTICES_FILE[] = "THIRD-PARTY-NOTICES.txt";
inline constexpr char VERSION_FILE[] = "version.txt";
inline constexpr char AT_SPEC_FILE[] = "Ostravel-ZB310-AT-Command-Spec.pdf";
// A build suffix after the release number: a short or full commit id, maybe marked dirty.
inline constexpr char BUILD_SUFFIX[] = "-[0-9a-f]{7,40}(?:-dirty)?";

namespace detail {
inline constexpr auto FILE_TOKEN_CHARS =
    literal::replaced(literal::chars(APP_SHORT_NAME), ' ', '-');
inline constexpr auto GUIDE_FILE_CHARS =
    literal::joined(FILE_TOKEN_CHARS, literal::chars("-User-Guide.pdf"));
}  // namespace detail

// APP_SHORT_NAME with its blanks as hyphens, for file names.
inline constexpr const char* FILE_TOKEN = detail::FILE_TOKEN_CHARS.data();
inline constexpr const char* GUIDE_FILE = detail::GUIDE_FILE_CHARS.data();

// Where the version and the shipped files are looked up: the running program's own
// surroundings by default, temporary files in tests.
struct Environment
{
    // The running executable as the system names it; links are resolved when it is used.
    QString executable;
    // The top of the source tree, which holds pyproject.toml; absent in an installed build.
    std::optional<QString> source_root;
    // The version the installed distribution records; this build's own version.
    std::optional<QString> installed_version;
};

// The running program's environment, looked up afresh at every call.
Environment running_environment();
// QCoreApplication::applicationFilePath() while an application object exists, else the
// process's own executable link.
QString executable_path();

// The executable's directory, links resolved; in an application bundle (a directory named
// exactly "MacOS") the "Resources" directory beside it. Not tested for existence.
QString shipped_dir(const Environment& env = running_environment());

// The `version` string of the `project` table when its `name` is exactly DISTRIBUTION, as
// written (an empty string included); absent for anything else or anything unreadable.
std::optional<QString> version_from_pyproject(const QString& pyproject);
// The trimmed UTF-8 content of a version file; absent when empty or unreadable.
std::optional<QString> version_from_file(const QString& path);
// The first present of: the source tree's pyproject.toml, VERSION_FILE in the shipped
// directory, the installed distribution's version. An empty text counts as present.
std::optional<QString> product_version(const Environment& env = running_environment());

// The "X.Y.Z" of a well-formed version ("X.Y.Z" with an optional BUILD_SUFFIX, matched whole,
// no leading zeros); absent otherwise.
std::optional<QString> release_number(const std::optional<QString>& version);
// "for Ostravel firmware X.Y.Z and earlier", or absent when the version is not well formed.
std::optional<QString> firmware_pairing(const std::optional<QString>& version);

// The path of `name` in the shipped directory when it is a regular file (links followed).
std::optional<QString> shipped_file(const QString& name, const Environment& env = running_environment());
std::optional<QString> notices_path(const Environment& env = running_environment());
std::optional<QString> guide_path(const Environment& env = running_environment());
std::optional<QString> at_spec_path(const Environment& env = running_environment());

}  // namespace ostravel::product
