#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The player's settings files and folders are read only when they are the
// player's own (own_files.h holds that rule and its words): another user may
// have put a file, a folder or a link into the settings folder while it was
// open to them. A path under the settings folder is reached through the
// descriptor that set-up opened, never by its name again. A file that cannot be read
// is set aside under a name of its own before a save can replace it, and
// the player is told which file, why, and where its copy is.

enum class settings_item {
    usable,
    missing,
    // A link, or a file or folder of another user: neither read nor written.
    not_yours,
    // The player's own, but not what a settings file is: no plain file, or
    // bytes read whole that do not read as settings (damage).
    damaged,
    // The player's own plain file, which could not be opened or read (an
    // I/O error, no descriptor or memory free, no access): no damage, so it
    // is said and left as it is, to be read again.
    read_failed,
};

// Opens path for reading only when it is a regular file of this user and no
// link, checked on the open descriptor. *f receives the stream when usable;
// otherwise *why (when given) says in the player's words what is wrong.
settings_item open_settings_file(const char* path, FILE** f, std::string* why);

// The same check, without opening, for a folder such as char_configs. A
// call that fails for a passing reason (an I/O error, no memory free) is
// read_failed: it says nothing of what stands there, which is left in place
// (tell_settings_folder_unexamined); an interrupted call is tried again.
settings_item check_settings_folder(const char* path, std::string* why);

// Says that the folder at path (what: "settings folder", "sound pack
// folder") could not be examined for why, and that it is left as it is;
// once for each folder and reason.
void tell_settings_folder_unexamined(const char* path, const char* what, const std::string& why);

// Whether path names an item of the player's own that is no plain file (a
// folder, a FIFO, a device): it holds no settings to keep a copy of, and a
// save meets it as it is (a folder stays, and the save fails on it).
bool settings_item_is_no_plain_file(const char* path);

// Says that the settings file at path could not be read for why (a
// read_failed at start), and that it is left as it is for the next start.
void tell_settings_read_failed(const char* path, const std::string& why);

// Renames path to path + "." + tag + "-YYYYMMDD-HHMMSS" in the same folder,
// with "-2", "-3" ... after it when that name is taken: an existing file is
// never replaced. True with the new path in *kept_as; false with the
// system's reason in *why. A plain file set aside as "unreadable" whose
// bytes equal a copy kept before is not copied again: path stays (a save
// replaces it) and *kept_as names that copy, so a file damaged at every
// start leaves one copy, not one a start.
bool set_settings_item_aside(const char* path, const char* tag, std::string* kept_as, std::string* why);
// The same name for a second name (a hard link) of the file at path, which
// keeps its own: its copy is made before what replaces it is in place. A
// copy kept before with the same bytes serves, as above.
bool copy_settings_item_aside(const char* path, const char* tag, std::string* kept_as, std::string* why);

// Sets a file or folder that could not be used aside ("unreadable-" or
// "not-yours-", after item) and tells the player what it was (what: "settings
// file" or "settings folder"), why, and where it is now. True when it was set
// aside.
bool set_aside_and_tell(const char* path, const char* what, settings_item item, const std::string& why);
// The same words for a damaged file of the player's own that keeps its name
// until what replaces it is renamed over it: its copy is a second name
// (copy_settings_item_aside). False, and nothing said, when no second name
// could be made.
bool copy_aside_and_tell(const char* path, const char* what, const std::string& why);

// Removes the temporary files that saves cut short by a kill, a crash or a
// power loss left in folder (".brindle-<name>.tmp-XXXXXX", see
// vask_atomic_file): only regular files of this user that nothing has
// written to for min_age_seconds, so that a save of another running client
// is left alone. A player's own file of any other name stays. Returns how
// many went.
int remove_stale_save_temporaries(const char* folder, int min_age_seconds);

// Save outcomes of the settings files. A failure is told to the player
// (standard error, the debug log and the main view) once per file and
// reason; a success clears it, so that a later failure is told anew. A
// failure that stands when the program ends is said on standard error again
// then, unless the last save before the end just said it.
void note_settings_saved(const char* path);
void note_settings_save_failed(const char* path, const std::string& reason);
// strerror's text for error, or a general reason when error is 0.
std::string settings_save_reason(int error);
// The files whose last save failed, as "<path>: <reason>", by path.
std::vector<std::string> unsaved_settings_files();

// Far above a settings file with every popup placement and the longest
// font descriptions: anything bigger is no file of ours.
inline constexpr size_t settings_text_max = 4 << 20;

// Reads the open settings file fd whole into *text (read calls cut short by
// a signal are made again): usable; damaged when it is larger than any
// settings file (the bytes up to there in *text); read_failed when a read
// fails. *why, when not usable, in the player's words.
settings_item read_settings_fd(int fd, std::string* text, std::string* why);

// What a save read of the file it replaces, so that it replaces only that
// file: another copy of the program that saved meanwhile (one that gave up
// the lock, found none, or was stopped in the middle of its save) is merged,
// never written over.
struct settings_replace {
    // The bytes read; none when no file stood there.
    std::optional<std::string> read;
    // Puts this save's changes onto other, the bytes of the player's own
    // file found at the rename in place of the one read: at round 0 the
    // changes this run made, at later rounds what changed from expected
    // (null: no file) to put, the save's own earlier try, which is in place
    // now. The text to write in *text; false with *why (the player's words)
    // when other does not read as settings.
    std::function<bool(int round, const std::string* expected, const std::string& put, const std::string& other,
                       std::string* text, std::string* why)>
        merge_onto;
};

// The renames of one save of the settings files: each folder is flushed
// once after every file of it is in place, not after each file.
class settings_save_round {
public:
    settings_save_round() = default;
    settings_save_round(const settings_save_round&) = delete;
    settings_save_round& operator=(const settings_save_round&) = delete;
    ~settings_save_round();
    // The file at path took its name in the folder whose descriptor is folder.
    void renamed(int folder, const char* path);
    // Flushes every folder once. The files whose folder could not be
    // flushed are noted as failed saves (the new file is there, but a power
    // cut may take it away) and returned, to be saved again.
    std::vector<std::string> finish();

private:
    struct folder_renames {
        int fd;
        dev_t dev;
        ino_t ino;
        std::vector<std::string> paths;
    };
    std::vector<folder_renames> folders_;
};

// Writes text as the whole settings file at path: into a temporary file
// beside it, flushed and renamed over it, so that a failed save leaves the
// old file whole. A save whose temporary another client removed meanwhile
// is tried once more; so is one that met a folder of the player's own at
// the file's name, once that folder is set aside (set_aside_and_tell). The
// outcome is noted as above.
//
// With replace, the rename swaps the new file with the one at the name
// (where the file system can) and looks at what it displaced: another file
// than the one read gets this save's changes merged onto it and is
// replaced in turn, until what the save replaces is what it merged onto.
// A displaced file that is not the player's, or does not read as settings,
// is kept aside under a name of its own and said; one that could not be
// read is put back, and the save fails. With round, the folder is flushed
// by round.finish(), otherwise at once.
enum class settings_write { saved, not_opened, not_written };
settings_write write_settings_file(const char* path, const std::string& text, const settings_replace* replace = nullptr,
                                   settings_save_round* round = nullptr);
