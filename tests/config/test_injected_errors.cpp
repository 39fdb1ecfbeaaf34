// System calls that fail once, for real, under strace: a settings file
// that could not be opened or read for a passing reason (an I/O error, no
// descriptor or memory free, an interrupted call) is no damaged file, a
// write test file that could not be removed does not pass the folder over,
// and a kill inside a set-aside leaves the salvage or the damaged file.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/brindle_config.h"
#include "config/config_fixture.h"
#include "foundation/config_dir.h"
#include "foundation/player_notices.h"
#include "support/strace_probe.h"

namespace {

namespace fs = std::filesystem;

using read_errors_test = config_test;

const std::string system_text =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
    "<system_config_list>\n  <uuid>0123abcd</uuid>\n  <curr_config>Ann</curr_config>\n"
    "  <system_audio_enable>0</system_audio_enable>\n</system_config_list>\n\n";

const std::string ann_file =
    "<single_config>\n  <name>Ann</name>\n  <automap_size>33</automap_size>\n"
    "  <popup_window_list>\n  </popup_window_list>\n</single_config>\n";

const char* const probe_home = "BRINDLE_SETTINGS_PROBE_HOME";

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What is beside the settings files but the files themselves and their
// folder: a copy set aside, a temporary left.
std::vector<std::string> strays(const std::string& config_dir) {
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(config_dir)) {
        const std::string name = entry.path().filename().string();
        if (name != "quellmoor.cfg" && name != "Ann.cfg" && name != "Bob.cfg" && name != "char_configs" &&
            name != "settings.lck")
            found.push_back(name);
    }
    return found;
}

// Runs this test program under strace with options, as probe_run below;
// its standard error goes to errors. The exit status, or -1.
int run_probe(const std::string& home, const std::vector<std::string>& strace_options, std::string& errors) {
    return run_strace_probe("settings_read_probe.*", probe_home, home, strace_options, errors);
}

// The number, among the calls of syscall in the trace, of the one that
// opens (openat) the file at folder/name the pass-th time it is opened, or
// the first call on the descriptor that open gave (read, newfstatat); 0
// when there is none.
int call_number(const std::string& trace, const std::string& syscall, const std::string& folder,
                const std::string& name, int pass) {
    std::istringstream lines(trace);
    const std::string opens = folder + ">, \"" + name + "\"";
    int calls = 0;
    int opened = 0;
    bool want_call = false;
    for (std::string line; std::getline(lines, line);) {
        const bool is_open = line.rfind("openat(", 0) == 0;
        const bool is_call = line.rfind(syscall + "(", 0) == 0;
        if (is_call) calls++;
        if (is_open && line.find(opens) != std::string::npos && ++opened == pass) {
            if (syscall == "openat") return calls;
            want_call = true;
        } else if (want_call && is_call && line.find("/" + name + ">") != std::string::npos) {
            return calls;
        }
    }
    return 0;
}

struct read_error_case {
    const char* syscall;
    int error;
};

}  // namespace

// The client's start, a login, a change of each file and a save, in the
// home that a_passing_read_error_is_no_damage gives it; what it read goes
// to standard output's file "probe.out" in that home.
TEST(settings_read_probe, start_change_and_save) {
    const char* home = getenv(probe_home);
    if (!home) GTEST_SKIP() << "run under strace by a_passing_read_error_is_no_damage";
    setenv("HOME", home, 1);
    vask_client_debug_log_level = 0;
    ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
    load_system_config();
    const std::string id_at_start = global_uuid;
    BrindleConfig::UseConfig("Ann");
    std::ofstream(std::string(home) + "/probe.out")
        << id_at_start << " " << current()->automap_size << "\n"
        << vask_client_get_config_directory_path() << "\n";
    std::ofstream passed(std::string(home) + "/passed-over.out");
    for (const std::string& line : vask_client_config_directories_passed_over()) passed << line << "\n";
    current()->input_height = 70;
    BrindleConfig::Instance()->system_audio_enable = 1;
    save_system_config();
}

