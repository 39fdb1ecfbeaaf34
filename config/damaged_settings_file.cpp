#include "config/damaged_settings_file.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>

#include "foundation/file_utils.h"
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

// Makes the copy of the damaged file at path as a second name of it, with
// the name set_settings_item_aside would give, so that the file stays under
// its own name until the save that follows replaces it: a save that fails
// then (a full disk) leaves it there still. True with the copy's path in
// *kept_as.
bool link_copy(const char* path, std::string* kept_as) {
    char stamp[32];
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string base = std::string(path) + ".unreadable-" + stamp;
    for (int i = 1; i <= 100; i++) {
        const std::string target = i == 1 ? base : base + "-" + std::to_string(i);
        if (link(path, target.c_str()) == 0) {
            *kept_as = target;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace

bool replace_damaged_settings_file(const char* path, const char* what, settings_item item, const std::string& why,
                                   const std::string& text) {
    vask_atomic_file salvage;
    FILE* out = salvage.open(path);
    int error = out ? 0 : salvage.error();
    // The salvage is on the disk before the file leaves its name, so that
    // only the two renames stand between them.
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
    if (!set_damaged_settings_file_aside(path, what, item, why)) return false;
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
                            : link_copy(path, &kept_as);
    if (copied) {
        clear_pending(path);
        const std::string line = std::string("the settings file ") + path + " is now kept as " + kept_as;
        post_player_notice(line.c_str());
        return true;
    }
    // Gone meanwhile (the player moved it): nothing is left to lose.
    struct stat st;
    if (lstat(path, &st) != 0 && errno == ENOENT) {
        clear_pending(path);
        return true;
    }
    return false;
}
