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

// Files made without a name in a folder (where the system allows it) and
// named only once complete: nothing of one cut short is ever seen or left
// behind, and a new name costs one change of the folder instead of two.
// -1 with errno set when this folder's file system or this process cannot
// (the caller then writes a named temporary file instead).
int createAnonymousFile(int dir, mode_t mode);
// Gives the anonymous file open as `fd` the name `name` in `dir`; never
// replaces anything (false with errno EEXIST then).
bool linkAnonymousFile(int fd, int dir, const std::string& name);
// Gives it a temporary name beside `name` (see createTemporarySibling), so
// that a rename can put it in the place of a file that stands at `name`.
bool nameAnonymousFile(int fd, int dir, const std::string& name, std::string& temporaryName);
// false: createAnonymousFile always declines, so that tests reach the named
// way on any system.
void allowAnonymousFiles(bool allow);

// Renames `from` to `to` unless `to` exists (then false with errno EEXIST);
// on file systems without that kind of rename, by a link and an unlink.
bool renameNoReplace(const std::string& from, const std::string& to);

// Forces the folder that holds `path` to disk: a rename is kept only then.
void syncFolderOf(const std::string& path);

}  // namespace arkwell::platform
