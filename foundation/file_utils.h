#pragma once

#include <cstdio>
#include <string>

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
// the probe file, through the folder reached as own_place reaches it (under
// the settings folder from its descriptor, without following a link).
// Returns 1 or 0; failed (when given) receives path when a folder on the way
// could not be made or reached, or the probe path when the probe failed.
int vask_create_and_check_writeable_directory(const char* path, int mode, Buffer* failed);

// Proves the folder whose descriptor is folder writable: the probe file is
// made in it (never through a link; one left by an interrupted run is
// removed and the test made again; an interrupted call is tried again) and
// removed. 1 once it was made, with
// the error of its removal in *not_removed (0 when it went; when given);
// 0 with errno when it could not be made.
int vask_probe_writeable_folder(int folder, int* not_removed = nullptr);

// Opens or creates path (mode 0600) and takes an exclusive non-blocking
// lock on the whole file. The lock excludes other processes, not other
// threads of this one. Returns the descriptor, or -1.
int vask_try_get_file_lock(const char* path);

// Unlocks and closes fd; 1 when the unlock succeeded, 0 for fd below 0.
int vask_release_file_lock(int fd);

// Takes an exclusive flock on fd, waiting for another holder at most
// wait_ms (0: one try); an interrupted call is tried again. 0 once it is
// held, EWOULDBLOCK when another held it for the whole wait, or the
// system's error (ENOLCK where the file system keeps no locks).
int vask_flock_within(int fd, int wait_ms);

// A process-wide lock kept until released or until the process ends.
int vask_get_program_run_lock(const char* path);
void vask_release_program_run_lock();

char* vask_getcwd(char* buf, int size);
int vask_chdir(const char* path);
// unlink(path); a path under the settings folder is reached as own_place
// reaches it (no link followed on the way), so that a swapped folder is
// never emptied in its stead.
int vask_file_unlink(const char* path);

// The temporary file of a save of <name> is named
// vask_atomic_file_temp_prefix + <name> + vask_atomic_file_temp_marker +
// six letters or digits (".brindle-quellmoor.cfg.tmp-Ab12Cd"): hidden, and
// a name no player gives a file of their own, so that the clean-up of what
// a killed save left never takes one.
inline constexpr const char* vask_atomic_file_temp_prefix = ".brindle-";
inline constexpr const char* vask_atomic_file_temp_marker = ".tmp-";

// Whether name (a file name, no folder) has the form of such a temporary.
bool vask_atomic_file_is_temporary_name(const char* name);

// Appends the six random letters or digits that end a temporary's name.
void vask_append_temp_letters(std::string& out);

// Replaces a file safely: the text is written to a temporary file in the
// same folder, which commit() checks, flushes to disk and renames over the
// target, then flushes the folder, so that a failed save or a power cut
// leaves the old file or the new one whole. An object that is destroyed
// without a successful commit removes its temporary file.
//
// The target's folder is opened once at open() and the temporary is made,
// renamed and removed through that descriptor (see own_place): under the
// settings folder every folder on the way is the player's own and no link.
// Elsewhere the folder is the one the path names; a link at the target's
// own name is replaced by the new file, never followed.
// Flushes the folder whose descriptor is folder, so that a rename in it
// outlasts a power cut (a descriptor opened as a path only is reopened for
// it); 0 on success, else the system's error.
int vask_flush_folder(int folder);

class vask_atomic_file {
public:
    vask_atomic_file() = default;
    vask_atomic_file(const vask_atomic_file&) = delete;
    vask_atomic_file& operator=(const vask_atomic_file&) = delete;
    ~vask_atomic_file();

    // Creates the temporary file (mode 0600) for path and returns its stream,
    // or null when path is too long or the file cannot be made.
    FILE* open(const char* path);

    // Checks every write of the stream, flushes, closes, renames and flushes
    // the folder (vask_flush_folder); 1 on success. On failure the temporary file is removed and
    // the target is untouched (error() is ENOENT when the temporary was
    // removed by someone else meanwhile: a save worth trying again), but for
    // a folder that could not be flushed: the new file is in place then, yet
    // not sure to outlast a power cut, and that counts as a failure too.
    int commit();

    // Closes and removes the temporary file without touching the target.
    void abandon();

    // The steps of commit for a save that checks what it replaces. seal()
    // checks, flushes and closes the temporary; 1 when it is on the disk.
    int seal();
    // How a sealed temporary takes the target's name.
    enum class placing {
        // Over whatever stands there (a plain rename).
        replace,
        // Only where nothing stands: EEXIST otherwise.
        no_replace,
        // Swapped with what stands there (RENAME_EXCHANGE): the displaced
        // item has the temporary's name then (displaced_name()), for the
        // caller to look at and remove. EINVAL where the file system
        // cannot swap.
        exchange,
    };
    // 1 when the temporary took the target's name; 0 with error(). The
    // folder is not flushed: flush_folder() does it, once for all the files
    // a caller puts into one folder.
    int place(placing how);
    // After an exchange: the name in folder() of what was displaced.
    const std::string& displaced_name() const { return temp_; }
    // The target's folder (held until abandon), -1 when none.
    int folder() const { return folder_; }
    // Removes what an exchange displaced and forgets the temporary.
    void drop_displaced();
    // Forgets what an exchange displaced, which the caller moved away.
    void forget_displaced() { temp_.clear(); }

    FILE* stream() const { return file_; }
    // The system's error number of the last open() or commit() that
    // failed, so that the caller can say why; 0 after one that succeeded.
    int error() const { return error_; }

private:
    FILE* file_ = nullptr;
    int error_ = 0;
    Buffer target_;
    // The target's folder and the temporary's name in it.
    int folder_ = -1;
    std::string name_;
    std::string temp_;
};