// One failed open or read of an intact settings file, at start or at a
// save's reading of the file, is said with its reason and leaves the file as
// it is: it is not set aside, no defaults or new client id go onto it, and
// the next start reads it. An interrupted call is tried again, unsaid.
TEST_F(read_errors_test, a_passing_read_error_is_no_damage) {
    if (system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
    write_file(system_file(), system_text);
    write_file(char_file("Ann"), ann_file);
    const std::string trace_file = root.file("trace");
    std::string errors;
    ASSERT_EQ(run_probe(home, {"-o", trace_file, "-e", "trace=openat,read,newfstatat"}, errors), 0) << errors;
    if (errors.find("ptrace") != std::string::npos) GTEST_SKIP() << "strace cannot trace here: " << errors;
    const std::string trace = read_whole(trace_file);

    const read_error_case errors_met[] = {{"openat", EIO},   {"openat", EMFILE}, {"openat", ENOMEM},
                                          {"openat", EINTR}, {"read", EIO},      {"read", ENOMEM},
                                          {"read", EINTR},   {"newfstatat", EIO}, {"newfstatat", EINTR}};
    const struct {
        std::string path;
        std::string folder;
    } files[] = {{system_file(), config_dir}, {char_file("Ann"), config_dir + "/char_configs"}};
    for (const auto& file : files) {
        const std::string name = fs::path(file.path).filename().string();
        for (int pass = 1; pass <= 2; pass++) {
            for (const read_error_case& c : errors_met) {
                const bool at_start = pass == 1;
                const std::string label = name + (at_start ? " at start, " : " at the save, ") + c.syscall + " " +
                                          strerrorname_np(c.error);
                SCOPED_TRACE(label);
                write_file(system_file(), system_text);
                write_file(char_file("Ann"), ann_file);
                const int call = call_number(trace, c.syscall, file.folder, name, pass);
                ASSERT_GT(call, 0) << trace;
                const std::string inject = std::string("inject=") + c.syscall + ":error=" +
                                           strerrorname_np(c.error) + ":when=" + std::to_string(call);
                std::string told;
                ASSERT_EQ(run_probe(home, {"-o", "/dev/null", "-e", std::string("trace=") + c.syscall, "-e", inject},
                                   told),
                          0)
                    << told;
                const std::string probe_out = read_whole(home + "/probe.out");
                const std::string read_back = probe_out.substr(0, probe_out.find('\n') + 1);
                EXPECT_TRUE(strays(config_dir).empty()) << "nothing set aside, no temporary left";
                if (c.error == EINTR) {
                    EXPECT_EQ(told, "");
                    EXPECT_EQ(read_back, "0123abcd 33\n");
                    EXPECT_NE(read_whole(file.path).find(name == "Ann.cfg" ? "<input_height>70<"
                                                                            : "<system_audio_enable>1<"),
                              std::string::npos)
                        << "the save went through";
                    continue;
                }
                const std::string syscall = c.syscall;
                const std::string why = std::string(syscall == "read"         ? "it cannot be read ("
                                                    : syscall == "newfstatat" ? "it cannot be examined ("
                                                                              : "it cannot be opened (") +
                                        strerror(c.error) + ")";
                if (at_start) {
                    EXPECT_EQ(told, "brindle: could not read the settings file " + file.path + ": " + why +
                                        "; the default settings are in use, and the file is left as it is, to be "
                                        "read again at the next start\n");
                    if (name == "quellmoor.cfg") {
                        EXPECT_EQ(read_back.rfind("DFLT", 0), 0u) << read_back;
                        EXPECT_NE(read_whole(file.path).find("<uuid>0123abcd</uuid>"), std::string::npos)
                            << "no new id written over it";
                    } else {
                        EXPECT_EQ(read_back, "0123abcd 33\n") << "the login read it again";
                    }
                } else {
                    EXPECT_EQ(told, "brindle: could not save the settings file " + file.path + ": " + why + "\n");
                    EXPECT_EQ(read_whole(file.path), file.path == system_file() ? system_text : ann_file)
                        << "the save left it as it was";
                }
                // The next start reads it as it is.
                reset_settings();
                take_player_notices();
                load_system_config();
                EXPECT_TRUE(take_player_notices().empty());
                EXPECT_STREQ(global_uuid, "0123abcd");
                ASSERT_TRUE(current()->is_name("Ann"));
                EXPECT_EQ(current()->automap_size, 33);
                reset_settings();
            }
        }
    }
}

// The start-up check that the settings folder can be written makes a write
// test file in it and removes it: one that was made proves the folder, so a
// failure to remove it is said with its own reason and the folder is used.
TEST_F(read_errors_test, a_write_test_file_that_cannot_be_removed_leaves_the_folder_in_use) {
    if (system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
    const std::string fresh = root.file("fresh");
    const std::string folder = fresh + "/Library/Quellmoor";
    fs::create_directories(fresh);
    const std::string trace_file = root.file("unlink-trace");
    std::string errors;
    ASSERT_EQ(run_probe(fresh, {"-o", trace_file, "-e", "trace=unlinkat"}, errors), 0) << errors;
    if (errors.find("ptrace") != std::string::npos) GTEST_SKIP() << "strace cannot trace here: " << errors;
    std::istringstream lines(read_whole(trace_file));
    int call = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("unlinkat(", 0) != 0) continue;
        call++;
        if (line.find(folder + ">, \"xx-rw-test.qqq\"") != std::string::npos) break;
    }
    ASSERT_GT(call, 0);
    fs::remove_all(fresh);
    fs::create_directories(fresh);
    std::string told;
    ASSERT_EQ(run_probe(fresh,
                        {"-o", "/dev/null", "-e", "trace=unlinkat", "-e",
                         "inject=unlinkat:error=EBUSY:when=" + std::to_string(call)},
                        told),
              0)
        << told;
    const std::string out = read_whole(fresh + "/probe.out");
    EXPECT_EQ(out.substr(out.find('\n') + 1), folder + "\n");
    EXPECT_EQ(told, "brindle: could not remove the write test file " + folder + "/xx-rw-test.qqq (" +
                        strerror(EBUSY) + "); the folder is used all the same\n");
    EXPECT_FALSE(exists(fresh + "/.Quellmoor"));
}

