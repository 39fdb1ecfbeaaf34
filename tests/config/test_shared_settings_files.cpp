// Two copies of the program on one settings folder, each with its own
// registry and client id, swapped in and out of the one process: what each
// changed stays in the files whichever saves last.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/brindle_config.h"
#include "config/config_fixture.h"
#include "foundation/config_dir.h"
#include "config/xml_text.h"
#include "foundation/player_notices.h"
#include "foundation/settings_save_lock.h"

namespace {

// Everything one running program keeps of its settings.
struct client_state {
    BrindleConfig* registry = nullptr;
    char uuid[sizeof global_uuid] = "";
    int uuid_create_time = 0;
    int last_voting_time = 0;
    int last_voting_reminder_time = 0;
    int voting_reminders = 1;
    voting_url votes[voting_url_count] = {};
};

void swap_state(client_state& s) {
    std::swap(BrindleConfig::instance, s.registry);
    char uuid[sizeof global_uuid];
    memcpy(uuid, global_uuid, sizeof uuid);
    memcpy(global_uuid, s.uuid, sizeof uuid);
    memcpy(s.uuid, uuid, sizeof uuid);
    std::swap(global_uuid_create_time, s.uuid_create_time);
    std::swap(global_last_voting_time, s.last_voting_time);
    std::swap(global_last_voting_reminder_time, s.last_voting_reminder_time);
    std::swap(global_voting_reminder_enable, s.voting_reminders);
    for (int i = 0; i < voting_url_count; i++) std::swap(voting_urls[i], s.votes[i]);
}

class shared_files_test : public config_test {
protected:
    // Runs step as client c; a client's first step starts it.
    void as(client_state& c, const std::function<void()>& step) {
        reset_settings();
        swap_state(c);
        if (!BrindleConfig::instance) load_system_config();
        step();
        swap_state(c);
    }

    void TearDown() override {
        for (client_state* c : {&a, &b}) {
            swap_state(*c);
            reset_settings();
        }
        config_test::TearDown();
    }

    // The files as the first run left them: Ann in use, with a popup.
    void first_run() {
        load_system_config();
        BrindleConfig::UseConfig("Bob");
        BrindleConfig::UseConfig("Ann");
        popup_data p = BrindleConfig::GetPopupData("who");
        p.x = 5;
        BrindleConfig::SavePopupData(p);
        save_system_config();
        reset_settings();
    }

