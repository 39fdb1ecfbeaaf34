#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

// The one rule for every file and folder the program keeps for the player
// (the settings, the debug log, a log export, the sound pack): it is used
// only when it is the player's own and no link, checked on the descriptor
// that was opened, never on a name that another user could swap meanwhile.
// The words below are what the player reads about it, wherever it is said.

enum class own_kind { file, folder };

// Why st is not the player's own, or null when it is:
//   "it is a symbolic link"        (st from fstatat(..., AT_SYMLINK_NOFOLLOW))
//   "it belongs to another user"   (owner is not the effective user)
// Such an item is neither read nor written; the settings move it aside.
const char* own_item_foreign(const struct stat& st);

// own_item_foreign's words, or when the item is the player's own but of
// the other kind: "it is not a plain file" (a folder, fifo, device, socket
// where a file is wanted) or "it is not a folder". Null when usable.
const char* own_item_refusal(const struct stat& st, own_kind kind);

// What open_own_item found.
enum class own_open {
    opened,
    missing,    // nothing at the name (ENOENT), and O_CREAT was not given
    not_yours,  // a link or another user's: own_item_foreign's words
    unusable,   // the player's own but of the other kind, or not to be opened
};

struct own_check {
    own_open outcome = own_open::opened;
    // Static words as above, "it cannot be opened" or "it cannot be examined";
    // null when opened.
    const char* why = nullptr;
    // The system's error behind why, 0 when the words say it all.
    int error = 0;
    // why, with " (<strerror>)" after it when there is an error.
    std::string text() const;
};

// Opens name in the folder whose descriptor is folder (AT_FDCWD for the
// working folder; name may then be a path, of which only the last
// component is refused as a link) with flags | O_NOFOLLOW | O_CLOEXEC |
// O_NOCTTY | O_NONBLOCK (so that a fifo planted there cannot hold the open)
// and mode for O_CREAT, and checks on the descriptor that it is kind and the
// player's own. Returns the descriptor (O_NONBLOCK still set, which changes
// nothing for a regular file or a folder), or -1 with *check saying why.
int open_own_item(int folder, const char* name, int flags, mode_t mode, own_kind kind, own_check* check);

// How open_own_parent went.
struct own_walk {
    // The folders the walk made, as numbers of rel's '/'-separated parts
    // (0 is the top): first to end - 1; none when first is -1.
    int made_first = -1;
    int made_end = 0;
    // The part where the walk stopped and the end of its text in rel; -1
    // and null when it did not stop at a folder.
    int failed_part = -1;
    const char* failed_end = nullptr;
    // What stood at that part: missing, not the player's own, not a folder,
    // "it cannot be made" when making it failed. Outcome opened when the
    // walk stopped at no folder (a ".." part, no last name).
    own_check check;
};

// The one walk down the folders under a folder held open: from the folder
// whose descriptor is from, every folder part of rel (all but the last part;
// empty and "." parts are skipped) is opened with O_NOFOLLOW | O_DIRECTORY
// and must be a folder of the player's own, so that no link and no other
// user's folder on the way is ever followed. With make, a missing folder is
// made with mode first. Returns the descriptor (O_CLOEXEC) of the folder
// that holds rel's last part and points *last at that part in rel, or -1
// with errno (ELOOP for a link, EPERM for another user's, ENOTDIR, ENOENT,
// EINVAL for a ".." part, EISDIR when rel ends in "/" or ".") and *walk
// (when given) saying where and why.
int open_own_parent(int from, const char* rel, bool make, const char** last, own_walk* walk, mode_t mode = 0700);

// Where a path leads: the descriptor of the folder it is in and its last
// name there, so that the item is reached with openat/renameat/unlinkat/
// fstatat from a folder opened once.
//
// A path under the settings folder (vask_client_get_config_directory_path()
// + "/...") starts from the descriptor that set-up opened and checked, and
// walks the folders on the way (char_configs, soundpack, soundpack/custom
// ...) with open_own_parent: a settings folder swapped for a link after
// set-up is never followed.
//
// Any other path (a log export the player names, a file under /tmp) has its
// folder opened by its name, as the player wrote it.
class own_place {
public:
    own_place() = default;
    own_place(const own_place&) = delete;
    own_place& operator=(const own_place&) = delete;
    ~own_place();

    // Options of locate.
    enum : unsigned {
        // Folders on the way that are missing are made (with mode).
        make_folders = 1,
        // The path is taken by its name even under the settings folder (for
        // set-up, which chooses that folder).
        by_name = 2,
    };

    // True when the folder was reached; otherwise false with errno (ELOOP
    // for a link on the way, EPERM for another user's folder, ENOENT,
    // ENAMETOOLONG, ...). A path ending in "/" or naming the settings folder
    // itself has no last name: locate refuses it (EISDIR).
    bool locate(const char* path, unsigned options = 0, mode_t mode = 0700);

    int folder() const { return folder_; }
    const char* name() const { return name_.c_str(); }
    // Whether the path was reached from the settings folder's descriptor.
    bool in_settings_folder() const { return in_settings_; }

private:
    int folder_ = -1;
    std::string name_;
    bool in_settings_ = false;
};

// A descriptor (O_RDONLY | O_DIRECTORY | O_CLOEXEC) of the folder at path
// itself, reached as own_place does (the settings folder and every folder
// under it without following a link, each the player's own); -1 with errno.
int open_own_folder(const char* path);
