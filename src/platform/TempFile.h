#pragma once
// Uniquely named temporary files "PREFIX??????.tmp" in $TMPDIR (else /tmp),
// and the temporary files written beside a file that is about to take its
// place by a rename (saves, archive volumes, restored files).
#include <sys/types.h>

#include <string>

namespace arkwell::platform {

// The folder temporary files go to.
std::string tempFolder();

// Creates and closes a new empty file named prefix + six random characters +
// ".tmp"; returns its path. Throws std::system_error naming the folder when
// the file cannot be created.
std::string createTempFile(const std::string& prefix);

// The mark in the name of every temporary file written beside its final
// place, so that nothing of the user's ever carries it.
inline constexpr const char* kTemporaryMark = ".arkwelltmp";

// Creates a new file `name` + kTemporaryMark + six digits in folder `dir`
// (AT_FDCWD: `name` is a path), never following a link; its name goes into
// `temporaryName`. Returns the descriptor, or -1 with errno set.
int createTemporarySibling(int dir, const std::string& name, mode_t mode, std::string& temporaryName);

// Renames `from` to `to` unless `to` exists (then false with errno EEXIST);
// on file systems without that kind of rename, by a link and an unlink.
bool renameNoReplace(const std::string& from, const std::string& to);

// Forces the folder that holds `path` to disk: a rename is kept only then.
void syncFolderOf(const std::string& path);

}  // namespace arkwell::platform
