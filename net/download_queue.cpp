#include "net/download_queue.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "foundation/buffer.h"
#include "foundation/config_dir.h"
#include "foundation/debug_log.h"
#include "foundation/file_utils.h"
#include "net/http_downloader.h"
#include "net/server_addresses.h"

vask_download* vask_download::instance = nullptr;

vask_download::vask_download() {
    pthread_mutex_init(&list_mutex, nullptr);
    safe_strcpy(web_host, brindle_web_host, sizeof web_host);
    web_port = brindle_web_port;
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
    if (!destination) destination = path;
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("vask_download::queue_download() - adding '%s', dest filename '%s'.\n", path,
                                       destination);
    auto* item = new download_item;
    snprintf(item->path, sizeof item->path, "%s", path);
    snprintf(item->destination, sizeof item->destination, "%s", destination);
    item->completion = completion;
    item->progress = progress;
    item->user = user;
    pthread_mutex_lock(&list_mutex);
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
        std::this_thread::yield();
    }
}

int vask_download::http_download_thread(void* arg) {
    auto* self = static_cast<vask_download*>(arg);
    for (;;) {
        self->blocker.block_wait();
        download_item* item = self->dequeue_next();
        int result = self->http_download_single(item);
        if (item->completion) item->completion(item->user, result);
        delete item;
    }
}

int vask_download::http_download_single(download_item* item) {
    Buffer remote("/");
    remote += item->path;
    const char* config = vask_client_get_config_directory_path();
    Buffer local(config ? config : "");
    local += "/";
    local += item->destination;
    if (!config || local.len >= Buffer::capacity - 1 || !vask_recursive_mkdir(local.text(), 0700, nullptr)) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("vask_download::http_download_single() - bad path for  %s, aborting.\n",
                                           local.text());
        return 1;
    }

    vask_http_downloader downloader;
    downloader.progress_callback = download_progress_callback;
    downloader.user = item;
    if (!downloader.set_connection(web_host, web_port, 0)) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function(
                "vask_download::http_download_single() - unable to look up connection to '%s'.\n", web_host);
        return 1;
    }
    // The file appears under its name only when complete, so a failed or cut
    // download never replaces a good copy.
    Buffer temporary(local.text());
    temporary += ".download";
    if (temporary.len >= Buffer::capacity - 1 || !downloader.download(web_host, remote.text(), temporary.text()) ||
        rename(temporary.text(), local.text()) != 0) {
        unlink(temporary.text());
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
    if (received == 0) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function(
                "vask_download::http_download_single() - opened destination file '%s' for download '%s'.\n",
                item->destination, item->path);
        if (vask_client_debug_log_level >= 3)
            vask_client_debug_log_function("vask_download::http_download_single() - estimated download size %d bytes.\n",
                                           expected);
    }
    if (expected <= 0) return;
    int percent = (int)((int64_t)received * 100 / expected);
    if (percent == item->last_percent) return;
    if (vask_client_debug_log_level >= 3)
        vask_client_debug_log_function("Downloader got %8d/%-8d bytes, (%d%%)\n", received, expected, percent);
    item->last_percent = percent;
    if (item->progress) item->progress(item->user, percent);
}
