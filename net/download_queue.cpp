/*
 * Downloads files from the web host into the settings folder on one worker thread. queue_download
 * pushes an item onto a list guarded by list_mutex and wakes the worker through blocker. The
 * worker takes the oldest item and fetches it into a temporary file that is renamed into place
 * only on success. It then calls the item's completion with 0 or 1 and deletes the item. Progress
 * reaches the caller as a percentage, and only when the percentage changes.
 */
#include "net/download_queue.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "foundation/buffer.h"
#include "foundation/config_dir.h"
#include "foundation/debug_log.h"
#include "foundation/own_files.h"
#include "net/http_downloader.h"
#include "net/server_addresses.h"

vask_download* vask_download::instance = nullptr;

vask_download::vask_download() {
    // The mutex guards head, the list shared by queueing callers and the worker.
    pthread_mutex_init(&list_mutex, nullptr);
    safe_strcpy(web_host, brindle_web_host, sizeof web_host);
    web_port = brindle_web_port;
    // The worker thread receives this object as its argument.
    if (!vask_thread_create("vask_download thread", http_download_thread, this) && vask_client_debug_log_level >= 1)
        vask_client_debug_log_function("Error in vask_download::vask_download(), unable to create new thread?\n");
}

// Callers on any thread may be first; the queue and its worker are made once.
vask_download* vask_download::Instance() {
    static std::once_flag made;
    std::call_once(made, [] { instance = new vask_download; });
    return instance;
}

void vask_download::queue_download(const char* path, void (*completion)(void*, int), void (*progress)(void*, int),
                                   void* user, const char* destination) {
    if (!path) path = "";
    // A null path becomes empty, and a missing destination reuses the path as the local name.
    if (!destination) destination = path;
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("vask_download::queue_download() - adding '%s', dest filename '%s'.\n", path,
                                       destination);
    auto* item = new download_item;
    // Both copies are cut to the item's fixed arrays.
    snprintf(item->path, sizeof item->path, "%s", path);
    snprintf(item->destination, sizeof item->destination, "%s", destination);
    item->completion = completion;
    item->progress = progress;
    item->user = user;
    pthread_mutex_lock(&list_mutex);
    // New items go in at the head, so the list runs newest first and dequeue_next takes from the
    // tail, giving oldest-first order.
    item->next = head;
    head = item;
    pthread_mutex_unlock(&list_mutex);
    blocker.unblock_thread();
}

download_item* vask_download::dequeue_next() {
    if (vask_client_debug_log_level >= 3) vask_client_debug_log_function("vask_download::dequeue_next()\n");
    for (;;) {
        pthread_mutex_lock(&list_mutex);
        download_item** link = &head;
        while (*link && (*link)->next) link = &(*link)->next;
        download_item* item = *link;
        if (item) *link = nullptr;
        pthread_mutex_unlock(&list_mutex);
        if (item) return item;
        // With an empty list the loop yields and tries again until an item appears.
        std::this_thread::yield();
    }
}

int vask_download::http_download_thread(void* arg) {
    auto* self = static_cast<vask_download*>(arg);
    for (;;) {
        self->blocker.block_wait();
        download_item* item = self->dequeue_next();
        int result = self->http_download_single(item);
        // The completion runs on the worker thread with 0 for success and 1 for failure.
        if (item->completion) item->completion(item->user, result);
        delete item;
    }
}

namespace {

// A destination is a relative name of plain parts: no leading separator, no
// backslash or control character, and no empty, "." or ".." part, so that
// it stays below the settings folder.
bool plain_relative_name(const char* name) {
    if (!*name) return false;
    for (const char* part = name;;) {
        const char* end = part;
        while (*end && *end != '/') {
            const unsigned char c = static_cast<unsigned char>(*end);
            if (c < 0x20 || c == 0x7f || c == '\\') return false;
            end++;
        }
        const size_t n = static_cast<size_t>(end - part);
        // This rejects an empty, "." or ".." part. For example, "a//b", "../x" and "a/b/" (whose
        // last part is empty) all fail.
        if (n == 0 || (n == 1 && part[0] == '.') || (n == 2 && part[0] == '.' && part[1] == '.')) return false;
        if (!*end) return true;
        part = end + 1;
    }
}

// What the worker's downloader writes to and reports for.
struct transfer {
    download_item* item;
    // fd stays -1 until the temporary file is opened.
    int fd;
};

int write_body(void* user, const unsigned char* data, int size) {
    const int fd = static_cast<transfer*>(user)->fd;
    // Partial writes are resumed and EINTR is retried. An error or a zero-byte write returns 0,
    // and 1 means every byte was written.
    while (size > 0) {
        const ssize_t n = write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return 0;
        data += n;
        size -= static_cast<int>(n);
    }
    return 1;
}

void report_progress(void* user, int received, int expected) {
    vask_download::download_progress_callback(static_cast<transfer*>(user)->item, received, expected);
}

}  // namespace

