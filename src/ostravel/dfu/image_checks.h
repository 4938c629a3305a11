#pragma once
// The checks on the two image files the user chose for an update, made before anything is
// sent: a blocking problem with either file, or a doubt about their names that the user may
// overrule. They look at the file system and the names only, read at most one byte of each
// file and change nothing. Every result is a clause without a final period.

#include <QString>

#include <optional>

namespace ostravel::dfu {

inline constexpr char APP_CORE_PATTERN[] = "*-app-core.bin";
inline constexpr char NET_CORE_PATTERN[] = "*-net-core.bin";
inline constexpr char APP_SLOT[] = "application core";
inline constexpr char NET_SLOT[] = "network core";
inline constexpr qint64 MAX_IMAGE_BYTES = 16 * 1048576;

// The problem that keeps the update from starting: the application core file's first, then
// the network core file's, then both slots naming one file. An empty path is no choice.
std::optional<QString> describe_pair_problem(const QString& app_path, const QString& net_path);

// A doubt about the file names: swapped, or not the documented names.
std::optional<QString> describe_pair_warning(const QString& app_path, const QString& net_path);

// The problem of one chosen file in the slot `slot` (APP_SLOT or NET_SLOT).
std::optional<QString> describe_file_problem(const QString& path, const QString& slot);

// `path` as a path is written: repeated separators, "." components and a trailing
// separator removed, nothing else changed.
QString path_as_written(const QString& path);

// Whether `name` matches a pattern in which "*" stands for any run of characters.
bool matches_pattern(const QString& name, const QString& pattern);

}  // namespace ostravel::dfu
