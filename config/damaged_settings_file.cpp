#include "config/damaged_settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>

#include "foundation/file_utils.h"
#include "foundation/own_files.h"
#include "foundation/player_notices.h"

namespace {

std::mutex pending_lock;
// The files whose copy could not be made, with the kind of copy they get.
std::map<std::string, settings_item> pending_copies;

void note_pending(const char* path, settings_item item) {
    std::lock_guard<std::mutex> hold(pending_lock);
    pending_copies[path] = item;
}

void clear_pending(const char* path) {
    std::lock_guard<std::mutex> hold(pending_lock);
    pending_copies.erase(path);
}

}  // namespace

bool replace_damaged_settings_file(const char* path, const char* what, settings_item item, const std::string& why,
                                   const std::string& text) {
    vask_atomic_file salvage;
    FILE* out = salvage.open(path);
    int error = out ? 0 : salvage.error();
    // The salvage is on the disk before it takes the file's name.
    if (out && (fwrite(text.data(), 1, text.size(), out) != text.size() || fflush(out) != 0 || fsync(fileno(out)) != 0))
        error = errno ? errno : EIO;
    if (!out || error) {
        // Moving the file without its salvage in place would leave nothing
        // under its name: it stays, and the next start reads it again.
        salvage.abandon();
        note_pending(path, item);
        const std::string line = std::string(item == settings_item::not_yours ? "did not use the " : "could not read the ") +
                                 what + " " + path + ": " + why + "; it stays in place, as what replaces it cannot be saved (" +
                                 settings_save_reason(error) + ")";
        post_player_notice(line.c_str());
        return false;
    }
    // The damaged file gets its copy's name while it keeps its own, and the
    // salvage is renamed over it: a kill at any step leaves one or the other
    // under the real name. Where no second name can be made (a file system
    // without hard links, another user's file, a folder) it moves first.
    if (item == settings_item::damaged && copy_aside_and_tell(path, what, why)) {
        clear_pending(path);
    } else if (!set_damaged_settings_file_aside(path, what, item, why)) {
        return false;
    }
    if (!salvage.commit()) {
        note_settings_save_failed(path, settings_save_reason(salvage.error()));
        return false;
    }
    note_settings_saved(path);
    return true;
}

bool set_damaged_settings_file_aside(const char* path, const char* what, settings_item item, const std::string& why) {
    if (set_aside_and_tell(path, what, item, why)) {
        clear_pending(path);
        return true;
    }
    note_pending(path, item);
    return false;
}

bool settings_file_writable(const char* path) {
    settings_item item;
    {
        std::lock_guard<std::mutex> hold(pending_lock);
        auto found = pending_copies.find(path);
        if (found == pending_copies.end()) return true;
        item = found->second;
    }
    std::string kept_as;
    std::string failure;
    // Another user's file holds nothing of the player's: it may simply move.
    const bool copied = item == settings_item::not_yours
                            ? set_settings_item_aside(path, "not-yours", &kept_as, &failure)
                            // A second name: the file stays under its own
                            // until the save that follows replaces it.
                            : copy_settings_item_aside(path, "unreadable", &kept_as, &failure);
    if (copied) {
        clear_pending(path);
        const std::string line = std::string("the settings file ") + path + " is now kept as " + kept_as;
        post_player_notice(line.c_str());
        return true;
    }
    // Gone meanwhile (the player moved it): nothing is left to lose.
    own_place place;
    struct stat st;
    if (!place.locate(path) ? errno == ENOENT
                            : fstatat(place.folder(), place.name(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT) {
        clear_pending(path);
        return true;
    }
    return false;
}

bool settings_file_copy_owed(const char* path) {
    std::lock_guard<std::mutex> hold(pending_lock);
    return pending_copies.count(path) != 0;
}
