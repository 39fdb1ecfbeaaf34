#pragma once

#include <pthread.h>

#include "foundation/threads.h"

// One queued download.
struct download_item {
    char path[1000] = {};         // on the web host, without the leading "/"
    char destination[1000] = {};  // a plain relative name below the configuration directory
    download_item* next = nullptr;
    void (*completion)(void* user, int result) = nullptr;  // result 0 success, 1 failure
    void (*progress)(void* user, int percent) = nullptr;
    void* user = nullptr;
    int last_percent = -1;
};

// Process-wide queue of file downloads from the game's web host, served in
// queuing order by one detached worker thread.
class vask_download {
public:
    download_item* head = nullptr;  // newest first
    pthread_mutex_t list_mutex;
    vask_thread_blocker blocker;    // counts queued items
    // The built-in web host; read by the worker for every download.
    char web_host[256] = {};
    int web_port = 80;

    static vask_download* instance;
    static vask_download* Instance();

    void queue_download(const char* path, void (*completion)(void*, int), void (*progress)(void*, int), void* user,
                        const char* destination);

    static int http_download_thread(void* arg);
    download_item* dequeue_next();
    int http_download_single(download_item* item);
    static void download_progress_callback(void* item, int received, int expected);

private:
    vask_download();
    vask_download(const vask_download&) = delete;
    vask_download& operator=(const vask_download&) = delete;
};