// A call that fails for a passing reason on the check of the character
// files' folder, at start or at any save, says nothing of the folder: it
// stays where it is with every file in it, the character's settings are
// read and the save reaches its file. An interrupted call is tried again,
// unsaid.
TEST_F(read_errors_test, a_passing_error_on_the_character_folder_leaves_it_in_place) {
    if (!strace_is_installed()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
    write_file(system_file(), system_text);
    write_file(char_file("Ann"), ann_file);
    write_file(char_file("Bob"), ann_file);
    const std::string trace_file = root.file("folder-trace");
    std::string errors;
    ASSERT_EQ(run_probe(home, {"-o", trace_file, "-e", "trace=newfstatat"}, errors), 0) << errors;
    if (errors.find("ptrace") != std::string::npos) GTEST_SKIP() << "strace cannot trace here: " << errors;
    const std::vector<int> checks =
        strace_calls_naming(read_whole(trace_file), "newfstatat", config_dir + ">, \"char_configs\"");
    ASSERT_GE(checks.size(), 2u) << "at start and at the save";
    int said = 0;
    for (const int call : checks) {
        for (const int error : {EIO, ENOMEM, EINTR}) {
            SCOPED_TRACE(std::to_string(call) + " " + strerrorname_np(error));
            write_file(system_file(), system_text);
            write_file(char_file("Ann"), ann_file);
            write_file(char_file("Bob"), ann_file);
            std::string told;
            ASSERT_EQ(run_probe(home,
                                {"-o", "/dev/null", "-e", "trace=newfstatat", "-e",
                                 std::string("inject=newfstatat:error=") + strerrorname_np(error) +
                                     ":when=" + std::to_string(call)},
                                told),
                      0)
                << told;
            const std::string line = "brindle: could not check the settings folder " + config_dir +
                                     "/char_configs: it cannot be examined (" + strerror(error) +
                                     "); it is left as it is\n";
            if (error == EINTR)
                EXPECT_EQ(told, "");
            else if (told == line)
                said++;
            else
                EXPECT_EQ(told, "") << "only the check's own words";
            EXPECT_TRUE(strays(config_dir).empty()) << "nothing set aside";
            EXPECT_EQ(read_whole(home + "/probe.out").substr(0, 12), "0123abcd 33\n");
            EXPECT_NE(read_whole(char_file("Ann")).find("<input_height>70<"), std::string::npos) << "saved";
            EXPECT_EQ(read_whole(char_file("Bob")), ann_file);
        }
    }
    EXPECT_GE(said, 2) << "the check at start and at the save said their failure";
}

// The start-up check that the settings folder can be written: a call that
// fails for a passing reason, as the folder is examined or its write test
// file made, is tried again, and the folder that holds the player's
// settings stays in use; one that goes on failing is said with its true
// reason. Only a lasting reason (no permission here) passes a folder over.
TEST_F(read_errors_test, a_passing_error_in_the_write_check_keeps_the_settings_folder) {
    if (!strace_is_installed()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
    write_file(system_file(), system_text);
    write_file(char_file("Ann"), ann_file);
    const std::string trace_file = root.file("write-check-trace");
    std::string errors;
    ASSERT_EQ(run_probe(home, {"-o", trace_file, "-e", "trace=openat,newfstatat"}, errors), 0) << errors;
    if (errors.find("ptrace") != std::string::npos) GTEST_SKIP() << "strace cannot trace here: " << errors;
    const std::string trace = read_whole(trace_file);
    const std::vector<int> creates = strace_calls_naming(trace, "openat", config_dir + ">, \"xx-rw-test.qqq\"");
    const std::vector<int> examines = strace_calls_naming(trace, "newfstatat", config_dir + ">, \"\"");
    ASSERT_FALSE(creates.empty()) << trace;
    ASSERT_FALSE(examines.empty()) << trace;
    const struct {
        const char* syscall;
        int call;
        int error;
    } cases[] = {{"openat", creates[0], EIO},        {"openat", creates[0], ENOMEM},
                 {"openat", creates[0], EINTR},      {"openat", creates[0], EMFILE},
                 {"openat", creates[0], EACCES},     {"newfstatat", examines[0], EIO},
                 {"newfstatat", examines[0], ENOMEM}, {"newfstatat", examines[0], EINTR}};
    const auto run_with = [&](const std::string& syscall, const std::string& inject,
                              const std::vector<std::string>& more = {}) {
        fs::remove_all(home + "/.Quellmoor");
        write_file(system_file(), system_text);
        write_file(char_file("Ann"), ann_file);
        std::vector<std::string> options = {"-o", "/dev/null", "-e", "trace=" + syscall, "-e", inject};
        options.insert(options.end(), more.begin(), more.end());
        std::string told;
        EXPECT_EQ(run_probe(home, options, told), 0) << told;
        return told;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.syscall) + " " + strerrorname_np(c.error));
        const std::string told = run_with(c.syscall, std::string("inject=") + c.syscall + ":error=" +
                                                         strerrorname_np(c.error) + ":when=" + std::to_string(c.call));
        EXPECT_EQ(told, "");
        EXPECT_EQ(read_whole(home + "/probe.out"), "0123abcd 33\n" + config_dir + "\n");
        EXPECT_FALSE(exists(home + "/.Quellmoor"));
        EXPECT_NE(read_whole(char_file("Ann")).find("<input_height>70<"), std::string::npos) << "saved";
    }

    // Failing at every try (strace's -P counts only the calls on the
    // settings folder): the folder that holds the settings is used and the
    // failure said; one examined in vain is passed over for that.
    for (const auto& [syscall, shown] : {std::pair<std::string, std::string>{"openat", "\"xx-rw-test.qqq\""},
                                         std::pair<std::string, std::string>{"newfstatat", "\"\""}}) {
        SCOPED_TRACE(syscall + " at every try");
        const std::string folder_trace = root.file(syscall + "-in-folder");
        ASSERT_EQ(run_probe(home, {"-o", folder_trace, "-P", config_dir, "-e", "trace=" + syscall}, errors), 0);
        const std::vector<int> first = strace_calls_naming(read_whole(folder_trace), syscall, config_dir + ">, " + shown);
        ASSERT_FALSE(first.empty());
        ASSERT_EQ(first[0], 1) << "the check's call is the first on the folder";
        const std::string told = run_with(syscall, "inject=" + syscall + ":error=EIO:when=1..3", {"-P", config_dir});
        if (syscall == "openat") {
            EXPECT_EQ(told, "brindle: could not make the write test file " + config_dir + "/xx-rw-test.qqq (" +
                                strerror(EIO) + "); the folder holds your settings and is used all the same\n");
            EXPECT_EQ(read_whole(home + "/probe.out"), "0123abcd 33\n" + config_dir + "\n");
        } else {
            EXPECT_EQ(read_whole(home + "/passed-over.out"),
                      "passed over the settings folder " + config_dir + ": it cannot be examined (" + strerror(EIO) +
                          ")\n");
        }
    }
}

