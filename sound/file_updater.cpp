#include "sound/file_updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "foundation/file_utils.h"
#include "foundation/own_files.h"
#include "foundation/settings_files.h"
#include "foundation/threads.h"
#include "net/http_downloader.h"
#include "net/server_addresses.h"
#include "sound/ogg_decoder.h"
#include "sound/pack_names.h"
#include "sound/remote_manifest.h"

namespace {

// path without trailing separators ("/" stays), so that opening it never
// resolves a link at its last part.
void strip_trailing_slashes(const char* path, Buffer& out) {
    out.assign(path);
    while (out.len > 1 && out.data[out.len - 1] == '/') out.data[--out.len] = 0;
}

// The folders of a name that one call made: its folder parts first to end - 1
// (counted from 0 at the top), none when first is -1.
struct made_folders {
    int first = -1;
    int end = 0;
};

// Opens, below base_fd, the directory that holds the last part of rel, by
// the one walk that never follows a link or enters another user's folder;
// with make, missing directories are made (mode 0700). With base_path (the
// folder of base_fd), a link or another user's item in the way is moved
// aside and said, and one of the player's own made in its place. Returns
// the directory's descriptor and points *last at the last part; *made (when
// given) says which folders it made, also when it fails on the way.
int open_parent_below(int base_fd, const char* rel, const char** last, bool make = true,
                      const char* base_path = nullptr, made_folders* made = nullptr) {
    // Each part is moved aside at most once: a part that is foreign again
    // after that ends the walk.
    int set_aside_part = -1;
    for (;;) {
        own_walk walk;
        int dir = open_own_parent(base_fd, rel, make, last, &walk);
        if (made && walk.made_first >= 0) {
            if (made->first < 0) made->first = walk.made_first;
            made->end = std::max(made->end, walk.made_end);
        }
        if (dir >= 0) return dir;
        // A file of the player's own in the way stays: it is no folder to use.
        if (walk.check.outcome != own_open::not_yours || !base_path || !make || walk.failed_part <= set_aside_part)
            return -1;
        set_aside_part = walk.failed_part;
        Buffer path;
        strip_trailing_slashes(base_path, path);
        path.append("/");
        for (const char* c = rel; c < walk.failed_end; c++) path.append_char(*c);
        if (path.length() >= Buffer::capacity - 1 ||
            !set_aside_and_tell(path.text(), "sound pack folder", settings_item::not_yours, walk.check.why))
            return -1;
    }
}

// The number of folders in a name: its parts before the last.
int folder_parts(const char* name) { return static_cast<int>(std::count(name, name + strlen(name), '/')); }

// The room the folders of name take that seen does not hold yet, which it
// then holds. A name's folders above one that seen holds are held too.
int64_t new_folder_bytes(std::string_view name, std::unordered_set<std::string_view>& seen) {
    int64_t bytes = 0;
    for (size_t slash = name.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = name.rfind('/', slash - 1)) {
        if (!seen.insert(name.substr(0, slash)).second) break;
        bytes += vask_pack_folder_bytes;
    }
    return bytes;
}

// Looked at in the folder that holds it, reached as every folder of the
// player's is: under the settings folder through the descriptor held since
// start-up, so that a settings folder swapped for a link is not looked into.
bool is_link_or_not_directory(const char* path) {
    Buffer p;
    strip_trailing_slashes(path, p);
    own_place place;
    struct stat st;
    if (!place.locate(p.text()) || fstatat(place.folder(), place.name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    return !S_ISDIR(st.st_mode);
}

// The names the sound cache plays: the decoder's bounds hold for them.
bool is_sound_name(const char* name) {
    const size_t n = strlen(name);
    return n >= 4 && !strcmp(name + n - 4, ".ogg");
}

int write_all(int fd, const unsigned char* data, int size) {
    while (size > 0) {
        ssize_t n = write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        data += n;
        size -= static_cast<int>(n);
    }
    return 1;
}

}  // namespace

bool vask_statvfs_disk_space(int fd, int64_t* free_bytes, int64_t* total_bytes) {
    struct statvfs vfs;
    if (fstatvfs(fd, &vfs) != 0) return false;
    *free_bytes = static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize);
    *total_bytes = static_cast<int64_t>(vfs.f_blocks) * static_cast<int64_t>(vfs.f_frsize);
    return true;
}

void vask_pack_remove_empty_folders(int base_fd, const char* rel, int from, int end) {
    if (from < 0 || from >= end) return;
    // The ends of rel's folder parts: part i is rel up to ends[i].
    std::vector<size_t> ends;
    for (const char* slash = strchr(rel, '/'); slash && static_cast<int>(ends.size()) < end;
         slash = strchr(slash + 1, '/'))
        ends.push_back(static_cast<size_t>(slash - rel));
    // The deepest first, each reached by the walk that follows no link and
    // removed from the folder that holds it; only a folder of the player's
    // own goes. One that cannot be reached is passed over; one that still
    // holds something ends the removal.
    for (int i = static_cast<int>(ends.size()) - 1; i >= from; i--) {
        const std::string folder(rel, ends[static_cast<size_t>(i)]);
        const char* name = nullptr;
        int parent = open_own_parent(base_fd, folder.c_str(), false, &name, nullptr);
        if (parent < 0) continue;
        struct stat st;
        bool own = fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !own_item_refusal(st, own_kind::folder);
        bool removed = own && unlinkat(parent, name, AT_REMOVEDIR) == 0;
        close(parent);
        if (own && !removed) break;
    }
}

int64_t vask_pack_limits::free_floor(int64_t total_bytes) const { return std::min(total_bytes / 10, floor_cap_bytes); }

int64_t vask_pack_disk_bytes(int64_t size) {
    constexpr int64_t block = 4096;
    if (size < block) return block;
    return (size + block - 1) / block * block;
}

std::string vask_size_text(int64_t bytes) {
    static const char* const units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (unit < 4 && (value >= 1024 || value <= -1024)) {
        value /= 1024;
        unit++;
    }
    char text[48];
    if (unit == 0)
        snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    else
        snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

vask_file_updater::vask_file_updater() : port(brindle_web_port) {}

vask_file_updater::~vask_file_updater() {
    sfree(&manifest_filename);
    sfree(&tmp_filename);
    sfree(&target_directory);
}

void vask_file_updater::user_print_status(const char* text) {
    if (status_callback) status_callback(user, text);
}

void vask_file_updater::print_status_with_name(const char* before, const char* name, const char* after) {
    Buffer msg(before);
    vask_pack_name_visible(name, msg);
    msg.append(after);
    user_print_status(msg.text());
}

void vask_file_updater::print_loaded_entries(int loaded, const char* list, const char* path) {
    if (!verbose) return;
    char count[80];
    snprintf(count, sizeof count, "Loaded %d entries from current %s file '", loaded, list);
    Buffer msg(count);
    msg.append(path);
    msg.append("'.");
    user_print_status(msg.text());
}

int vask_file_updater::set_download_target_directory(const char* dir) {
    sfree(&target_directory);
    if (dir) target_directory = vask_string_dup(dir);
    return check_download_path_base();
}

int vask_file_updater::check_download_path_base() {
    if (!target_directory) return 0;
    // A link in place of the folder would send every file elsewhere, and
    // even the writability probe would land there.
    if (is_link_or_not_directory(target_directory)) return 0;
    // Made and probed through the settings folder held open, as every
    // folder under it is reached.
    Buffer probe;
    strip_trailing_slashes(target_directory, probe);
    probe.append("/");
    probe.append(vask_probe_file_name);
    if (probe.length() >= Buffer::capacity - 1) return 0;
    own_place place;
    if (!place.locate(probe.text(), own_place::make_folders) || !vask_probe_writeable_folder(place.folder())) return 0;
    int fd = open_own_folder(target_directory);
    if (fd < 0) return 0;
    close(fd);
    return 1;
}

int vask_file_updater::set_download_tmp_filename(const char* name) {
    sfree(&tmp_filename);
    if (name) tmp_filename = vask_string_dup(name);
    return check_download_tmp_filename();
}

int vask_file_updater::open_tmp_directory(const char** base_name) {
    if (!tmp_filename) return -1;
    if (target_directory) {
        Buffer target;
        strip_trailing_slashes(target_directory, target);
        size_t n = static_cast<size_t>(target.length());
        if (!strncmp(tmp_filename, target.text(), n) && tmp_filename[n] == '/') {
            int target_fd = open_own_folder(target.text());
            if (target_fd < 0) return -1;
            int dir = open_parent_below(target_fd, tmp_filename + n + 1, base_name, true, target.text());
            close(target_fd);
            return dir;
        }
    }
    // A temporary file outside the target: its folders are the caller's choice.
    if (!vask_recursive_mkdir(tmp_filename, 0700, nullptr)) return -1;
    const char* slash = strrchr(tmp_filename, '/');
    Buffer dir;
    if (!slash) {
        dir.assign(".");
        *base_name = tmp_filename;
    } else {
        for (const char* c = tmp_filename; c < slash; c++) dir.append_char(*c);
        if (dir.length() == 0) dir.assign("/");
        *base_name = slash + 1;
    }
    if (!**base_name) return -1;
    return open(dir.text(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int vask_file_updater::create_tmp_file() {
    const char* base = nullptr;
    int dir = open_tmp_directory(&base);
    if (dir < 0) return -1;
    // Whatever stands at the name is ours to replace: a file left by an
    // earlier run, perhaps by another user or read-only, or a link, would
    // otherwise fail every run. Removing it never touches a link's target,
    // and a fresh file is made or nothing is.
    if (unlinkat(dir, base, 0) != 0 && errno != ENOENT) {
        close(dir);
        return -1;
    }
    int fd = openat(dir, base, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    close(dir);
    return fd;
}

int vask_file_updater::check_download_tmp_filename() {
    int fd = create_tmp_file();
    if (fd < 0) return 0;
    return close(fd) == 0 ? 1 : 0;
}

int vask_file_updater::use_local_manifest(const char* path) {
    sfree(&manifest_filename);
    if (path) manifest_filename = vask_string_dup(path);
    int loaded = file_manifest.load_file(path);
    if (loaded >= 0) {
        print_loaded_entries(loaded, "manifest", path);
        local_entries = loaded;
    }
    // A damaged file leaves the entries read before the fault: those whose
    // files are gone go too, or the files would pass for present and never
    // be fetched again.
    int kept = file_manifest.remove_entries_for_deleted_files(target_directory);
    if (loaded >= 0 && kept < loaded && verbose) {
        char msg[96];
        snprintf(msg, sizeof msg, "Some files were deleted.  Only %d entries remain.", kept);
        user_print_status(msg);
    }
    local_entries_kept = kept;
    return loaded >= 0 ? 1 : 0;
}

int vask_file_updater::use_local_exclude_manifest(const char* path) {
    int loaded = exclude_manifest.load_file(path);
    if (loaded < 0) return 0;
    print_loaded_entries(loaded, "exclude manifest", path);
    return 1;
}

int vask_file_updater::refuse_remote_entry(const pell_file_manifest_entry* entry) {
    const char* why = nullptr;
    if (!vask_pack_name_is_plain(entry->name))
        why = "' from the remote manifest, not a plain relative name.";
    else if (vask_pack_name_is_reserved(entry->name))
        why = "' from the remote manifest, the updater's own file.";
    else if (entry->size < 0)
        why = "' from the remote manifest, negative size.";
    if (!why) return 0;
    Buffer msg("Warning in vask_file_updater::update(), refusing file name '");
    vask_pack_name_visible(entry->name, msg);
    msg.append(why);
    // A list may name any number of such files: these lines are limited.
    library_code_notify_outside(msg.text(), notify_suspicious, pell_manifest_source, outside_sound_pack_file);
    return 1;
}

int vask_file_updater::update(const char* host, const char* remote_dir, const char* manifest_name) {
    failure_reason.clear();
    if (!manifest_filename) {
        user_print_status("No manifest filename set.");
        note_failure("no list of its files is set");
        return vask_update_no_manifest_file;
    }
    if (!tmp_filename) {
        user_print_status("No temporary download filename set.");
        note_failure("no download file is set");
        return vask_update_no_tmp_file;
    }
    if (!target_directory) {
        user_print_status("No destination path set to store downloaded files.");
        note_failure("no folder is set");
        return vask_update_no_target;
    }

    Buffer path(remote_dir);
    path.append("/");
    path.append(manifest_name);
    http_fetch_remote_manifest_data remote;
    remote.progress_callback = remote_manifest_download_progress_callback;
    remote.user = this;
    int records = remote.fetch(host, port, 0, path.text());
    if (records < 0) {
        Buffer msg("Error fetching update file '");
        msg.append(path.text());
        msg.append("' from remote server, aborting update.");
        user_print_status(msg.text());
        char where[32];
        snprintf(where, sizeof where, ":%d", port);
        if (!remote.refusal.empty())
            note_failure(std::string("the list of sounds ") + path.text() + " from the web host " + host + where +
                         " was refused: " + remote.refusal);
        else
            note_failure(std::string("the web host ") + host + where + " did not send its list of sounds " +
                         path.text());
        return vask_update_fetch_failed;
    }
    remote_records = records;
    if (verbose) {
        char msg[64];
        snprintf(msg, sizeof msg, "Retrieved %d records from remote server.", records);
        user_print_status(msg);
    }

    PointerArray<const pell_file_manifest_entry> list;
    pack_bytes = 0;
    // The pack's folders, each counted once: a list of deep names would
    // otherwise make many folders for little room. Once over the budget the
    // rest need not be known, and the set stays bounded by it.
    std::unordered_set<std::string_view> folders;
    for (const pell_file_manifest_entry* e = remote.head; e; e = e->next) {
        if (exclude_manifest.contains(e) || refuse_remote_entry(e)) {
            print_status_with_name("Skipping file '", e->name, "'.");
            files_excluded++;
            continue;
        }
        pack_bytes += vask_pack_disk_bytes(e->size);
        if (pack_bytes <= limits.budget_bytes) pack_bytes += new_folder_bytes(e->name, folders);
        if (should_update(e)) list.push(e);
    }
    // A manifest that asks for more than the budget is not followed in
    // part: which files would be kept is the web host's choice.
    if (pack_bytes > limits.budget_bytes) {
        std::string msg = "the web host's list of sounds needs " + vask_size_text(pack_bytes) +
                          ", more than the sound pack's budget of " + vask_size_text(limits.budget_bytes) +
                          "; nothing was fetched";
        user_print_status(("Refusing the remote manifest: " + msg + ".").c_str());
        note_failure(msg);
        return vask_update_over_budget;
    }
    remove_unlisted_files(remote);
    if (!finish_file_save()) return vask_update_save_failed;

    files_to_update = list.count;
    if (list.count == 0) {
        if (verbose) user_print_status("Everything appears to be up to date already.");
        return vask_update_done;
    }
    if (list.count == 1) {
        user_print_status("One file to update.");
    } else {
        char msg[48];
        snprintf(msg, sizeof msg, "%d files to update.", list.count);
        user_print_status(msg);
    }
    return update(host, remote_dir, list);
}

void vask_file_updater::remove_unlisted_files(const http_fetch_remote_manifest_data& remote) {
    // Opened at the first file to remove; without it nothing is removed.
    int target_fd = -1;
    bool target_tried = false;
    file_manifest.remove_entries([&](const pell_file_manifest_entry& e) {
        if (remote.lists(e.name) || exclude_manifest.contains(&e)) return false;
        if (!target_tried) {
            target_tried = true;
            target_fd = open_own_folder(target_directory);
        }
        if (target_fd < 0) return false;
        // The player's own sounds and the updater's files are never the
        // web host's to remove, whatever the local list says.
        if (vask_pack_name_is_plain(e.name) && !vask_pack_name_is_reserved(e.name)) {
            const char* base = nullptr;
            int dir = open_parent_below(target_fd, e.name, &base, false);
            if (dir < 0) return false;
            int gone = unlinkat(dir, base, 0) == 0 || errno == ENOENT;
            close(dir);
            if (!gone) return false;
            // Folders that held only unlisted files go with them.
            vask_pack_remove_empty_folders(target_fd, e.name, 0, folder_parts(e.name));
            if (verbose) print_status_with_name("Removed file '", e.name, "', no longer listed.");
        }
        files_removed++;
        manifest_changed = 1;
        return true;
    });
    if (target_fd >= 0) close(target_fd);
}

int vask_file_updater::room_for(int target_fd, const pell_file_manifest_entry* entry, int folders) {
    int64_t free_bytes = 0;
    int64_t total_bytes = 0;
    if (!limits.disk_space || !limits.disk_space(target_fd, &free_bytes, &total_bytes)) {
        current_failure = "the free space of its disk cannot be known";
        return 0;
    }
    int64_t floor = limits.free_floor(total_bytes);
    int64_t need = vask_pack_disk_bytes(entry->size) + folders * vask_pack_folder_bytes;
    if (free_bytes - need >= floor) return 1;
    current_failure = "its disk is too full (" + vask_size_text(free_bytes) + " free, and " +
                      vask_size_text(floor) + " are to stay free after its " + vask_size_text(need) + ")";
    return 0;
}

void vask_file_updater::note_failure(const std::string& reason) {
    if (failure_reason.empty()) failure_reason = reason;
}

int vask_file_updater::should_update(const pell_file_manifest_entry* entry) {
    if (!should_update_based_on_manifest_entry(entry)) return 0;
    return !filter_callback || filter_callback(entry->name) ? 1 : 0;
}

int vask_file_updater::should_update_based_on_manifest_entry(const pell_file_manifest_entry* remote) {
    const pell_file_manifest_entry* local = file_manifest.get(remote);
    if (!local) {
        if (verbose) print_status_with_name("File '", remote->name, "' missing, should update.");
        return 1;
    }
    if (local->size == remote->size && local->hash && remote->hash && !strcmp(local->hash, remote->hash)) return 0;
    if (verbose) {
        char head[32];
        snprintf(head, sizeof head, "Expected %8d, ", remote->size);
        Buffer expected(head);
        expected.append(remote->hash);
        user_print_status(expected.text());
        snprintf(head, sizeof head, "Previous %8d, ", local->size);
        Buffer previous(head);
        previous.append(local->hash);
        previous.append(" - file '");
        vask_pack_name_visible(remote->name, previous);
        previous.append("'");
        user_print_status(previous.text());
    }
    return 1;
}

int vask_file_updater::update(const char* host, const char* remote_dir,
                              const PointerArray<const pell_file_manifest_entry>& files) {
    if (!tmp_filename) {
        user_print_status("No temporary download filename set.");
        note_failure("no download file is set");
        return vask_update_no_tmp_file;
    }
    if (!check_download_tmp_filename()) {
        user_print_status("Temporary file unwriteable.");
        note_failure(std::string("its download file ") + tmp_filename + " cannot be written");
        return vask_update_unwritable;
    }
    if (!target_directory) {
        user_print_status("No destination path set to store downloaded files.");
        note_failure("no folder is set");
        return vask_update_no_target;
    }
    int target_fd = check_download_path_base() ? open_own_folder(target_directory) : -1;
    if (target_fd < 0) {
        user_print_status("Download base path appears to be unwriteable.");
        note_failure(std::string("its folder ") + target_directory + " cannot be written");
        return vask_update_unwritable;
    }

    for (int i = 0; i < files.count; i++) bytes_total += files[i]->size;
    files_to_update = files.count;
    clear_file_save();
    save_failed = 0;

    for (int i = 0; i < files.count && !save_failed; i++) {
        const pell_file_manifest_entry* entry = files[i];
        if (verbose) print_status_with_name("Updating file '", entry->name, "'.");
        Buffer shown;
        vask_pack_name_visible(entry->name, shown);

        // A caller's own list is held to the same names as the remote manifest.
        if (refuse_remote_entry(entry)) {
            note_failure(std::string("the file name ") + shown.text() + " was refused");
            files_not_placed++;
            continue;
        }
        // A sound larger than the decoder takes is not fetched at all.
        if (is_sound_name(entry->name) && entry->size > vask_ogg_max_file_bytes) {
            print_status_with_name("Unable to update file '", entry->name, "' - too large for a sound.");
            note_failure(std::string(shown.text()) + " was not fetched: a sound file takes at most " +
                         vask_size_text(vask_ogg_max_file_bytes) + ", the web host's list says " +
                         vask_size_text(entry->size));
            files_not_placed++;
            continue;
        }
        // Folders take room too: none is made for a file that does not fit.
        // When the file's folder cannot be opened as it stands, every folder
        // of its name counts as new.
        const char* local_name = nullptr;
        int local_dir = open_parent_below(target_fd, entry->name, &local_name, false);
        if (!room_for(target_fd, entry, local_dir < 0 ? folder_parts(entry->name) : 0)) {
            print_status_with_name("Unable to update file '", entry->name, "' - not enough free disk space.");
            note_failure(std::string(shown.text()) + " was not fetched: " + current_failure);
            files_failed++;
            if (local_dir >= 0) close(local_dir);
            continue;
        }
        // What this file made goes again when the file does not arrive, so
        // that names the web host cannot serve leave no folders behind.
        made_folders made;
        if (local_dir < 0)
            local_dir = open_parent_below(target_fd, entry->name, &local_name, true, target_directory, &made);
        if (local_dir < 0) {
            vask_pack_remove_empty_folders(target_fd, entry->name, made.first, made.end);
            print_status_with_name("Unable to update file '", entry->name, "' - cannot create directory.");
            note_failure(std::string("the folder of ") + shown.text() + " cannot be made");
            files_not_placed++;
            continue;
        }

        current_limit = entry->size;
        current_failure.clear();
        int ok = download_file(host, remote_dir, entry->name);
        current_limit = -1;
        current_file_bytes = 0;
        bytes_processed += entry->size;
        if (verbose) {
            char msg[64];
            snprintf(msg, sizeof msg, "Received %10.0f / %10.0f bytes.", bytes_processed, bytes_total);
            user_print_status(msg);
        }
        if (!ok) {
            print_status_with_name("Unable to update file '", entry->name, "' - download failed.");
            note_failure(std::string(shown.text()) + " could not be fetched from " + host + ": " +
                         (current_failure.empty() ? std::string("the web host did not send it") : current_failure));
            files_failed++;
            close(local_dir);
            vask_pack_remove_empty_folders(target_fd, entry->name, made.first, made.end);
            continue;
        }

        // A sound of more than one stream never replaces anything: the
        // decoding library would walk every stream of it.
        if (is_sound_name(entry->name)) {
            const std::string refused = refuse_downloaded_sound();
            if (!refused.empty()) {
                close(local_dir);
                vask_pack_remove_empty_folders(target_fd, entry->name, made.first, made.end);
                remove_tmp_file();
                print_status_with_name("Unable to update file '", entry->name, "' - refused as a sound.");
                note_failure(std::string(shown.text()) + " was refused: " + refused);
                files_not_placed++;
                continue;
            }
        }

        // One rename replaces the old file: a reader sees the old file or
        // the new one, never a gap or a partial file.
        const char* tmp_base = nullptr;
        int tmp_dir = open_tmp_directory(&tmp_base);
        int placed = tmp_dir >= 0 && renameat(tmp_dir, tmp_base, local_dir, local_name) == 0;
        int error = errno;
        // A folder in the file's place is an old version that cannot go.
        bool old_in_the_way = !placed && tmp_dir >= 0 && (error == EISDIR || error == ENOTEMPTY || error == EEXIST);
        if (tmp_dir >= 0) close(tmp_dir);
        close(local_dir);
        if (!placed) {
            vask_pack_remove_empty_folders(target_fd, entry->name, made.first, made.end);
            remove_tmp_file();
            print_status_with_name("Unable to update file '", entry->name,
                                   old_in_the_way ? "' - cannot remove old version." : "' - cannot write new version.");
            note_failure(std::string(shown.text()) + " could not be put in place (" + strerror(error) + ")");
            files_not_placed++;
            continue;
        }

        file_manifest.update_entry(entry);
        files_updated++;
        bytes_updated += entry->size;
        manifest_changed = 1;
        update_progress();
        if (pause_ms > 0) vask_sleep_ms(pause_ms);
    }
    close(target_fd);

    if (save_failed || !finish_file_save()) return vask_update_save_failed;
    if (files_failed || files_not_placed) {
        char msg[96];
        snprintf(msg, sizeof msg, "%d of %d files could not be updated.", files_failed + files_not_placed,
                 files.count);
        user_print_status(msg);
        if (files_failed + files_not_placed > 1) {
            snprintf(msg, sizeof msg, " (%d of %d files in all)", files_failed + files_not_placed, files.count);
            failure_reason += msg;
        }
        return vask_update_files_failed;
    }
    return vask_update_done;
}

int vask_file_updater::download_data_callback(void* updater, const unsigned char* data, int size) {
    auto* self = static_cast<vask_file_updater*>(updater);
    if (self->current_limit >= 0 && self->current_written + size > self->current_limit) {
        Buffer msg("Warning in vask_file_updater::download_file(), file '");
        vask_pack_name_visible(self->current_name, msg);
        msg.append("' is larger than its manifest entry.  Aborting download.");
        library_code_notify_outside(msg.text(), notify_suspicious, pell_manifest_source, outside_sound_pack_file);
        self->current_failure = "it is larger than the web host's list says";
        return 0;
    }
    if (!write_all(self->current_fd, data, size)) {
        self->current_failure = std::string("it could not be written (") + strerror(errno) + ")";
        library_code_notify("Warning in vask_file_updater::download_file(), unable to write all data to disk.",
                            notify_failed, pell_manifest_source);
        return 0;
    }
    self->current_written += size;
    return 1;
}

int vask_file_updater::download_file(const char* host, const char* remote_dir, const char* name) {
    Buffer path(remote_dir);
    if (name && name[0] != '/') path.append("/");
    path.append(name);
    if (verbose) {
        Buffer msg("Starting download of file '");
        vask_pack_name_visible(path.text(), msg);
        msg.append("'.");
        user_print_status(msg.text());
    }

    current_fd = create_tmp_file();
    if (current_fd < 0) {
        current_failure = std::string("the download file cannot be made (") + strerror(errno) + ")";
        return 0;
    }
    current_written = 0;
    current_name = name;

    int ok = 0;
    {
        // The body streams into the file opened above, which no link can
        // redirect; the downloader's own file mode would open it by name.
        vask_http_downloader downloader;
        downloader.data_callback = download_data_callback;
        downloader.progress_callback = download_progress_callback;
        downloader.user = this;
        if (current_limit >= 0) downloader.max_body_bytes = current_limit;
        if (downloader.set_connection(host, port, 0)) ok = downloader.download(host, path.text());
        if (!ok && current_failure.empty() && current_limit >= 0 && downloader.expected_length > current_limit)
            current_failure = "it is larger than the web host's list says";
    }
    if (ok && current_limit >= 0 && current_written != current_limit) {
        Buffer msg("Warning in vask_file_updater::download_file(), file '");
        vask_pack_name_visible(name, msg);
        msg.append("' is shorter than its manifest entry.");
        library_code_notify_outside(msg.text(), notify_suspicious, pell_manifest_source, outside_sound_pack_file);
        current_failure = "it is shorter than the web host's list says";
        ok = 0;
    }
    if (ok && fsync(current_fd) != 0) {
        current_failure = std::string("it could not be written (") + strerror(errno) + ")";
        ok = 0;
    }
    if (close(current_fd) != 0 && ok) {
        current_failure = std::string("it could not be written (") + strerror(errno) + ")";
        ok = 0;
    }
    current_fd = -1;
    current_name = nullptr;
    // What a failed download wrote would fill the disk until the next try.
    if (!ok) remove_tmp_file();
    return ok;
}

std::string vask_file_updater::refuse_downloaded_sound() {
    const char* base = nullptr;
    int dir = open_tmp_directory(&base);
    int fd = dir >= 0 ? openat(dir, base, O_RDONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (dir >= 0) close(dir);
    FILE* file = fd >= 0 ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        if (fd >= 0) close(fd);
        return std::string("it could not be read back (") + strerror(errno) + ")";
    }
    vask_ogg_shape shape;
    const int shaped = vask_ogg_read_shape(file, &shape);
    fclose(file);
    if (shaped == vask_oggdec_too_large)
        return "it is larger than " + vask_size_text(vask_ogg_max_file_bytes) + ", more than a sound file takes";
    if (shaped != vask_oggdec_ok) return "it could not be read back";
    if (!shape.one_stream()) return "it holds more than one sound stream";
    return "";
}

void vask_file_updater::remove_tmp_file() {
    const char* base = nullptr;
    int dir = open_tmp_directory(&base);
    if (dir < 0) return;
    unlinkat(dir, base, 0);
    close(dir);
}

void vask_file_updater::clear_file_save() {
    save_time_mark = vask_gettimeofday_seconds();
    manifest_changed = 0;
}

int vask_file_updater::try_file_save() {
    int64_t now = vask_gettimeofday_seconds();
    if (!manifest_changed) {
        save_time_mark = now;
        return 1;
    }
    if (save_time_mark + 10 >= now) return 1;
    if (verbose) user_print_status("Saving file manifest.");
    if (!file_manifest.save_file(manifest_filename)) {
        user_print_status("Error - unable to save manifest file.  Bailing out.");
        note_failure(std::string("its list ") + (manifest_filename ? manifest_filename : "") + " could not be saved");
        save_failed = 1;
        return 0;
    }
    manifest_changed = 0;
    save_time_mark = now;
    return 1;
}

int vask_file_updater::finish_file_save() {
    if (!manifest_changed) return 1;
    if (verbose) user_print_status("Saving file manifest due to completion.");
    if (!file_manifest.save_file(manifest_filename)) {
        user_print_status("Error - unable to save manifest file.  Bailing out.");
        note_failure(std::string("its list ") + (manifest_filename ? manifest_filename : "") + " could not be saved");
        save_failed = 1;
        return 0;
    }
    manifest_changed = 0;
    save_time_mark = vask_gettimeofday_seconds();
    return 1;
}

void vask_file_updater::update_progress() {
    try_file_save();
    bytes_reported = bytes_processed + current_file_bytes;
    if (update_progress_callback) update_progress_callback(user, bytes_reported, bytes_total);
}

void vask_file_updater::remote_manifest_download_progress_callback(void* updater, int received, int expected) {
    auto* self = static_cast<vask_file_updater*>(updater);
    if (self->file_progress_callback) self->file_progress_callback(self->user, received, expected);
}

void vask_file_updater::download_progress_callback(void* updater, int received, int expected) {
    auto* self = static_cast<vask_file_updater*>(updater);
    if (self->file_progress_callback) self->file_progress_callback(self->user, received, expected);
    if (received == expected) {
        self->current_file_bytes = 0;
        return;
    }
    self->current_file_bytes = received;
    self->update_progress();
}
