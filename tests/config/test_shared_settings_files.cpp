// Two copies of the program on one settings folder, each with its own
// registry and client id, swapped in and out of the one process: what each
// changed stays in the files whichever saves last.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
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

// A lock that cannot be had (another copy holds it past the bound, or
// something not the player's own stands at its name) keeps no save from
// being made: this run's changes are saved all the same, and the player is
// told why once.
TEST_F(shared_files_test, a_save_without_the_lock_goes_ahead_and_says_why_once) {
    struct lock_case {
        const char* kind;
        std::function<std::unique_ptr<save_beside>(const std::string& lock_path)> put;
        std::string why;
    };
    const std::string lock_path = config_dir + "/" + settings_lock_file_name;
    const lock_case cases[] = {
        {"held by another copy",
         [this](const std::string&) {
             auto held = std::make_unique<save_beside>(config_dir);
             EXPECT_TRUE(held->held());
             return held;
         },
         "another copy has held " + lock_path + " for more than 5 seconds"},
        {"a link at its name",
         [this](const std::string& path) {
             std::filesystem::remove(path);
             EXPECT_EQ(symlink(root.file("elsewhere.lck").c_str(), path.c_str()), 0);
             return nullptr;
         },
         lock_path + " cannot be used: it is a symbolic link"},
    };
    first_run();
    const std::string first = root.file("first_run");
    std::filesystem::copy(config_dir, first, std::filesystem::copy_options::recursive);
    for (const lock_case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::filesystem::remove_all(config_dir);
        std::filesystem::copy(first, config_dir, std::filesystem::copy_options::recursive);
        ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
        auto beside = c.put(lock_path);
        std::string told;
        as(a, [&] {
            take_player_notices();
            testing::internal::CaptureStderr();
            BrindleConfig::SetAutomapSize(40);
            save_system_config();
            BrindleConfig::SetInputHeight(100);
            save_system_config();
            told = testing::internal::GetCapturedStderr();
        });
        EXPECT_EQ(told, "brindle: the save of the settings file " + char_file("Ann") +
                            " does not wait for other copies of the program: " + c.why +
                            "; what another copy saves at the same moment may be lost\n");
        beside.reset();
        std::filesystem::remove(lock_path);
        client_state check;
        as(check, [] {
            EXPECT_EQ(BrindleConfig::GetAutomapSize(), 40);
            EXPECT_EQ(BrindleConfig::GetInputHeight(), 100);
        });
        swap_state(check);
        reset_settings();
        swap_state(a);
        reset_settings();
        a = {};
    }
    EXPECT_FALSE(exists(root.file("elsewhere.lck")));
}

}  // namespace