// An open of an old layout's character file that fails for a passing
// reason says nothing of whether one is there: beside the file in use it is
// said as it happened, and nothing is set aside.
TEST_F(read_errors_test, an_old_layout_file_that_could_not_be_opened_is_said_as_such) {
    if (!strace_is_installed()) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
    write_file(system_file(), system_text);
    write_file(char_file("Ann"), ann_file);
    const std::string trace_file = root.file("old-layout-trace");
    std::string errors;
    ASSERT_EQ(run_probe(home, {"-o", trace_file, "-e", "trace=openat"}, errors), 0) << errors;
    if (errors.find("ptrace") != std::string::npos) GTEST_SKIP() << "strace cannot trace here: " << errors;
    const int call = call_number(read_whole(trace_file), "openat", config_dir, "Ann.cfg", 1);
    ASSERT_GT(call, 0);
    std::string told;
    ASSERT_EQ(run_probe(home,
                        {"-o", "/dev/null", "-e", "trace=openat", "-e",
                         "inject=openat:error=EIO:when=" + std::to_string(call)},
                        told),
              0)
        << told;
    const std::string old_file = config_dir + "/Ann.cfg";
    EXPECT_EQ(told, "brindle: could not check the settings file " + old_file + " of an older layout: it cannot be opened (" +
                        strerror(EIO) + "); " + char_file("Ann") + " is in use, and " + old_file +
                        " is left as it is\n");
    EXPECT_EQ(read_whole(home + "/probe.out").substr(0, 12), "0123abcd 33\n");
    EXPECT_TRUE(strays(config_dir).empty());
}