    client_state a;
    client_state b;
};

void move_popup(const char* name, int x) {
    popup_data p = BrindleConfig::GetPopupData(name);
    p.x = x;
    BrindleConfig::SavePopupData(p);
}

struct shared_case {
    const char* what;
    std::function<void()> a_changes;
    std::function<void()> b_changes;
    // Checked in a third run that starts on the files the two left; the
    // index is which client saved last.
    std::function<void(int)> check;
};

TEST_F(shared_files_test, each_clients_changes_stay_whichever_saves_last) {
    const std::vector<shared_case> cases = {
        {"a setting each",
         [] { BrindleConfig::SetButtonTheme(4); },
         [] { BrindleConfig::SetDirectionButton(1); },
         [](int) {
             EXPECT_EQ(BrindleConfig::GetButtonTheme(), 4);
             EXPECT_EQ(BrindleConfig::GetDirectionButton(), 1);
         }},
        {"the same setting: the last to save wins",
         [] { BrindleConfig::SetAutomapSize(40); },
         [] { BrindleConfig::SetAutomapSize(50); },
         [](int last) { EXPECT_EQ(BrindleConfig::GetAutomapSize(), last == 0 ? 40 : 50); }},
        {"a font and a setting",
         [] {
             current()->font_size = 14;
             sfree(&current()->font);
             current()->font = vask_string_dup("Serif 14");
         },
         [] { BrindleConfig::SetInputHeight(100); },
         [](int) {
             EXPECT_STREQ(BrindleConfig::GetFontName(), "Serif 14");
             EXPECT_EQ(BrindleConfig::GetFontSize(), 14);
             EXPECT_EQ(BrindleConfig::GetInputHeight(), 100);
         }},
        {"a popup each, and one moved by both",
         [] {
             move_popup("map", 100);
             move_popup("who", 200);
         },
         [] {
             move_popup("score", 300);
             move_popup("who", 400);
         },
         [](int last) {
             EXPECT_EQ(BrindleConfig::GetPopupData("map").x, 100);
             EXPECT_EQ(BrindleConfig::GetPopupData("score").x, 300);
             EXPECT_EQ(BrindleConfig::GetPopupData("who").x, last == 0 ? 200 : 400);
         }},
        {"a popup moved by one, a setting by the other",
         [] { BrindleConfig::SetButtonTheme(4); },
         [] { move_popup("who", 400); },
         [](int) {
             EXPECT_EQ(BrindleConfig::GetButtonTheme(), 4);
             EXPECT_EQ(BrindleConfig::GetPopupData("who").x, 400);
         }},
        {"a new client id, and a login to another character",
         [] { set_uuid("0123456789abcdef0123456789abcdef"); },
         [] {
             BrindleConfig::UseConfig("Bob");
             BrindleConfig::SetHintButton(0);
         },
         [](int) {
             EXPECT_STREQ(global_uuid, "0123456789abcdef0123456789abcdef");
             EXPECT_NE(global_uuid_create_time, 0);
             EXPECT_STREQ(current()->name, "Bob");
             EXPECT_EQ(BrindleConfig::GetHintButton(), 0);
         }},
        {"a new character made by both, a setting each",
         [] {
             BrindleConfig::UseConfig("Cy");
             BrindleConfig::SetAutomapSize(40);
         },
         [] {
             BrindleConfig::UseConfig("Cy");
             BrindleConfig::SetInputHeight(100);
         },
         [](int) {
             EXPECT_STREQ(current()->name, "Cy");
             EXPECT_EQ(BrindleConfig::GetAutomapSize(), 40);
             EXPECT_EQ(BrindleConfig::GetInputHeight(), 100);
         }},
        {"the sound switch, and a setting",
         [] { BrindleConfig::Instance()->system_audio_enable = 0; },
         [] { BrindleConfig::SetStatusBar(0); },
         [](int) {
             EXPECT_EQ(BrindleConfig::GetSystemAudio(), 0);
             EXPECT_EQ(BrindleConfig::GetStatusBar(), 0);
         }},
    };
    first_run();
    const std::string first = root.file("first_run");
    std::filesystem::copy(config_dir, first, std::filesystem::copy_options::recursive);
    for (const shared_case& c : cases) {
        for (int last = 0; last < 2; last++) {
            SCOPED_TRACE(std::string(c.what) + (last == 0 ? ", A saves last" : ", B saves last"));
            std::filesystem::remove_all(config_dir);
            std::filesystem::copy(first, config_dir, std::filesystem::copy_options::recursive);
            // A new folder is a new start: set-up opens it.
            ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
            a = {};
            b = {};
            as(a, [] {});
            as(b, [] {});
            std::string b_id;
            as(b, [&] { b_id = global_uuid; });
            as(a, c.a_changes);
            as(b, c.b_changes);
            client_state& first_to_save = last == 0 ? b : a;
            client_state& last_to_save = last == 0 ? a : b;
            as(first_to_save, save_system_config);
            as(last_to_save, save_system_config);
            for (const std::string& path : {system_file(), char_file("Ann"), char_file("Bob")})
                EXPECT_TRUE(xmllint_ok(path)) << path;

            client_state check;
            as(check, [&] {
                if (strcmp(current()->name, "Ann") == 0) {
                    EXPECT_STREQ(global_uuid, b_id.c_str()) << "the first run's id";
                }
                c.check(last);
            });
            swap_state(check);
            reset_settings();
            swap_state(a);
            reset_settings();
            swap_state(b);
            reset_settings();
            a = {};
            b = {};
        }
    }
}

// A client that saved once and changes something else later does not put
// back, at its next save, what another client changed in between; and a
// save with nothing new to write leaves the file alone.
TEST_F(shared_files_test, a_later_save_keeps_what_another_changed_since) {
    first_run();
    as(a, [] {
        BrindleConfig::SetAutomapSize(40);
        save_system_config();
    });
    as(b, [] {
        BrindleConfig::SetAutomapSize(50);
        set_uuid("fedcba9876543210");
        save_system_config();
    });
    const auto after_b = tree_of(config_dir);
    as(a, save_system_config);
    EXPECT_EQ(tree_of(config_dir), after_b) << "nothing new to write";
    as(a, [] {
        BrindleConfig::SetInputHeight(100);
        BrindleConfig::Instance()->system_audio_enable = 0;
        save_system_config();
    });
    client_state check;
    as(check, [] {
        EXPECT_EQ(BrindleConfig::GetAutomapSize(), 50);
        EXPECT_EQ(BrindleConfig::GetInputHeight(), 100);
        EXPECT_EQ(BrindleConfig::GetSystemAudio(), 0);
        EXPECT_STREQ(global_uuid, "fedcba9876543210");
    });
    swap_state(check);
    reset_settings();
}

// A file that cannot be read whole as this character's gets this run's
// whole record, as before there was any merging.
TEST_F(shared_files_test, a_file_that_cannot_be_merged_gets_the_whole_record) {
    first_run();
    as(a, [] {});
    write_file(char_file("Ann"),
               "<single_config>\n  <name>Zed</name>\n  <automap_size>7</automap_size>\n</single_config>\n");
    as(a, [] {
        BrindleConfig::SetAutomapSize(40);
        save_system_config();
    });
    client_state check;
    as(check, [] {
        EXPECT_EQ(BrindleConfig::GetAutomapSize(), 40);
        EXPECT_EQ(BrindleConfig::GetPopupData("who").x, 5);
    });
    swap_state(check);
    reset_settings();
}

// Another copy's save from its read to its rename, here the test's: it holds
// the save lock and writes that copy's change after a while.
class save_beside {
public:
    explicit save_beside(const std::string& folder) : lock_path_(folder + "/" + settings_lock_file_name) {
        fd_ = open(lock_path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        held_ = fd_ >= 0 && flock(fd_, LOCK_EX) == 0;
    }
    ~save_beside() {
        if (writer_.joinable()) writer_.join();
        if (fd_ >= 0) close(fd_);
    }
    bool held() const { return held_; }
    // Reads path now and, after the given time, puts change(what it read)
    // in its place (as a rename would) and lets the lock go.
    void finish_after(std::chrono::milliseconds after, const std::string& path,
                      const std::function<std::string(const std::string&)>& change) {
        const std::string text = change(read_file(path));
        writer_ = std::thread([this, after, path, text] {
            std::this_thread::sleep_for(after);
            const std::string temporary = path + ".beside";
            write_file(temporary, text);
            rename(temporary.c_str(), path.c_str());
            close(fd_);
            fd_ = -1;
        });
    }

private:
    std::string lock_path_;
    int fd_ = -1;
    bool held_ = false;
    std::thread writer_;
};

std::string with_element(const std::string& text, const std::string& element, const std::string& value) {
    const std::string open = "<" + element + ">";
    const size_t at = text.find(open);
    if (at == std::string::npos) return text;
    const size_t end = text.find("</" + element + ">", at);
    return text.substr(0, at + open.size()) + value + text.substr(end);
}

// A save of A that comes while B's save holds the lock waits for it and
// merges onto what B wrote, so that a log-out that signals both at once
// keeps both's changes. (B finishes a while after A's save began: A's save
// without the lock would have written and been written over by then.)
TEST_F(shared_files_test, a_save_waits_for_another_save_and_merges_onto_it) {
    first_run();
    as(a, [] { BrindleConfig::SetAutomapSize(40); });
    {
        save_beside b(config_dir);
        ASSERT_TRUE(b.held());
        b.finish_after(std::chrono::milliseconds(500), char_file("Ann"), [](const std::string& text) {
            return with_element(text, "input_height", "100");
        });
        as(a, save_system_config);
    }
    EXPECT_TRUE(xmllint_ok(char_file("Ann")));
    client_state check;
    as(check, [] {
        EXPECT_EQ(BrindleConfig::GetAutomapSize(), 40);
        EXPECT_EQ(BrindleConfig::GetInputHeight(), 100);
    });
    swap_state(check);
    reset_settings();
}

std::string told_by(const std::function<void()>& fn) {
    take_player_notices();
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

std::string gave_up_line(const std::string& folder) {
    return "brindle: the save of the settings in " + folder +
           " did not wait for other copies of the program: another copy has held " + folder + "/" +
           settings_lock_file_name + " for more than 5 seconds; what they save meanwhile is merged with it, not "
                                     "written over\n";
}

// A lock that another copy holds past the bound keeps no save from being
// made: this run's changes are saved all the same, a round of several files
// waits once, not once a file, and the player is told why once, and again
// after a save that had the lock.
TEST_F(shared_files_test, a_save_without_the_lock_goes_ahead_and_says_why_once) {
    first_run();
    std::string told;
    {
        auto held = std::make_unique<save_beside>(config_dir);
        ASSERT_TRUE(held->held());
        as(a, [&] {
            BrindleConfig::SetAutomapSize(40);
            move_popup("who", 300);
            BrindleConfig::UseConfig("Bob");
            BrindleConfig::SetInputHeight(100);
            const auto began = std::chrono::steady_clock::now();
            told = told_by(save_system_config);
            const auto waited = std::chrono::steady_clock::now() - began;
            EXPECT_GE(waited, std::chrono::milliseconds(settings_save_lock_wait_ms));
            EXPECT_LT(waited, std::chrono::milliseconds(2 * settings_save_lock_wait_ms)) << "a wait a file";
            BrindleConfig::SetHintButton(0);
            told += told_by(save_system_config);
        });
    }
    EXPECT_EQ(told, gave_up_line(config_dir));
    as(a, [&] {
        BrindleConfig::SetStatusBar(0);
        EXPECT_EQ(told_by(save_system_config), "") << "the lock was free";
    });
    {
        auto held = std::make_unique<save_beside>(config_dir);
        as(a, [&] {
            BrindleConfig::SetSkyBar(0);
            EXPECT_EQ(told_by(save_system_config), gave_up_line(config_dir)) << "a new give-up";
        });
    }
    client_state check;
    as(check, [] {
        EXPECT_STREQ(current()->name, "Bob");
        EXPECT_EQ(BrindleConfig::GetInputHeight(), 100);
        EXPECT_EQ(BrindleConfig::GetHintButton(), 0);
        EXPECT_EQ(BrindleConfig::GetStatusBar(), 0);
        EXPECT_EQ(BrindleConfig::GetSkyBar(), 0);
        BrindleConfig::UseConfig("Ann");
        EXPECT_EQ(BrindleConfig::GetAutomapSize(), 40);
        EXPECT_EQ(BrindleConfig::GetPopupData("who").x, 300);
    });
    swap_state(check);
    reset_settings();
}

// A save during play never waits for another copy's save: it is owed, and
// made at a later tick once that copy lets the lock go, or once it has held
// it longer than a save at the end waits.
TEST_F(shared_files_test, a_save_during_play_does_not_wait_for_the_lock) {
    first_run();
    for (const bool let_go : {true, false}) {
        SCOPED_TRACE(let_go ? "the lock let go" : "the lock kept");
        auto held = std::make_unique<save_beside>(config_dir);
        ASSERT_TRUE(held->held());
        const int size = let_go ? 40 : 50;
        as(a, [&] {
            BrindleConfig::SetAutomapSize(size);
            const auto began = std::chrono::steady_clock::now();
            save_system_config_during_play();
            EXPECT_LT(std::chrono::steady_clock::now() - began,
                      std::chrono::milliseconds(settings_save_lock_wait_ms / 5));
            EXPECT_TRUE(BrindleConfig::save_owed());
            if (let_go) held.reset();
            // The ticks that follow.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            std::string told;
            while (BrindleConfig::save_owed() && std::chrono::steady_clock::now() < end) {
                told += told_by(save_owed_system_config);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            EXPECT_FALSE(BrindleConfig::save_owed());
            EXPECT_EQ(told, let_go ? "" : gave_up_line(config_dir));
        });
        held.reset();
        client_state check;
        as(check, [&] { EXPECT_EQ(BrindleConfig::GetAutomapSize(), size); });
        swap_state(check);
        reset_settings();
    }
}

// What fsync and flock see: another copy's save lands in the middle of this
// one's, and flock fails as on a file system that keeps no locks.
std::function<void(int fd)> fsync_hook;
std::function<int(int fd, int operation)> flock_hook;
constexpr int flock_as_is = -2;

}  // namespace

extern "C" int fsync(int fd) {
    if (fsync_hook) fsync_hook(fd);
    return static_cast<int>(syscall(SYS_fsync, fd));
}

extern "C" int flock(int fd, int operation) {
    if (flock_hook) {
        const int result = flock_hook(fd, operation);
        if (result != flock_as_is) return result;
    }
    return static_cast<int>(syscall(SYS_flock, fd, operation));
}

namespace {

bool is_folder(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// Another copy's save that lands after this one read a file and before its
// rename (it gave up the lock, found none, or was stopped in the middle of
// its own save): this save finds at its rename that the file is not the one
// it merged onto, and merges again onto what that copy wrote.
TEST_F(shared_files_test, a_save_merges_again_onto_what_another_copy_saved_after_its_read) {
    struct meanwhile_case {
        const char* what;
        std::function<void()> a_changes;
        std::string file;
        std::function<std::string(const std::string&)> other_copy;
        std::function<void()> check;
    };
    const meanwhile_case cases[] = {
        {"a character's file",
         [] { BrindleConfig::SetAutomapSize(40); },
         "char_configs/Ann.cfg",
         [](const std::string& text) { return with_element(text, "input_height", "100"); },
         [] {
             EXPECT_EQ(BrindleConfig::GetAutomapSize(), 40);
             EXPECT_EQ(BrindleConfig::GetInputHeight(), 100);
         }},
        {"the system file",
         [] { BrindleConfig::Instance()->system_audio_enable = 0; },
         "quellmoor.cfg",
         [](const std::string& text) { return with_element(text, "uuid", "fedcba9876543210"); },
         [] {
             EXPECT_EQ(BrindleConfig::GetSystemAudio(), 0);
             EXPECT_STREQ(global_uuid, "fedcba9876543210");
         }},
    };
    first_run();
    const std::string first = root.file("first_run");
    std::filesystem::copy(config_dir, first, std::filesystem::copy_options::recursive);
    for (const meanwhile_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(config_dir);
        std::filesystem::copy(first, config_dir, std::filesystem::copy_options::recursive);
        ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
        const std::string path = config_dir + "/" + c.file;
        as(a, c.a_changes);
        bool saved = false;
        fsync_hook = [&](int fd) {
            if (saved || is_folder(fd)) return;
            saved = true;
            write_file(path + ".theirs", c.other_copy(read_file(path)));
            ASSERT_EQ(rename((path + ".theirs").c_str(), path.c_str()), 0);
        };
        as(a, save_system_config);
        fsync_hook = nullptr;
        EXPECT_TRUE(xmllint_ok(path));
        client_state check;
        as(check, c.check);
        swap_state(check);
        reset_settings();
        swap_state(a);
        reset_settings();
        a = {};
    }
}

// A save round takes the folder's lock once and flushes each folder once,
// after its files are in place, however many files it writes.
TEST_F(shared_files_test, a_save_round_locks_once_and_flushes_each_folder_once) {
    first_run();
    as(a, [] {
        for (int i = 0; i < 10; i++) BrindleConfig::UseConfig(("Cy" + std::to_string(i)).c_str());
        BrindleConfig::SetAutomapSize(40);
    });
    int locks = 0;
    int files = 0;
    int folders = 0;
    flock_hook = [&](int, int operation) {
        if (operation & LOCK_EX) locks++;
        return flock_as_is;
    };
    fsync_hook = [&](int fd) { (is_folder(fd) ? folders : files)++; };
    as(a, save_system_config);
    fsync_hook = nullptr;
    flock_hook = nullptr;
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(files, 11);
    EXPECT_EQ(folders, 2);
}

// flock interrupted by a signal is tried again: the save has the lock and
// nothing is said. On a file system that keeps no locks (ENOLCK, a home
// folder over NFS without a lock service) the save goes ahead and says so
// once.
TEST_F(shared_files_test, a_lock_refused_by_the_file_system) {
    first_run();
    struct refusal_case {
        int error;
        std::string told;
    };
    const refusal_case cases[] = {
        {EINTR, ""},
        {ENOLCK, "brindle: the save of the settings in " + config_dir +
                     " did not wait for other copies of the program: " + config_dir + "/" + settings_lock_file_name +
                     " cannot be locked (No locks available); what they save meanwhile is merged with it, not "
                     "written over\n"},
    };
    int size = 30;
    for (const refusal_case& c : cases) {
        SCOPED_TRACE(strerror(c.error));
        int refused = 0;
        bool held_at_rename = false;
        flock_hook = [&](int, int operation) {
            if (!(operation & LOCK_EX) || (c.error == EINTR && refused)) return flock_as_is;
            refused++;
            errno = c.error;
            return -1;
        };
        // Whether another copy could take the lock while the file is written.
        fsync_hook = [&](int fd) {
            if (is_folder(fd)) return;
            const int other = open((config_dir + "/" + settings_lock_file_name).c_str(), O_RDWR | O_CLOEXEC);
            held_at_rename = other >= 0 && syscall(SYS_flock, other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (other >= 0) close(other);
        };
        std::string told;
        as(a, [&] {
            size += 10;
            BrindleConfig::SetAutomapSize(size);
            told = told_by(save_system_config);
            BrindleConfig::SetInputHeight(size + 40);
            told += told_by(save_system_config);
        });
        flock_hook = nullptr;
        fsync_hook = nullptr;
        EXPECT_EQ(told, c.told);
        EXPECT_EQ(held_at_rename, c.error == EINTR) << "the lock is held until the rename";
        client_state check;
        as(check, [&] {
            EXPECT_EQ(BrindleConfig::GetAutomapSize(), size);
            EXPECT_EQ(BrindleConfig::GetInputHeight(), size + 40);
        });
        swap_state(check);
        reset_settings();
    }
}

// Something other than the player's own lock file at its name (a link, a
// dangling link, another user's file, a folder, a FIFO) is set aside as the
// folder's other items are and said once, and the lock file is made anew:
// the saves that follow are locked again.
TEST_F(shared_files_test, a_planted_lock_file_is_set_aside) {
    struct planted_case {
        const char* kind;
        std::function<void(const std::string& path)> plant;
        const char* tag;
        std::string said;
        bool needs_root;
    };
    const std::string lock_path = config_dir + "/" + settings_lock_file_name;
    const planted_case cases[] = {
        {"a link",
         [this](const std::string& p) {
             write_file(root.file("elsewhere.lck"), "");
             EXPECT_EQ(symlink(root.file("elsewhere.lck").c_str(), p.c_str()), 0);
         },
         "not-yours", "did not use the lock file " + lock_path + ": it is a symbolic link; it was moved to ", false},
        {"a dangling link",
         [this](const std::string& p) { EXPECT_EQ(symlink(root.file("nowhere").c_str(), p.c_str()), 0); },
         "not-yours", "did not use the lock file " + lock_path + ": it is a symbolic link; it was moved to ", false},
        {"another user's file",
         [](const std::string& p) {
             write_file(p, "");
             EXPECT_EQ(chown(p.c_str(), 65534, 65534), 0);
         },
         "not-yours", "did not use the lock file " + lock_path + ": it belongs to another user; it was moved to ",
         true},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "unreadable",
         "could not read the lock file " + lock_path + ": it is not a plain file; it is kept as ", false},
        {"a FIFO", [](const std::string& p) { EXPECT_EQ(mkfifo(p.c_str(), 0600), 0); }, "unreadable",
         "could not read the lock file " + lock_path + ": it is not a plain file; it is kept as ", false},
    };
    first_run();
    int size = 30;
    for (const planted_case& c : cases) {
        SCOPED_TRACE(c.kind);
        if (c.needs_root && geteuid() != 0) continue;
        std::filesystem::remove_all(lock_path);
        for (const auto& entry : std::filesystem::directory_iterator(config_dir))
            if (entry.path().filename().string().rfind(std::string(settings_lock_file_name) + ".", 0) == 0)
                std::filesystem::remove_all(entry.path());
        c.plant(lock_path);
        std::vector<std::string> said;
        int locked = 0;
        flock_hook = [&](int fd, int operation) {
            if (!(operation & LOCK_EX)) return flock_as_is;
            const int result = static_cast<int>(syscall(SYS_flock, fd, operation));
            if (result == 0) locked++;
            return result;
        };
        as(a, [&] {
            take_player_notices();
            BrindleConfig::SetAutomapSize(size += 10);
            testing::internal::CaptureStderr();
            save_system_config();
            BrindleConfig::SetAutomapSize(size += 10);
            save_system_config();
            testing::internal::GetCapturedStderr();
            said = take_player_notices();
        });
        struct stat st;
        ASSERT_EQ(lstat(lock_path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_uid, geteuid());
        std::string kept;
        for (const auto& entry : std::filesystem::directory_iterator(config_dir))
            if (entry.path().filename().string().rfind(std::string(settings_lock_file_name) + "." + c.tag + "-", 0) == 0)
                kept = entry.path();
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(said, std::vector<std::string>{c.said + kept});
        flock_hook = nullptr;
        EXPECT_EQ(locked, 2) << "each save had the lock";
        client_state check;
        as(check, [&] { EXPECT_EQ(BrindleConfig::GetAutomapSize(), size); });
        swap_state(check);
        reset_settings();
    }
    EXPECT_TRUE(exists(root.file("elsewhere.lck")));
}

}  // namespace
