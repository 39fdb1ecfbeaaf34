/*
 * Tests the vask_download queue singleton against one LocalHttpServer that is started for the
 * whole suite. SetUpTestSuite points HOME into the server's temporary folder, sets up the config
 * directory and aims the singleton's web host and port at that server. Each queued download
 * carries a Job as its user pointer. Journal's static callbacks record progress into the Job and
 * append the Job to a shared list when it finishes, and each test then blocks in wait_for until
 * its count of jobs is reached. SetUp clears that list, but the queue, the server and the config
 * directory carry over from one test to the next.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/config_dir.h"
#include "support/log_capture.h"
#include "local_http_server.h"
#include "net/download_queue.h"

namespace {

// What the worker reports for one queued download.
struct Job {
    std::string name;
    // Appended by Journal::progress without taking the lock; tests read it only after wait_for has
    // returned.
    std::vector<int> percents;
    // Stays -1 until completion runs; the tests expect 0 for success and 1 for failure.
    int result = -1;
};

// The callbacks get only the user pointer, so all jobs share this one process-wide record, reached
// through instance().
struct Journal {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Job*> finished;

    // Sets the result and appends under the lock, then wakes waiters, so the order of finished is
    // the order in which completions ran.
    static void completion(void* user, int result) {
        auto* job = static_cast<Job*>(user);
        Journal& j = instance();
        std::lock_guard<std::mutex> hold(j.m);
        job->result = result;
        j.finished.push_back(job);
        j.cv.notify_all();
    }
    static void progress(void* user, int percent) { static_cast<Job*>(user)->percents.push_back(percent); }

    static Journal& instance() {
        static Journal j;
        return j;
    }
    // Waits at most 60 seconds for n completions and returns false on timeout, so the caller's
    // ASSERT fails instead of the test hanging.
    bool wait_for(size_t n) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(60), [&] { return finished.size() >= n; });
    }
};

class DownloadQueueTest : public ::testing::Test {
protected:
    // One server spans all tests: it is created in SetUpTestSuite and deleted in
    // TearDownTestSuite.
    static inline LocalHttpServer* server = nullptr;
    static inline std::string home;

    static void SetUpTestSuite() {
        server = new LocalHttpServer;
        home = server->dir() + "/home";
        std::filesystem::create_directory(home);
        // HOME must be set before the config directory is set up on the next line.
        setenv("HOME", home.c_str(), 1);
        ASSERT_EQ(vask_client_set_up_config_directory("BrindleQueueTest"), 1);
        vask_download* q = vask_download::Instance();
        // Host and port are written into the singleton, so every later queue_download in the suite
        // talks to this server.
        snprintf(q->web_host, sizeof q->web_host, "127.0.0.1");
        q->web_port = server->port();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        // A port of 0 means the server never reported one, so each test stops here.
        ASSERT_GT(server->port(), 0);
        Journal& j = Journal::instance();
        std::lock_guard<std::mutex> hold(j.m);
        // Clearing under the lock keeps wait_for counting only this test's completions.
        j.finished.clear();
    }
    std::string config(const std::string& name) {
        return std::string(vask_client_get_config_directory_path()) + "/" + name;
    }
};

// Two threads race the first Instance() call; both must get the same pointer, and it must equal
// the static instance.
TEST_F(DownloadQueueTest, CreatedOnceFromTwoThreads) {
    vask_download* seen[2] = {};
    std::thread a([&] { seen[0] = vask_download::Instance(); });
    std::thread b([&] { seen[1] = vask_download::Instance(); });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], vask_download::instance);
}

TEST_F(DownloadQueueTest, FetchesSeveralFilesInOrderWithRisingProgress) {
    std::vector<std::string> names = {"a.bin", "b.bin", "c.bin"};
    std::vector<std::string> bodies;
    for (size_t i = 0; i < names.size(); i++) {
        // Sizes differ so files can't be confused: a.bin is 200000 'A's, b.bin 201000 'B's, c.bin
        // 202000 'C's.
        bodies.push_back(std::string(200000 + 1000 * i, (char)('A' + i)));
        std::ofstream(server->root() + "/" + names[i], std::ios::binary) << bodies[i];
    }
    std::filesystem::create_directories(config("sounds"));
    // An existing c.bin must be replaced by the downloaded body.
    std::ofstream(config("sounds/c.bin")) << "old copy";

    Job jobs[3];
    for (size_t i = 0; i < names.size(); i++) {
        jobs[i].name = names[i];
        // The remote path "files/<name>" serves the file from root(); the destination is relative
        // to the config directory.
        vask_download::Instance()->queue_download(("files/" + names[i]).c_str(), Journal::completion,
                                                  Journal::progress, &jobs[i], ("sounds/" + names[i]).c_str());
    }
    ASSERT_TRUE(Journal::instance().wait_for(3));
    Journal& j = Journal::instance();
    for (size_t i = 0; i < names.size(); i++) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(j.finished[i], &jobs[i]) << "served in queuing order";
        EXPECT_EQ(jobs[i].result, 0);
        EXPECT_EQ(read_file(config("sounds/" + names[i])), bodies[i]);
        ASSERT_FALSE(jobs[i].percents.empty());
        // Percentages must rise strictly and end at exactly 100.
        for (size_t k = 1; k < jobs[i].percents.size(); k++) EXPECT_GT(jobs[i].percents[k], jobs[i].percents[k - 1]);
        EXPECT_EQ(jobs[i].percents.back(), 100);
        // No leftover "<name>.download" file may remain after success.
        EXPECT_FALSE(std::filesystem::exists(config("sounds/" + names[i] + ".download")));
    }
}

TEST_F(DownloadQueueTest, FailuresKeepTheOldFileAndReportOne) {
    log_capture log(1);
    std::ofstream(config("keep.txt")) << "good";
    std::ofstream(config("plainfile")) << "x";
    // Truncating the request log lets the "/never" check see only this test's requests.
    std::ofstream(server->log_path(), std::ios::trunc);

    Job missing, cut, badpath, nolength;
    nolength.name = "close";
    vask_download* q = vask_download::Instance();
    q->queue_download("missing", Journal::completion, Journal::progress, &missing, "keep.txt");
    q->queue_download("cut", Journal::completion, Journal::progress, &cut, "keep.txt");
    // plainfile is a regular file, so plainfile/sub cannot be made; the job must fail before any
    // request is sent.
    q->queue_download("never", Journal::completion, Journal::progress, &badpath, "plainfile/sub/x.bin");
    // A null destination, with the file expected afterwards at config("close"); the /close answer
    // is 1000 bytes without Content-Length.
    q->queue_download("close", Journal::completion, Journal::progress, &nolength, nullptr);
    ASSERT_TRUE(Journal::instance().wait_for(4));

    EXPECT_EQ(missing.result, 1);
    EXPECT_EQ(cut.result, 1);
    EXPECT_EQ(read_file(config("keep.txt")), "good");
    EXPECT_FALSE(std::filesystem::exists(config("keep.txt.download")));
    EXPECT_EQ(badpath.result, 1);
    EXPECT_EQ(server->requests().find("/never"), std::string::npos) << "no request for a path that cannot be made";
    EXPECT_NE(log.text().find("vask_download::http_download_single() - bad path for  " + config("plainfile/sub/x.bin") +
                              ", aborting.\n"),
              std::string::npos);
    EXPECT_NE(log.text().find("vask_download::http_download_single() - download failed for url '/missing', file '" +
                              config("keep.txt") + "'.\n"),
              std::string::npos);
    EXPECT_EQ(nolength.result, 0);
    EXPECT_TRUE(nolength.percents.empty()) << "no percentages without a Content-Length";
    EXPECT_EQ(read_file(config("close")).size(), 1000u);
}

// The settings folder swapped for a link to another folder after start-up:
// a download still lands in the folder that set-up chose, with the folders
// on its way, and nothing is made through the link. A destination that is
// no plain relative name is refused before any request.
TEST_F(DownloadQueueTest, GoesThroughTheSettingsFolderHeldOpen) {
    std::ofstream(server->root() + "/held.bin", std::ios::binary) << "held body";
    const std::string settings = vask_client_get_config_directory_path();
    const std::string moved = settings + "-moved";
    const std::string other = server->dir() + "/other";
    std::filesystem::create_directories(other);
    std::filesystem::rename(settings, moved);
    // The settings path becomes a symlink to an empty folder after set-up has already chosen the
    // real one.
    std::filesystem::create_directory_symlink(other, settings);
    std::ofstream(server->log_path(), std::ios::trunc);

    Job held, up, absolute, empty_part;
    vask_download* q = vask_download::Instance();
    q->queue_download("files/held.bin", Journal::completion, Journal::progress, &held, "swapped/held.bin");
    q->queue_download("never", Journal::completion, Journal::progress, &up, "../escaped.bin");
    q->queue_download("never", Journal::completion, Journal::progress, &absolute, "/absolute.bin");
    q->queue_download("never", Journal::completion, Journal::progress, &empty_part, "a//b.bin");
    // The result is kept rather than asserted, so the link is undone and the folder restored even
    // when the wait times out.
    const bool finished = Journal::instance().wait_for(4);
    std::filesystem::remove(settings);
    std::filesystem::rename(moved, settings);
    ASSERT_TRUE(finished);

    EXPECT_EQ(held.result, 0);
    EXPECT_EQ(read_file(config("swapped/held.bin")), "held body");
    // other must stay empty: nothing may be written through the symlink.
    EXPECT_TRUE(std::filesystem::is_empty(other)) << "something was made through the link";
    for (const Job* refused : {&up, &absolute, &empty_part}) EXPECT_EQ(refused->result, 1);
    // "../escaped.bin" would sit beside the settings folder if it were not refused.
    EXPECT_FALSE(std::filesystem::exists(settings + "/../escaped.bin"));
    EXPECT_EQ(server->requests().find("/never"), std::string::npos) << "no request for a refused name";
}

}  // namespace