// A damaged quellmoor.cfg is kept aside while its salvage, the client id
// among it, takes its place: a kill at any step of that (each sync, link and
// rename, killed as the call begins) leaves the id under the real name or
// the damaged file there to be read again, at a start right after and at a
// start once the leftovers are over a minute old; and one copy is kept.
TEST_F(read_errors_test, a_kill_at_any_step_of_a_set_aside_keeps_the_salvaged_id) {
    if (system("strace -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace is not installed (scripts/setup.sh)";
    const std::string damaged = system_text.substr(0, system_text.find("<curr_config>"));
    const auto fresh_folder = [&] {
        for (const auto& entry : fs::directory_iterator(config_dir)) fs::remove_all(entry.path());
        fs::remove(home + "/probe.out");
        write_file(system_file(), damaged);
    };
    fresh_folder();
    const std::string trace_file = root.file("set-aside-trace");
    std::string errors;
    ASSERT_EQ(run_probe(home, {"-o", trace_file, "-e", "trace=fsync,linkat,renameat,renameat2"}, errors), 0)
        << errors;
    if (errors.find("ptrace") != std::string::npos) GTEST_SKIP() << "strace cannot trace here: " << errors;

    // From the first step on the file's names to the folder's sync after
    // the salvage's temporary is renamed onto the file.
    std::vector<std::pair<std::string, int>> steps;
    std::map<std::string, int> calls;
    bool renamed = false;
    std::istringstream lines(read_whole(trace_file));
    for (std::string line; std::getline(lines, line);) {
        const std::string syscall = line.substr(0, line.find('('));
        const int call = ++calls[syscall];
        if (steps.empty() && line.find("quellmoor.cfg") == std::string::npos) continue;
        steps.emplace_back(syscall, call);
        if (syscall.rfind("rename", 0) == 0 && line.find(".brindle-quellmoor.cfg.tmp-") != std::string::npos)
            renamed = true;
        if (renamed && syscall == "fsync") break;
    }
    ASSERT_TRUE(renamed) << read_whole(trace_file);
    ASSERT_GE(steps.size(), 3u);

    for (const auto& [syscall, call] : steps) {
        SCOPED_TRACE(syscall + " " + std::to_string(call));
        fresh_folder();
        std::string told;
        run_probe(home,
                  {"-o", "/dev/null", "-e", "trace=" + syscall, "-e",
                   "inject=" + syscall + ":signal=KILL:when=" + std::to_string(call)},
                  told);
        ASSERT_FALSE(exists(home + "/probe.out")) << "killed in the set-aside";
        for (int start = 1; start <= 2; start++) {
            if (start == 2) {
                const time_t old = time(nullptr) - 120;
                for (const auto& entry : fs::recursive_directory_iterator(config_dir)) {
                    const struct timespec times[2] = {{old, 0}, {old, 0}};
                    utimensat(AT_FDCWD, entry.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
                }
            }
            reset_settings();
            take_player_notices();
            load_system_config();
            EXPECT_STREQ(global_uuid, "0123abcd") << "start " << start;
            save_system_config();
        }
        reset_settings();
        size_t copies = 0;
        for (const auto& entry : fs::directory_iterator(config_dir))
            if (entry.path().filename().string().rfind("quellmoor.cfg.unreadable-", 0) == 0) copies++;
        EXPECT_EQ(copies, 1u);
    }
}
