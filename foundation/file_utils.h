#pragma once

#include <cstdio>

#include "foundation/buffer.h"

// Name of the file that is created and deleted to prove a directory writable.
inline constexpr const char* vask_probe_file_name = "xx-rw-test.qqq";

// Creates, with mode, every directory of path that is followed by '/' or '\';
// the text after the last separator (a file name) is not created. Returns 1,
// or 0 after the first directory that could not be made, whose path is then
// appended to failed (when given). A path longer than a Buffer holds is
// refused before anything is made.
int vask_recursive_mkdir(const char* path, int mode, Buffer* failed);

// Creates path itself and its parents with mode and proves it writable with
// the probe file. Returns 1 or 0; failed (when given) receives the directory
// or probe path that failed.
int vask_create_and_check_writeable_directory(const char* path, int mode, Buffer* failed);

// Opens or creates path (mode 0600) and takes an exclusive non-blocking
// lock on the whole file. The lock excludes other processes, not other
// threads of this one. Returns the descriptor, or -1.
int vask_try_get_file_lock(const char* path);

// Unlocks and closes fd; 1 when the unlock succeeded, 0 for fd below 0.
int vask_release_file_lock(int fd);

// A process-wide lock kept until released or until the process ends.
int vask_get_program_run_lock(const char* path);
void vask_release_program_run_lock();

char* vask_getcwd(char* buf, int size);
int vask_chdir(const char* path);
int vask_file_unlink(const char* path);

// What vask_atomic_file puts after the target's name to name its temporary
// file, before the six letters or digits that make that name unique.
inline constexpr const char* vask_atomic_file_temp_marker = ".tmp-";

// Replaces a file safely: the text is written to a temporary file in the
// same folder, which commit() checks, flushes to disk and renames over the
// target, so a failed save leaves the old file whole. An object that is
// destroyed without a successful commit removes its temporary file.
class vask_atomic_file {
public:
    vask_atomic_file() = default;
    vask_atomic_file(const vask_atomic_file&) = delete;
    vask_atomic_file& operator=(const vask_atomic_file&) = delete;
    ~vask_atomic_file();

    // Creates the temporary file (mode 0600) for path and returns its stream,
    // or null when path is too long or the file cannot be made.
    FILE* open(const char* path);

    // Checks every write of the stream, flushes, closes and renames; 1 on
    // success. On failure the temporary file is removed and the target
    // is untouched.
    int commit();

    // Closes and removes the temporary file without touching the target.
    void abandon();

    FILE* stream() const { return file_; }
    // The system's error number of the last open() or commit() that
    // failed, so that the caller can say why; 0 after one that succeeded.
    int error() const { return error_; }

private:
    FILE* file_ = nullptr;
    int error_ = 0;
    Buffer target_;
    Buffer temp_;
};
