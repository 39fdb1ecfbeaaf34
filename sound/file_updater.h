#pragma once

#include <cstdint>
#include <string>

#include "foundation/pointer_array.h"
#include "sound/file_manifest.h"

class http_fetch_remote_manifest_data;

// Result codes of vask_file_updater::update.
enum {
    vask_update_done = 0,
    vask_update_no_tmp_file = 1,
    vask_update_no_target = 2,
    vask_update_no_manifest_file = 3,
    vask_update_fetch_failed = 4,
    vask_update_unwritable = 5,
    // Some listed files could not be fetched or put in place.
    vask_update_files_failed = 6,
    // The local manifest could not be saved; the pass stopped there.
    vask_update_save_failed = 7,
    // The remote manifest's files would take more than the budget: nothing
    // was fetched or removed.
    vask_update_over_budget = 8,
};

// Free and total bytes of the file system that holds the open folder fd, as
// an unprivileged user may use them; false when they cannot be known.
bool vask_statvfs_disk_space(int fd, int64_t* free_bytes, int64_t* total_bytes);

// What the files of a web host may cost the player's disk. Whatever the
// remote manifest lists, the files it puts there take at most budget_bytes,
// and a file is fetched only when the file system keeps at least the floor
// free after it: a tenth of its size, or floor_cap_bytes when that is less.
struct vask_pack_limits {
    int64_t budget_bytes = 2LL * 1024 * 1024 * 1024;
    int64_t floor_cap_bytes = 1LL * 1024 * 1024 * 1024;
    bool (*disk_space)(int fd, int64_t* free_bytes, int64_t* total_bytes) = vask_statvfs_disk_space;

    int64_t free_floor(int64_t total_bytes) const;
};

// bytes for the player: "512 bytes", "1.5 MiB", "2.0 GiB".
std::string vask_size_text(int64_t bytes);

// The room a file of size bytes takes on disk, as the budget counts it: a
// whole block at least, so that many empty files cost space too.
int64_t vask_pack_disk_bytes(int64_t size);

// The room a folder of the pack takes, as the budget and the free-space
// floor count it: one block.
inline constexpr int64_t vask_pack_folder_bytes = 4096;

// Removes the folders of rel (the parts before its last) numbered from to
// end - 1 (0 is the top), the deepest first, as long as they are empty. Each
// folder is reached from base_fd without following a link and must be the
// player's own, and is removed from the folder that holds it: a link on the
// way never leads the removal elsewhere.
void vask_pack_remove_empty_folders(int base_fd, const char* rel, int from, int end);

// Brings a local directory in line with a remote file list: fetches the
// remote manifest, decides file by file from the local manifest and the
// exclude list what to fetch, downloads each file into one temporary file
// and renames it over the old one. Reports only through the callbacks.
//
// Nothing it writes follows a symbolic link: directories below the target
// are opened one part at a time without following links, the temporary file
// is opened without following one, and a finished file is renamed over the
// old one, which stays when anything fails.
//
// A sound file (a name ending in ".ogg") is held to what the decoder takes:
// one listed larger than vask_ogg_max_file_bytes is not fetched, and one
// that holds more than one logical stream is never put in place.
class vask_file_updater {
public:
    pell_exclude_manifest exclude_manifest;
    pell_file_manifest file_manifest;
    char* manifest_filename = nullptr;
    char* tmp_filename = nullptr;
    char* target_directory = nullptr;
    int manifest_changed = 0;
    int64_t save_time_mark = 0;
    int verbose = 0;
    int pause_ms = 0;
    double current_file_bytes = 0;
    void* user = nullptr;
    void (*file_progress_callback)(void* user, int received, int expected) = nullptr;
    void (*update_progress_callback)(void* user, double done, double total) = nullptr;
    void (*status_callback)(void* user, const char* text) = nullptr;
    int (*filter_callback)(const char* name) = nullptr;
    int local_entries = 0;
    int local_entries_kept = 0;
    int remote_records = 0;
    int files_excluded = 0;
    int files_to_update = 0;
    int files_updated = 0;
    int files_failed = 0;
    int files_not_placed = 0;
    double bytes_total = 0;
    double bytes_processed = 0;
    double bytes_reported = 0;
    double bytes_updated = 0;
    // The web host's port: the built-in one.
    int port;
    vask_pack_limits limits;
    // Files of the local manifest that the remote one no longer lists,
    // removed by the last update.
    int files_removed = 0;
    // The disk bytes the remote manifest's files and their folders take, as
    // the budget counts.
    int64_t pack_bytes = 0;
    // Why the last update did not end as done, in the player's words; empty
    // after one that did.
    std::string failure_reason;

    vask_file_updater();
    vask_file_updater(const vask_file_updater&) = delete;
    vask_file_updater& operator=(const vask_file_updater&) = delete;
    ~vask_file_updater();

    int set_download_target_directory(const char* dir);
    int check_download_path_base();
    int set_download_tmp_filename(const char* name);
    int check_download_tmp_filename();
    int use_local_manifest(const char* path);
    int use_local_exclude_manifest(const char* path);

    int update(const char* host, const char* remote_dir, const char* manifest_name);
    int update(const char* host, const char* remote_dir, const PointerArray<const pell_file_manifest_entry>& files);

    int should_update(const pell_file_manifest_entry* entry);
    int should_update_based_on_manifest_entry(const pell_file_manifest_entry* entry);
    int download_file(const char* host, const char* remote_dir, const char* name);

    void user_print_status(const char* text);
    void clear_file_save();
    // 0 when a due save failed.
    int try_file_save();
    int finish_file_save();
    void update_progress();

    static void remote_manifest_download_progress_callback(void* updater, int received, int expected);
    static void download_progress_callback(void* updater, int received, int expected);

private:
    // The file being downloaded: its descriptor, the bytes written, and the
    // size its manifest entry gives (-1 when unknown).
    int current_fd = -1;
    int64_t current_written = 0;
    int64_t current_limit = -1;
    const char* current_name = nullptr;
    int save_failed = 0;

    static int download_data_callback(void* updater, const unsigned char* data, int size);
    int open_tmp_directory(const char** base_name);
    // Removes what stands at the temporary name and makes a new file there
    // (mode 0600); its descriptor, or -1.
    int create_tmp_file();
    void remove_tmp_file();
    // Why the downloaded sound in the temporary file is refused (a chained
    // file, one that cannot be read back), or empty when it may be placed.
    std::string refuse_downloaded_sound();
    int refuse_remote_entry(const pell_file_manifest_entry* entry);
    // Removes the files of the local manifest that remote does not list,
    // except excluded ones, and their entries.
    void remove_unlisted_files(const http_fetch_remote_manifest_data& remote);
    // 1 when the entry's file and folders more (as many as given) leave the
    // floor free on the disk of target_fd.
    int room_for(int target_fd, const pell_file_manifest_entry* entry, int folders);
    // Keeps the first reason of a run.
    void note_failure(const std::string& reason);
    // Why the current download failed, when it knows better than "failed".
    std::string current_failure;
    void print_status_with_name(const char* before, const char* name, const char* after);
    // "Loaded N entries from current <list> file '<path>'." when verbose.
    void print_loaded_entries(int loaded, const char* list, const char* path);
};
