#include "sound/soundpack_updater.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "foundation/buffer.h"
#include "foundation/config_dir.h"
#include "foundation/debug_log.h"
#include "foundation/file_utils.h"
#include "foundation/own_files.h"
#include "foundation/player_notices.h"
#include "foundation/said_once.h"
#include "foundation/settings_files.h"
#include "foundation/threads.h"
#include "net/server_addresses.h"
#include "sound/file_updater.h"
#include "sound/pack_files.h"

int last_progress_report_time = 0;

namespace {

void print_callback(void*, const char* text) {
    if (vask_client_debug_log_level >= 3) vask_client_debug_log_function("%s\n", text);
}

void file_download_progress_callback(void*, int, int) {}

// The limits of the next runs.
vask_pack_limits current_limits;

// A failed run was said to the player, and no run succeeded since.
// Never destroyed: the updater thread may say it while the program ends.
said_once& failure_said = *new said_once;

void say_failure(const std::string& reason) {
    if (vask_client_debug_log_level >= 1)
        vask_client_debug_log_function("Soundpack update failed: %s.\n", reason.c_str());
    if (!failure_said.say()) return;
    const std::string line = "could not update the sound pack: " + reason + "; trying again in ten minutes";
    post_player_notice(line.c_str());
}

// Runs one update with the lock held; 1 on success, else 0 with *reason.
int run_update(const Buffer& pack_dir, const Buffer& config_dir, std::string* reason) {
    Buffer manifest(config_dir.text());
    manifest.append("/soundpack/update_manifest.lst");
    Buffer exclude(config_dir.text());
    exclude.append("/soundpack/update_exclude.lst");
    Buffer tmp(config_dir.text());
    tmp.append("/soundpack/tmp/update.tmp");
    Buffer tmp_dir(config_dir.text());
    tmp_dir.append("/soundpack/tmp");
    Buffer custom_dir(config_dir.text());
    custom_dir.append("/soundpack/custom");

    // Another user's lists could vouch for their files or keep the player's
    // from updates; their custom/ would be played. Moved aside and said,
    // they are never used.
    vask_pack_keep_own_list(manifest.text());
    vask_pack_keep_own_list(exclude.text());
    vask_pack_keep_own_folder(custom_dir.text(), false);

    vask_file_updater updater;
    updater.verbose = 0;
    updater.status_callback = print_callback;
    updater.user = nullptr;
    updater.filter_callback = nullptr;
    updater.limits = current_limits;

    if (!updater.set_download_target_directory(pack_dir.text())) {
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function("Unable to access destination directory '%s', aborting update.\n",
                                           pack_dir.text());
        *reason = std::string("its folder ") + pack_dir.text() + " cannot be written";
        return 0;
    }
    if (!vask_pack_keep_own_folder(tmp_dir.text(), false) || !updater.set_download_tmp_filename(tmp.text())) {
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function("Unable to access temporary download file '%s', aborting update.\n",
                                           tmp.text());
        *reason = std::string("its download file ") + tmp.text() + " cannot be made";
        return 0;
    }
    if (!updater.use_local_manifest(manifest.text()) && vask_client_debug_log_level >= 3)
        vask_client_debug_log_function("Error loading manifest file '%s', creating new.\n", manifest.text());
    if (!updater.use_local_exclude_manifest(exclude.text())) {
        // Without the player's own list the update would replace the very
        // files it names: while it stands there unread, the update waits.
        FILE* f = nullptr;
        std::string why;
        const settings_item item = open_settings_file(exclude.text(), &f, &why);
        if (f) fclose(f);
        if (item == settings_item::read_failed || item == settings_item::usable) {
            *reason = std::string("its list of files to leave alone ") + exclude.text() + " could not be read" +
                      (why.empty() ? std::string() : ": " + why);
            return 0;
        }
    }

    updater.file_progress_callback = file_download_progress_callback;
    updater.update_progress_callback = update_progress_callback;
    last_progress_report_time = static_cast<int>(vask_gettimeofday_seconds());

    int result = updater.update(brindle_web_host, "/soundpack", "file_manifest_audio.txt.gz");
    if (result != vask_update_done) {
        *reason = updater.failure_reason;
        return 0;
    }
    if (updater.files_to_update != 0 && vask_client_debug_log_level >= 3)
        vask_client_debug_log_function("%d/%d files successfully updated.\n", updater.files_updated,
                                       updater.files_to_update);
    return 1;
}

}  // namespace

void update_progress_callback(void*, double done, double total) {
    int now = static_cast<int>(vask_gettimeofday_seconds());
    if (now == last_progress_report_time) return;
    if (vask_client_debug_log_level >= 3) {
        if (total <= 0) total = 1.0;
        vask_client_debug_log_function("Soundpack %5.1f%% complete.\n", done * 100 / total);
    }
    last_progress_report_time = now;
}

int soundpack_update_once() {
    const char* config_dir_path = vask_client_get_config_directory_path();
    Buffer config_dir(config_dir_path);
    Buffer pack_dir(config_dir_path);
    pack_dir.append("/soundpack/");
    Buffer lock(pack_dir.text());
    lock.append("download.lck");

    // A link, another user's folder or a file in its place is moved aside
    // and said, and the pack made in a folder of the player's own.
    Buffer pack_folder(config_dir_path);
    pack_folder.append("/soundpack");
    // The folder is reached through the settings folder held open, never by
    // a name that could have been swapped for a link since start-up.
    own_place lock_place;
    if (!config_dir_path || !vask_pack_keep_own_folder(pack_folder.text(), true) ||
        !lock_place.locate(lock.text(), own_place::make_folders) || !vask_probe_writeable_folder(lock_place.folder())) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("Unable to create soundpack directory '%s'.\n", pack_dir.text());
        say_failure(std::string("its folder ") + pack_folder.text() + " cannot be made or written");
        return soundpack_retry_wait_ms;
    }

    int lock_fd = openat(lock_place.folder(), lock_place.name(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock_fd >= 0 && lockf(lock_fd, F_TLOCK, 0) != 0) {
        close(lock_fd);
        lock_fd = -1;
    }
    if (lock_fd < 0) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Soundpack update already in progress, doing nothing.\n");
        return soundpack_retry_wait_ms;
    }

    int wait;
    std::string reason;
    if (run_update(pack_dir, config_dir, &reason)) {
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function("Soundpack update success, sleeping six hours.\n");
        failure_said.reset();
        wait = soundpack_success_wait_ms;
    } else {
        say_failure(reason.empty() ? "the update failed" : reason);
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("Soundpack update failed?  Trying again in ten minutes.\n");
        wait = soundpack_retry_wait_ms;
    }
    vask_release_file_lock(lock_fd);
    return wait;
}

void soundpack_set_limits(const vask_pack_limits& limits) { current_limits = limits; }

int soundpack_update_main_thread(void*) {
    for (;;) {
        vask_sleep_ms(soundpack_first_wait_ms);
        vask_sleep_ms(soundpack_update_once());
    }
}