int vask_download::http_download_single(download_item* item) {
    Buffer remote("/");
    remote += item->path;
    const char* config = vask_client_get_config_directory_path();
    Buffer local(config ? config : "");
    local += "/";
    local += item->destination;
    // Through the settings folder held open, as every file of the player's:
    // the folders on the way are made and opened without following a link.
    own_place place;
    // The name is checked before place.locate, so folders are made only for names that pass. Any
    // failure returns 1 without connecting.
    if (!config || !plain_relative_name(item->destination) || local.len >= Buffer::capacity - 1 ||
        !place.locate(local.text(), own_place::make_folders) || !place.in_settings_folder()) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("vask_download::http_download_single() - bad path for  %s, aborting.\n",
                                           local.text());
        return 1;
    }

    transfer t{item, -1};
    vask_http_downloader downloader;
    downloader.data_callback = write_body;
    downloader.progress_callback = report_progress;
    downloader.user = &t;
    if (!downloader.set_connection(web_host, web_port, 0)) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function(
                "vask_download::http_download_single() - unable to look up connection to '%s'.\n", web_host);
        return 1;
    }
    // The file appears under its name only when complete, so a failed or cut
    // download never replaces a good copy. Whatever a killed run left at the
    // temporary name goes first; a new file is made there, never through a
    // link.
    const std::string temporary = std::string(place.name()) + ".download";
    // The open happens only when the old temporary file was removed or never existed. Otherwise fd
    // stays -1 and the download counts as failed.
    if (unlinkat(place.folder(), temporary.c_str(), 0) == 0 || errno == ENOENT)
        t.fd = openat(place.folder(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // fsync runs before the rename so the data is on disk before the final name points to it.
    bool ok = t.fd >= 0 && downloader.download(web_host, remote.text()) && fsync(t.fd) == 0;
    // A failed close also counts as a failed download.
    if (t.fd >= 0 && close(t.fd) != 0) ok = false;
    if (!ok || renameat(place.folder(), temporary.c_str(), place.folder(), place.name()) != 0) {
        // On any failure the temporary file is removed, and the old copy under the real name is
        // left untouched.
        unlinkat(place.folder(), temporary.c_str(), 0);
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function(
                "vask_download::http_download_single() - download failed for url '%s', file '%s'.\n", remote.text(),
                local.text());
        return 1;
    }
    return 0;
}

void vask_download::download_progress_callback(void* arg, int received, int expected) {
    auto* item = static_cast<download_item*>(arg);
    // Only when received is zero are the destination and the expected size logged.
    if (received == 0) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function(
                "vask_download::http_download_single() - opened destination file '%s' for download '%s'.\n",
                item->destination, item->path);
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function("vask_download::http_download_single() - estimated download size %d bytes.\n",
                                           expected);
    }
    // When the size is unknown (zero or negative), no percentage is computed.
    if (expected <= 0) return;
    // The product is computed in 64 bits: 30,000,000 bytes times 100 would overflow an int. For
    // example, 512 of 2048 bytes gives 25.
    int percent = (int)((int64_t)received * 100 / expected);
    // The caller is told only when the whole percentage changes.
    if (percent == item->last_percent) return;
    if (vask_client_debug_log_level >= 3)
        vask_client_debug_log_function("Downloader got %8d/%-8d bytes, (%d%%)\n", received, expected, percent);
    item->last_percent = percent;
    if (item->progress) item->progress(item->user, percent);
}
