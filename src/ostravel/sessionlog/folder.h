#pragma once
// The folder of session records: file-system paths from and to Qt text, the wording of a
// file-system failure, and the pruning of earlier records before a run opens its own.

#include <QString>

#include <filesystem>

namespace ostravel::sessionfolder {

std::filesystem::path to_fs_path(const QString& path);
QString from_fs_path(const std::filesystem::path& path);

// "<what the platform says>: <path>", or the message alone when there is no path.
QString describe_failure(const QString& message, const QString& path);

// Whether `name` is a record's file name: "session-*.log", letters in this case only.
bool is_record_name(const QString& name);

// Deletes the oldest records of `directory` (files named "session-*.log", in name order) until
// at most `keep` remain, then the oldest of the rest while their sizes total more than `budget`
// bytes and more than one remains. Only plain files are removed, one by one: a directory named
// like a record is neither counted nor touched. A folder that cannot be listed is left alone; a
// deletion that fails is ignored, and a size that cannot be read counts as 0.
void prune_records(const QString& directory, int keep, qint64 budget);

}  // namespace ostravel::sessionfolder
