/*
 * Checks the reading and writing of the settings files. The system file, system_file()
 * (quellmoor.cfg), holds the client id, program-wide values and the current character; each
 * character also has its own file under char_configs, char_file(name). config_test gives each test
 * its own config_dir, and reset_settings followed by load_system_config brings the settings back
 * from disk. Cases cover a first start and restart, new characters copied from the current one,
 * old per-character files moved out of config_dir, unreadable or misnamed files, names that look
 * like paths, and the client id from the server and from the file. Several tests watch the folder
 * with inotify to count opens, creations and renames, showing that a save touches only files whose
 * content changed, that id saves are spaced, and that a killed save leaves a whole file.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "config/brindle_config.h"
#include "config/config_fixture.h"
#include "config/settings_recorder.h"
#include "config/xml_text.h"
#include "foundation/player_notices.h"
#include "support/occurrences.h"

namespace {

using registry_test = config_test;

// Builds the XML of one character record, as found in an old per-character file or inside the
// system file. The automap size lets a test tell which file a record came from.
std::string single_config(const std::string& name, int automap_size, const std::string& popups = "") {
    return "<single_config>\n  <name>" + name + "</name>\n  <automap_size>" + std::to_string(automap_size) +
           "</automap_size>\n  <popup_window_list>\n" + popups + "  </popup_window_list>\n</single_config>\n";
}

// Builds one popup placement entry with only a name and an x, indented to sit inside
// popup_window_list.
std::string popup(const std::string& name, int x) {
    return "    <single_popup_window>\n      <name>" + name + "</name>\n      <x>" + std::to_string(x) +
           "</x>\n    </single_popup_window>\n";
}

// Returns the names of a record's placements in list order, so tests can check that file order
// survives a load.
std::vector<std::string> popup_names(const character_config* c) {
    std::vector<std::string> names;
    for (const popup_data* p = c->popup_list; p; p = p->next) names.push_back(p->name);
    return names;
}

TEST_F(registry_test, first_run_then_restart) {
    // The first load must remove these two leftover files.
    write_file(config_dir + "/bootname.txt", "x");
    write_file(config_dir + "/sound_version.cfg", "x");
    // With no system file, the load logs a first start and finishes, without the failure text a
    // broken file would produce.
    std::string log = logged_by(3, [] { load_system_config(); });
    // A first start reads as one in the log, not as a failure.
    EXPECT_NE(log.find("load_system_config() - no config file '" + system_file() +
                       "' yet, a first start: starting with the default settings.\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Unable to load system config"), std::string::npos) << log;
    EXPECT_NE(log.find("load_system_config() - finished\n"), std::string::npos);
    EXPECT_FALSE(exists(config_dir + "/bootname.txt"));
    EXPECT_FALSE(exists(config_dir + "/sound_version.cfg"));
    // A fresh client id is 32 characters: DFLT followed by 28 lowercase hex digits.
    ASSERT_EQ(strlen(global_uuid), 32u);
    EXPECT_EQ(std::string(global_uuid, 4), "DFLT");
    EXPECT_EQ(strspn(global_uuid + 4, "0123456789abcdef"), 28u) << global_uuid;
    const std::string uuid = global_uuid;

    // Before any login the current record is a blank one with an empty name.
    character_config* blank = current();
    ASSERT_NE(blank, nullptr);
    EXPECT_TRUE(blank->is_name(""));
    // This setting goes into the blank record, before any login.
    BrindleConfig::SetAutomapSize(55);

    // The first login renames the blank record rather than making a second one, so the 55 set
    // before it belongs to Ann and the list holds one record.
    BrindleConfig::UseConfig("Ann");
    EXPECT_EQ(current(), blank) << "the first login claims the blank record";
    EXPECT_STREQ(current()->name, "Ann");
    EXPECT_EQ(BrindleConfig::Instance()->config_list.size(), 1u);

    // The system file gets the XML declaration and the current character name but no embedded
    // records, and ends with the closing tag plus an empty line (23 characters).
    save_system_config();
    const std::string text = read_file(system_file());
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n", 0), 0u) << text;
    EXPECT_NE(text.find("  <curr_config>Ann</curr_config>\n"), std::string::npos);
    EXPECT_EQ(text.find("single_config"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 23), "</system_config_list>\n\n");
    EXPECT_TRUE(xmllint_ok(system_file()));
    EXPECT_TRUE(xmllint_ok(char_file("Ann")));

    // After reset_settings and a new load, the id, the current character and Ann's automap size of
    // 55 all come back from the files.
    reset_settings();
    load_system_config();
    EXPECT_EQ(std::string(global_uuid), uuid);
    ASSERT_NE(current(), nullptr);
    EXPECT_STREQ(current()->name, "Ann");
    EXPECT_EQ(BrindleConfig::GetAutomapSize(), 55);
}

TEST_F(registry_test, second_character_copies_the_first_ones_settings) {
    load_system_config();
    BrindleConfig::UseConfig("Ann");
    character_config* ann = current();
    // Ann's automap size and one popup placement are what Bob must inherit.
    BrindleConfig::SetAutomapSize(60);
    popup_data p = BrindleConfig::GetPopupData("who");
    p.x = 5;
    BrindleConfig::SavePopupData(p);

    // A login to an unknown name while Ann is current copies Ann into a separate record named Bob
    // and logs the copy.
    std::string log = logged_by(3, [] { BrindleConfig::UseConfig("Bob"); });
    EXPECT_NE(log.find("BrindleConfig::create_new_config() - making a copy of current config 'Ann' to create config "
                       "'Bob'.\n"),
              std::string::npos)
        << log;
    character_config* bob = current();
    ASSERT_NE(bob, ann);
    EXPECT_STREQ(bob->name, "Bob");
    EXPECT_STREQ(ann->name, "Ann");
    EXPECT_EQ(bob->automap_size, 60);
    EXPECT_EQ(BrindleConfig::GetPopupData("who").x, 5);
    // Changing the copy leaves Ann at 60.
    BrindleConfig::SetAutomapSize(70);
    EXPECT_EQ(ann->automap_size, 60);

    // Returning to Ann finds the same record in memory, so no load is attempted.
    log = logged_by(3, [] { BrindleConfig::UseConfig("Ann"); });
    EXPECT_EQ(current(), ann);
    EXPECT_EQ(log.find("trying load"), std::string::npos) << "found in memory";

    // One save writes each record to its own file with its own value: 70 for Bob and 60 for Ann.
    save_system_config();
    character_config back;
    ASSERT_TRUE(load_record_file(back, char_file("Bob")));
    EXPECT_EQ(back.automap_size, 70);
    ASSERT_TRUE(load_record_file(back, char_file("Ann")));
    EXPECT_EQ(back.automap_size, 60);
}

TEST_F(registry_test, old_layout_file_moves_to_char_configs) {
    load_system_config();
    const std::string old_file = config_dir + "/Cat.cfg";
    // An old file sits directly in config_dir as Name.cfg rather than under char_configs.
    write_file(old_file, single_config("Cat", 33, popup("first", 1) + popup("second", 2)));

    // The login finds the old file, loads it, and logs both steps.
    std::string log = logged_by(2, [] { BrindleConfig::UseConfig("Cat"); });
    EXPECT_NE(log.find("BrindleConfig::get_or_load() - got old style per-char config file '" + old_file + "'.\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("BrindleConfig::get_or_load() - load of config 'Cat' success.\n"), std::string::npos);
    EXPECT_STREQ(current()->name, "Cat");
    EXPECT_EQ(current()->automap_size, 33);
    // Placements keep their file order, and the moved file lists them in the same order.
    EXPECT_EQ(popup_names(current()), (std::vector<std::string>{"first", "second"})) << "file order kept";
    // A successful load moves the file: the old one is gone and a file under char_configs takes
    // its place.
    EXPECT_FALSE(exists(old_file));
    ASSERT_TRUE(exists(char_file("Cat")));
    const std::string moved = read_file(char_file("Cat"));
    EXPECT_LT(moved.find("first"), moved.find("second"));

    // A second login in the same run finds the record in memory.
    std::filesystem::remove(char_file("Cat"));
    // With the moved file deleted, logging in to Dan and back to Cat still gives 33, which can
    // come only from the record in memory.
    BrindleConfig::UseConfig("Dan");
    BrindleConfig::UseConfig("Cat");
    EXPECT_EQ(current()->automap_size, 33);
}

TEST_F(registry_test, old_layout_file_stays_when_it_cannot_move) {
    load_system_config();
    const std::string old_file = config_dir + "/Gus.cfg";
    write_file(old_file, single_config("Gus", 44));
    {
        // Its new place cannot be written.
        const disk_full full;
        // The record still loads from the old file; only the write of its new file fails, and the
        // old file then keeps exactly its content.
        BrindleConfig::UseConfig("Gus");
    }
    EXPECT_EQ(current()->automap_size, 44);
    EXPECT_EQ(read_file(old_file), single_config("Gus", 44));
}

// Directories where files are expected fail to read without hanging, and
// are set aside rather than left where a save would fail on them.
TEST_F(registry_test, unreadable_files_yield_defaults) {
    // Folders sit at the system file's path and at an old per-character path, so neither can be
    // read as a file.
    std::filesystem::create_directories(system_file());
    std::filesystem::create_directories(config_dir + "/Jo.cfg");
    // stderr is captured because the not-a-plain-file message goes there.
    testing::internal::CaptureStderr();
    load_system_config();
    ASSERT_NE(current(), nullptr);
    EXPECT_TRUE(current()->is_name(""));
    // The login reports Jo.cfg as not a plain file and starts Jo without it; afterwards nothing
    // remains at that path.
    BrindleConfig::UseConfig("Jo");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(current()->name, "Jo");
    EXPECT_FALSE(exists(config_dir + "/Jo.cfg"));
    // The folder at the system file's path is replaced by a regular file during the load itself,
    // before any save.
    EXPECT_TRUE(std::filesystem::is_regular_file(system_file())) << "a settings file in the folder's place at once";
    EXPECT_NE(err.find("could not read the settings file " + config_dir + "/Jo.cfg: it is not a plain file"),
              std::string::npos)
        << err;
    // The following save must write well-formed XML at that path.
    save_system_config();
    EXPECT_TRUE(xmllint_ok(system_file()));
}

TEST_F(registry_test, file_with_another_name_yields_no_record) {
    load_system_config();
    BrindleConfig::UseConfig("Ann");
    BrindleConfig::SetAutomapSize(80);
    // Hal's file names another character, and Ivy.cfg differs from its login only in case, so
    // neither yields a record.
    write_file(char_file("Hal"), single_config("Other", 12));
    write_file(config_dir + "/Ivy.cfg", single_config("ivy", 13));
    // The mismatched name is logged as an error, and Hal becomes a copy of the record in use, with
    // automap size 80.
    std::string log = logged_by(1, [] { BrindleConfig::UseConfig("Hal"); });
    EXPECT_NE(log.find("Error in BrindleConfig::load_xml_single_system_config(), got bad name 'Other' for loaded "
                       "config 'Hal'.\n"),
              std::string::npos)
        << log;
    EXPECT_STREQ(current()->name, "Hal");
    EXPECT_EQ(current()->automap_size, 80) << "a copy of the record in use";
    // An old file that gave no record is neither moved nor removed.
    BrindleConfig::UseConfig("Ivy");
    EXPECT_TRUE(exists(config_dir + "/Ivy.cfg")) << "an old file that yielded no record stays";
}

TEST_F(registry_test, hostile_names_write_nothing_outside_their_place) {
    load_system_config();
    BrindleConfig::UseConfig("Ann");
    save_system_config();
    // Decoys where a name taken as a path would lead.
    write_file(home + "/Library/x.cfg", single_config("../x", 301));
    write_file(config_dir + "/x.cfg", single_config("../x", 302));
    write_file(config_dir + "/a/b.cfg", single_config("a/b", 303));
    write_file(config_dir + "/char_configs/a/b.cfg", single_config("a/b", 304));
    write_file(root.path() + "/x.cfg", single_config("../x", 305));
    // Each decoy holds its own automap size (301 to 305), so a record read from any of them would
    // show it. 77 is set on Ann here, so a copy of the current record shows 77.
    BrindleConfig::SetAutomapSize(77);
    const std::string system_text = read_file(system_file());
    // tree_of maps each path under root to a stamp; comparing it later shows that the logins touch
    // no file.
    const auto before = tree_of(root.path());

    const std::string long_name(6000, 'n');
    // The names are path-like names, the empty name, a 6000-character name, and the system file's
    // name without .cfg in two cases.
    const std::vector<std::string> names = {"../x", "a/b", "", long_name, "quellmoor", "Quellmoor", "../../../x"};
    for (const std::string& name : names) {
        // Every login still gets a record of exactly that name, copied from the current one. Each
        // non-empty name is logged as not a plain character name.
        std::string log = logged_by(1, [&] { BrindleConfig::UseConfig(name.c_str()); });
        ASSERT_NE(current(), nullptr);
        EXPECT_TRUE(current()->is_name(name.c_str()));
        EXPECT_EQ(current()->automap_size, 77) << "never read from a decoy";
        if (!name.empty()) {
            EXPECT_NE(log.find("is not a plain character name"), std::string::npos) << name.substr(0, 20);
        }
        // A login to a refused name does not rewrite the system file.
        EXPECT_EQ(read_file(system_file()), system_text);
    }
    EXPECT_EQ(tree_of(root.path()), before);

    // Saving keeps them in memory; only the system file and Ann's file change.
    save_system_config();
    auto after = tree_of(root.path());
    // The changed set collects paths that are new or have a different stamp, plus paths that are
    // gone. It must be exactly the system file and Ann's file, so the refused records get no
    // files.
    std::set<std::string> changed;
    for (const auto& [path, stamp] : after)
        if (!before.count(path) || before.at(path) != stamp) changed.insert(path);
    for (const auto& [path, stamp] : before)
        if (!after.count(path)) changed.insert(path);
    EXPECT_EQ(changed, (std::set<std::string>{system_file(), char_file("Ann")}));
    // The current record at this point has no file, so the system file names no current character.
    EXPECT_EQ(read_file(system_file()).find("curr_config"), std::string::npos);

    // A login again finds the in-memory record.
    BrindleConfig::UseConfig("../x");
    EXPECT_TRUE(current()->is_name("../x"));
}

// The main window's font resync: it stores the toolkit's own description of
// the fonts just applied, which need not be the text the file held.
class resyncing_window : public window_recorder {
public:
    // Registers the descriptions that the resync hooks hand back, under this window's two tokens.
    explicit resyncing_window(font_recorder& fonts) : fonts(fonts) {
        fonts.fonts[font_recorder::token(text_font)] = {"Mono Regular 10", 10};
        fonts.fonts[font_recorder::token(button_font)] = {"Sans Regular 7", 7};
    }
    // Each resync hook stores this window's description through the public setter, so the record's
    // font text changes even though the font does not.
    void global_font_resync() override { BrindleConfig::SetFont(font_recorder::token(text_font)); }
    void button_font_resync() override { BrindleConfig::SetButtonFont(font_recorder::token(button_font)); }

    // This is a reference, so the font_recorder must outlive the window, as it does within the
    // test.
    font_recorder& fonts;
    // These local ints give the tokens that name the two fonts in the recorder's map.
    int text_font = 0;
    int button_font = 0;
};

// Another copy of the program may be running on the same folder: a save
// writes a file only when its content changed in this run, so that an idle
// copy never puts back what the other one wrote. Each case starts from the
// files a first run left, loads them, puts a marker into every file (the
// other copy's writing) and saves after its change.
TEST_F(registry_test, a_save_writes_only_what_changed) {
    // Each case holds a change to run after loading and the names of the files the following save
    // must write, out of quellmoor.cfg, Ann, Bob and Cy.
    struct save_case {
        const char* what;
        std::function<void()> change;
        std::set<std::string> written;
    };
    font_recorder fonts;
    resyncing_window window(fonts);
    // Installs the fonts and the window only around one step and detaches them afterwards, so the
    // save runs with neither.
    auto with_window = [&](const std::function<void()>& step) {
        set_settings_fonts(&fonts);
        set_settings_window(&window);
        step();
        set_settings_window(nullptr);
        set_settings_fonts(nullptr);
    };
    // Bob's file is replaced below by one with automap size 77, so this check shows that the login
    // read the file on disk.
    auto log_in_to_bob = [] {
        BrindleConfig::UseConfig("Bob");
        EXPECT_EQ(current()->automap_size, 77) << "the other copy's file";
    };
    const std::vector<save_case> cases = {
        {"nothing", [] {}, {}},
        {"the same id again",
         [] {
             // Setting the current id again, even 50 times, changes neither its creation time nor
             // any file.
             const int created = global_uuid_create_time;
             const std::string id = global_uuid;
             for (int i = 0; i < 50; i++) set_uuid(id.c_str());
             EXPECT_EQ(global_uuid_create_time, created);
         },
         {}},
        {"a new id longer than is kept, then again and again",
         [&] {
             // The first set of a new id is saved at once, so the marker is written afterwards.
             // The 50 repeats and the final save must leave the marker in place, which needs the
             // over-long repeats to count as the same id.
             const std::string id(40, 'a');
             set_uuid(id.c_str());
             write_file(system_file(), "marker");
             for (int i = 0; i < 50; i++) set_uuid(id.c_str());
         },
         {}},
        {"a new id", [] { set_uuid("0123abcd"); }, {"quellmoor.cfg"}},
        {"an empty id", [] { set_uuid(""); }, {"quellmoor.cfg"}},
        {"the sound switch", [] { BrindleConfig::SetSystemAudio(0); }, {"quellmoor.cfg"}},
        {"a setting", [] { BrindleConfig::SetAutomapSize(40); }, {"Ann"}},
        {"a setting set and set back",
         [] {
             // A value set and then set back ends equal to what the file holds, so the save writes
             // nothing.
             const int size = BrindleConfig::GetAutomapSize();
             BrindleConfig::SetAutomapSize(size + 1);
             BrindleConfig::SetAutomapSize(size);
         },
         {}},
        {"a popup moved",
         [] {
             // Moving Ann's saved placement by 10 makes Ann's file differ.
             popup_data p = BrindleConfig::GetPopupData("who");
             p.x += 10;
             BrindleConfig::SavePopupData(p);
         },
         {"Ann"}},
        {"a login to a character with a file", log_in_to_bob, {"quellmoor.cfg"}},
        {"a login to a character with a file, fonts restated by the window", [&] { with_window(log_in_to_bob); },
         {"quellmoor.cfg"}},
        {"a font chosen after the login",
         [&] {
             // The font is chosen after the login with the window installed. Unlike the restated
             // descriptions, a new font makes Bob's file differ as well as the system file.
             with_window([&] {
                 log_in_to_bob();
                 int chosen = 0;
                 fonts.fonts[font_recorder::token(chosen)] = {"Serif 12", 12};
                 BrindleConfig::SetFont(font_recorder::token(chosen));
             });
         },
         {"quellmoor.cfg", "Bob"}},
        {"a login to a new character", [] { BrindleConfig::UseConfig("Cy"); }, {"quellmoor.cfg", "Cy"}},
        {"the record marked unsaved", [] { current()->mark_unsaved(); }, {"Ann"}},
        {"the system file marked unsaved", [] { BrindleConfig::mark_system_file_unsaved(); }, {"quellmoor.cfg"}},
    };

    // The first run leaves Ann with a placement and Bob created as her copy, with Ann current
    // again, and saves everything. The folder is then copied aside so it can be restored before
    // each case.
    load_system_config();
    BrindleConfig::UseConfig("Ann");
    popup_data p = BrindleConfig::GetPopupData("who");
    p.x = 5;
    BrindleConfig::SavePopupData(p);
    BrindleConfig::UseConfig("Bob");
    BrindleConfig::UseConfig("Ann");
    save_system_config();
    const std::string first_run = root.file("first_run");
    std::filesystem::copy(config_dir, first_run, std::filesystem::copy_options::recursive);

    // What the other copy wrote after this one started; Bob's file is read
    // only at a login to Bob.
    const std::vector<std::tuple<std::string, std::string, std::string>> files = {
        {"quellmoor.cfg", system_file(), "marker"},
        {"Ann", char_file("Ann"), "marker"},
        {"Bob", char_file("Bob"), single_config("Bob", 77)},
        {"Cy", char_file("Cy"), ""}};
    // Each case starts from reset_settings and a fresh copy of the first run's folder, loaded with
    // Ann current. Every existing file is then overwritten with its marker, so any file the save
    // writes shows as changed.
    for (const save_case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_settings();
        std::filesystem::remove_all(config_dir);
        std::filesystem::copy(first_run, config_dir, std::filesystem::copy_options::recursive);
        // A new folder is a new start: set-up opens it.
        ASSERT_EQ(vask_client_set_up_config_directory("Quellmoor"), 1);
        load_system_config();
        ASSERT_STREQ(current()->name, "Ann");
        // Cy has no file after the first run and its marker is empty, so Cy counts as written only
        // when the case creates the file.
        for (const auto& [name, path, marker] : files)
            if (exists(path)) write_file(path, marker);
        // The change's log is captured and dropped.
        logged_by(0, c.change);
        save_system_config();
        std::set<std::string> written;
        // A file counts as written when its content no longer equals the marker put there before
        // the change.
        for (const auto& [name, path, marker] : files)
            if (exists(path) && read_file(path) != marker) written.insert(name);
        EXPECT_EQ(written, c.written);
        // Every written file must be well-formed XML.
        for (const std::string& name : written)
            EXPECT_TRUE(xmllint_ok(name == "quellmoor.cfg" ? system_file() : char_file(name))) << name;
    }
}

TEST_F(registry_test, bad_header_is_ignored_whole) {
    // The file lacks the XML declaration, so the loader gives up at the header and takes nothing
    // from it, not even the id or the current character.
    write_file(system_file(), "<system_config_list>\n<uuid>abc</uuid>\n<curr_config>Ann</curr_config>\n"
                              "</system_config_list>\n");
    write_file(char_file("Ann"), single_config("Ann", 21));
    // The warning for the missing header must appear in the log captured during the load.
    std::string log = logged_by(1, [] { load_system_config(); });
    EXPECT_NE(log.find("Warning in load_system_config_file() - bad XML header, bailing.\n"), std::string::npos);
    // The id is therefore a fresh default one, and the current record is the blank one.
    EXPECT_EQ(std::string(global_uuid, 4), "DFLT");
    EXPECT_TRUE(current()->is_name(""));
}

TEST_F(registry_test, system_file_values_and_older_layout_records) {
    // The root carries an id longer than is kept, voting values, an escaped menu name and URL, and
    // a bootloader value. It also holds embedded records, one with an empty name and one with a
    // path-like name, an unknown element hiding a curr_config, and a stray element after the root.
    write_file(system_file(),
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<system_config_list>\n"
               "<uuid>0123456789abcdef0123456789abcdefEXTRA</uuid>\n<uuid_create_time>11</uuid_create_time>\n"
               "<curr_config>Eve</curr_config>\n<system_audio_enable>0</system_audio_enable>\n"
               "<last_voting_time>12</last_voting_time>\n<last_voting_reminder_time>13</last_voting_reminder_time>\n"
               "<voting_reminders>0</voting_reminders>\n<vote_menu3_name>Top &amp; more</vote_menu3_name>\n"
               "<vote_menu3_url>http://x/?a=1&amp;b=2</vote_menu3_url>\n<bootloader_version>9</bootloader_version>\n"
               "<autoupdate_executable1_state>1</autoupdate_executable1_state>\n" +
                   single_config("Eve", 91, popup("p1", 1) + popup("p2", 2)) + single_config("", 92) +
                   single_config("../z", 93) + "<odd><curr_config>Zed</curr_config></odd>\n"
                   "</system_config_list>\n<stray>1</stray>\n");
    std::string log = logged_by(1, [] { load_system_config(); });
    // The element after the root is still read and logged as unknown, and the record with no name
    // is logged and skipped.
    EXPECT_NE(log.find("BrindleConfig::load_system_config_file() got unknown tag 'stray'\n"), std::string::npos);
    EXPECT_NE(log.find("missing name for loaded config.  Ignoring.\n"), std::string::npos);
    // The id is kept as its first 33 characters, so of EXTRA only E remains; the entities in the
    // menu name and URL are decoded on load.
    EXPECT_STREQ(global_uuid, "0123456789abcdef0123456789abcdefE");
    EXPECT_EQ(global_uuid_create_time, 11);
    EXPECT_EQ(global_last_voting_time, 12);
    EXPECT_EQ(global_last_voting_reminder_time, 13);
    EXPECT_EQ(global_voting_reminder_enable, 0);
    EXPECT_EQ(BrindleConfig::GetSystemAudio(), 0);
    EXPECT_STREQ(voting_urls[3].name, "Top & more");
    EXPECT_STREQ(voting_urls[3].url, "http://x/?a=1&b=2");
    ASSERT_NE(current(), nullptr);
    // Eve comes from the curr_config at the root; the one nested in odd is not taken.
    EXPECT_STREQ(current()->name, "Eve");
    EXPECT_EQ(current()->automap_size, 91);
    EXPECT_EQ(popup_names(current()), (std::vector<std::string>{"p1", "p2"}));

    // The save moves embedded records out to char_configs and writes the set menu entry with its
    // ampersand escaped again. It leaves out unset entries such as menu 0 and the bootloader
    // value, and makes one character file, Eve's; the path-like record gets no file.
    save_system_config();
    const std::string text = read_file(system_file());
    EXPECT_EQ(text.find("single_config"), std::string::npos);
    EXPECT_NE(text.find("  <vote_menu3_name>Top &amp; more</vote_menu3_name>\n  <vote_menu3_url>"),
              std::string::npos);
    EXPECT_EQ(text.find("vote_menu0"), std::string::npos);
    EXPECT_EQ(text.find("bootloader"), std::string::npos);
    EXPECT_TRUE(xmllint_ok(system_file()));
    EXPECT_TRUE(exists(char_file("Eve")));
    EXPECT_FALSE(exists(config_dir + "/z.cfg"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config_dir + "/char_configs"),
                            std::filesystem::directory_iterator()),
              1);

    // The placements and the URL survive a second load from the files the save wrote.
    reset_settings();
    load_system_config();
    EXPECT_EQ(popup_names(current()), (std::vector<std::string>{"p1", "p2"}));
    EXPECT_STREQ(voting_urls[3].url, "http://x/?a=1&b=2");
}

TEST_F(registry_test, client_id_from_the_server) {
    load_system_config();
    const std::string first = global_uuid;
    // The system file is removed, so any save caused by set_uuid shows up as the file existing
    // again.
    std::filesystem::remove(system_file());

    struct row {
        const char* id;
        bool refused;
    };
    // Ids with a blank, a tab, an escape, a delete or an 8-bit byte are refused with an error, and
    // the current id stays.
    for (const row& r : {row{"has blank", true}, row{"tab\there", true}, row{"esc\x1b", true}, row{"del\x7f", true},
                         row{"caf\xe9", true}}) {
        std::string log = logged_by(1, [&] { set_uuid(r.id); });
        EXPECT_NE(log.find("Error in set_uuid(), refusing id"), std::string::npos);
        EXPECT_EQ(std::string(global_uuid), first);
    }
    EXPECT_FALSE(exists(system_file()));

    // An empty id is logged as an error and replaced by a new DFLT id, and nothing is saved to
    // disk.
    std::string log = logged_by(3, [] { set_uuid(""); });
    EXPECT_NE(log.find("Error in set_uuid(), null string?\n"), std::string::npos);
    EXPECT_NE(log.find("create_default_uuid() - created default uuid '"), std::string::npos);
    EXPECT_NE(std::string(global_uuid), first);
    EXPECT_EQ(std::string(global_uuid, 4), "DFLT");
    EXPECT_FALSE(exists(system_file())) << "nothing saved";

    // Lines the server causes: limited like the others of their kind.
    log = logged_by(1, [] {
        for (int i = 0; i < 20; i++) set_uuid(i % 2 ? "has blank" : "");
    });
    // Twenty bad ids in a row yield only as many error lines as debug_log_outside_per_minute
    // allows.
    EXPECT_EQ(debug_log_outside_per_minute, occurrences(log, "Error in set_uuid()")) << log;

    // A 42-character id is kept as its first 33 characters. It gets a creation time from the
    // clock, both voting times are set to that time, and it is written to the system file at once.
    set_uuid("0123456789abcdef0123456789abcdef0123456789");
    EXPECT_STREQ(global_uuid, "0123456789abcdef0123456789abcdef0");
    EXPECT_GT(global_uuid_create_time, 1600000000);
    EXPECT_EQ(global_last_voting_time, global_uuid_create_time);
    EXPECT_EQ(global_last_voting_reminder_time, global_uuid_create_time);
    EXPECT_NE(read_file(system_file()).find("<uuid>0123456789abcdef0123456789abcdef0</uuid>"), std::string::npos);
}

// The id that set_uuid keeps is the id that the next start reads back.
TEST_F(registry_test, client_id_survives_a_restart) {
    const std::string digits = "0123456789abcdef0123456789abcdef0123456789";
    // The lengths surround the 33 characters that are kept: shorter ids stay whole and longer ones
    // are cut, so 40 becomes its first 33. After a restart the file gives back exactly what was
    // kept.
    for (size_t length : {1u, 31u, 32u, 33u, 34u, 40u}) {
        reset_settings();
        load_system_config();
        const std::string id = digits.substr(0, length);
        logged_by(0, [&] { set_uuid(id.c_str()); });
        const std::string kept = global_uuid;
        EXPECT_EQ(kept, id.substr(0, 33)) << length;
        reset_settings();
        load_system_config();
        EXPECT_EQ(std::string(global_uuid), kept) << length;
    }
}

// A server may send a new id with every line. The first new id of a run is
// kept at once; later ones wait until a second has passed since the last
// id saved (the main tick asks) or the save at the quit, so that a burst
// costs a few renames of quellmoor.cfg rather than one each.
TEST_F(registry_test, a_burst_of_new_ids_costs_a_few_saves) {
    load_system_config();
    // A non-blocking watch on config_dir reports each file moved into it, and each save of the
    // system file shows as one such move of quellmoor.cfg.
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, config_dir.c_str(), IN_MOVED_TO), 0);
    // Reads every queued event without blocking and counts those naming quellmoor.cfg. Each event
    // is a header followed by len bytes of name, so p advances by both.
    auto renames = [&] {
        int n = 0;
        alignas(inotify_event) char events[8192];
        ssize_t got;
        while ((got = read(watch, events, sizeof events)) > 0)
            for (char* p = events; p < events + got;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                if (e->len && strcmp(e->name, "quellmoor.cfg") == 0) n++;
                p += sizeof *e + e->len;
            }
        return n;
    };
    // Reports whether the file on disk holds exactly this id.
    auto kept = [&](const std::string& id) {
        return read_file(system_file()).find("<uuid>" + id + "</uuid>") != std::string::npos;
    };

    // Only the first of the thousand ids reaches the file at once; the rest wait in memory, and
    // the last one is current.
    for (int i = 0; i < 1000; i++) set_uuid(("burst" + std::to_string(i)).c_str());
    EXPECT_EQ(renames(), 1);
    EXPECT_TRUE(kept("burst0"));
    EXPECT_STREQ(global_uuid, "burst999");

    // uuid_saved_us is the time of that first save in microseconds, and uuid_save_spacing_us is
    // the wait before the next save.
    const int64_t saved = BrindleConfig::Instance()->uuid_saved_us;
    const int64_t second = BrindleConfig::uuid_save_spacing_us;
    // One microsecond short of the spacing nothing is written, and at exactly the spacing the
    // waiting id is. A later call with nothing waiting writes nothing.
    save_pending_uuid(saved + second - 1);
    EXPECT_EQ(renames(), 0);
    save_pending_uuid(saved + second);
    EXPECT_EQ(renames(), 1);
    EXPECT_TRUE(kept("burst999"));
    save_pending_uuid(saved + 10 * second);
    EXPECT_EQ(renames(), 0) << "nothing was waiting";

    // Waiting at the quit: its save keeps it.
    set_uuid("last");
    // The last save was at saved + second, so one microsecond after that is far short of the
    // spacing. The id waits until save_system_config writes it.
    save_pending_uuid(saved + second + 1);
    EXPECT_EQ(renames(), 0);
    save_system_config();
    EXPECT_EQ(renames(), 1);
    EXPECT_TRUE(kept("last"));

    // A clock set back counts as time passed.
    set_uuid("after");
    // A time before the last save counts as enough time passed, so the waiting id is written.
    save_pending_uuid(saved - 1);
    EXPECT_EQ(renames(), 1);
    EXPECT_TRUE(kept("after"));
    close(watch);
}

// A character reference in an edited file brings no control or 8-bit byte
// into the id of the hello line.
TEST_F(registry_test, client_id_from_the_file_stays_printable) {
    // Each id holds a character reference that decodes to a newline, an 8-bit character or one
    // above 255. The load refuses each one and makes a DFLT id.
    for (const char* id : {"abc&#10;def", "caf&#233;", "esc&#xE01B;"}) {
        reset_settings();
        write_file(system_file(), std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                              "<system_config_list>\n<uuid>") +
                                      id + "</uuid>\n</system_config_list>\n");
        load_system_config();
        EXPECT_EQ(std::string(global_uuid, 4), "DFLT") << id;
        // The id made in its place is kept, not made anew at every start.
        const std::string made = global_uuid;
        // The made id is saved, and a second load must return it unchanged.
        save_system_config();
        reset_settings();
        load_system_config();
        EXPECT_EQ(std::string(global_uuid), made) << id;
    }
}

// Popup placements under 8-bit names come back after a restart.
TEST_F(registry_test, popup_placements_with_8_bit_names_survive_a_restart) {
    load_system_config();
    BrindleConfig::UseConfig("Ann");
    // The names hold single 8-bit bytes, a two-byte sequence, and text resembling markup; each
    // gets its own x, y, width and height.
    const char* names[] = {"Caf\xe9", "Caf\xc3\xa9", "&#233; <\xff>"};
    int i = 0;
    for (const char* name : names) {
        popup_data p = BrindleConfig::GetPopupData(name);
        p.x = 100 + i;
        p.y = 200 + i;
        p.width = 300 + i;
        p.height = 400 + i++;
        BrindleConfig::SavePopupData(p);
    }
    // The saved file must stay valid XML with these names in it, and the reload must find each
    // placement by its exact bytes.
    save_system_config();
    EXPECT_TRUE(xmllint_ok(char_file("Ann")));
    reset_settings();
    load_system_config();
    ASSERT_STREQ(current()->name, "Ann");
    i = 0;
    for (const char* name : names) {
        popup_data p = BrindleConfig::GetPopupData(name);
        EXPECT_EQ(p.x, 100 + i) << name;
        EXPECT_EQ(p.y, 200 + i) << name;
        EXPECT_EQ(p.width, 300 + i) << name;
        EXPECT_EQ(p.height, 400 + i++) << name;
    }
}

TEST_F(registry_test, killed_system_save_leaves_old_or_new_file) {
    load_system_config();
    BrindleConfig::UseConfig("Ann");
    // Sixteen long voting entries make the system file large enough for a kill to land while it is
    // being written.
    for (int i = 0; i < 16; i++) {
        voting_urls[i].name = vask_string_dup(("vote " + std::to_string(i)).c_str());
        voting_urls[i].url = vask_string_dup(("http://example.org/" + std::string(200, 'u')).c_str());
    }
    save_system_config();
    for (int round = 0; round < 10; round++) {
        // The saving step alternates the id between two values, and the test requires
        // kill_while_saving to report true. The second argument grows by 1000 per round.
        const bool saving = kill_while_saving(
            [](int i) {
                strcpy(global_uuid, i % 2 ? "AAAA" : "BBBB");
                save_system_config();
            },
            round * 1000);
        ASSERT_TRUE(saving) << "round " << round;
        // Whatever the kill interrupted, the file on disk is whole: it starts with the declaration
        // and ends with the closing tag and an empty line.
        const std::string text = read_file(system_file());
        EXPECT_EQ(text.rfind("<?xml", 0), 0u);
        ASSERT_GE(text.size(), 23u);
        EXPECT_EQ(text.substr(text.size() - 23), "</system_config_list>\n\n") << "round " << round;
        reset_settings();
        load_system_config();
        // The id read back is one of the two being saved or the DFLT id from the first save.
        EXPECT_TRUE(std::string(global_uuid) == "AAAA" || std::string(global_uuid) == "BBBB" ||
                    std::string(global_uuid, 4) == "DFLT");
        EXPECT_STREQ(current()->name, "Ann");
        EXPECT_STREQ(voting_urls[15].name, "vote 15");
        // Ann's file, written before the kills, must still load.
        character_config back;
        EXPECT_TRUE(load_record_file(back, char_file("Ann")));
    }
}

// A server may name a new character at every login: a bounded number get a
// record and a file of their own; the others share one record kept in
// memory only, which the player is told about once.
TEST_F(registry_test, new_characters_beyond_the_bound_are_kept_in_memory) {
    // The test makes twenty more logins to new names than the bound allows.
    constexpr int logins = BrindleConfig::new_records_max + 20;
    load_system_config();
    // Drains earlier notices, so the one below must be the only one.
    take_player_notices();
    std::string log = logged_by(1, [] {
        // Each hero gets automap size 20 plus its index, so later values show which record a login
        // lands on.
        for (int i = 0; i < logins; i++) {
            const std::string name = "Hero" + std::to_string(i);
            BrindleConfig::UseConfig(name.c_str());
            EXPECT_STREQ(current()->name, name.c_str());
            BrindleConfig::SetAutomapSize(20 + i);
        }
    });
    const std::string line = "the settings of more than " + std::to_string(BrindleConfig::new_records_max) +
                             " new characters in one session are not saved: those of 'Hero" +
                             std::to_string(BrindleConfig::new_records_max) +
                             "' and of any later new character are kept in memory only";
    // The player is told once, naming the first hero past the bound, and the same line goes to the
    // log.
    EXPECT_EQ(take_player_notices(), std::vector<std::string>{line});
    EXPECT_NE(log.find(line), std::string::npos) << log;
    // The list holds new_records_max records of their own plus one shared memory-only record. That
    // shared record holds the last hero's size, 20 + logins - 1.
    EXPECT_EQ(BrindleConfig::Instance()->config_list.size(), static_cast<size_t>(BrindleConfig::new_records_max) + 1);
    EXPECT_EQ(BrindleConfig::GetAutomapSize(), 20 + logins - 1) << "the last one's own setting, in memory";
    // A saved character keeps its record; a new one starts from the settings in use.
    BrindleConfig::UseConfig("Hero3");
    // Hero3 is within the bound and keeps its 23.
    EXPECT_EQ(BrindleConfig::GetAutomapSize(), 23);
    // Newcomer is past the bound and takes the settings in use, Hero3's 23, in the memory-only
    // record.
    BrindleConfig::UseConfig("Newcomer");
    EXPECT_EQ(BrindleConfig::GetAutomapSize(), 23);
    EXPECT_TRUE(current()->memory_only());

    // The save writes files only for the heroes within the bound. It writes no curr_config, since
    // the current record has no file, and gives no further notice.
    save_system_config();
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(config_dir + "/char_configs"))
        files.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (int i = 0; i < BrindleConfig::new_records_max; i++) expected.insert("Hero" + std::to_string(i) + ".cfg");
    EXPECT_EQ(files, expected);
    EXPECT_EQ(read_file(system_file()).find("<curr_config>"), std::string::npos) << "no file to find at start-up";
    EXPECT_TRUE(take_player_notices().empty());
}

// The periodic save goes through every record: one unchanged since this run
// last read or wrote its file must not cost a file access.
TEST_F(registry_test, a_save_opens_only_the_files_of_changed_records) {
    // All three records are saved once, so none has changed since its file was written.
    load_system_config();
    for (const char* name : {"Ann", "Bob", "Cy"}) BrindleConfig::UseConfig(name);
    save_system_config();
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Opens are watched both in char_configs and in config_dir itself; the latter covers the
    // system file.
    ASSERT_GE(inotify_add_watch(watch, (config_dir + "/char_configs").c_str(), IN_OPEN), 0);
    ASSERT_GE(inotify_add_watch(watch, config_dir.c_str(), IN_OPEN), 0);
    // Drains every queued event and returns the names of the files opened.
    auto opened = [&] {
        std::set<std::string> names;
        alignas(inotify_event) char events[8192];
        ssize_t n;
        while ((n = read(watch, events, sizeof events)) > 0)
            for (char* p = events; p < events + n;) {
                auto* e = reinterpret_cast<inotify_event*>(p);
                if (e->len) names.insert(e->name);
                p += sizeof *e + e->len;
            }
        return names;
    };
    // Clears anything queued before the measured saves.
    opened();
    save_system_config();
    // A save with no change opens no file at all.
    EXPECT_EQ(opened(), std::set<std::string>{});
    // Cy is current, so only Cy's record changes. The save opens Cy's file, which it reads to
    // merge onto, and leaves Ann's, Bob's and the system file unopened.
    BrindleConfig::SetAutomapSize(40);
    save_system_config();
    const std::set<std::string> names = opened();
    EXPECT_TRUE(names.count("Cy.cfg")) << "read to merge onto";
    EXPECT_FALSE(names.count("Ann.cfg") || names.count("Bob.cfg") || names.count("quellmoor.cfg"));
    close(watch);
}

// A save into the character files' folder that is there already writes
// only the file's temporary: the folder's check and probe are for a folder
// the save has to make.
TEST_F(registry_test, a_save_into_its_folder_makes_only_the_temporary) {
    load_system_config();
    BrindleConfig::UseConfig("Ann");
    save_system_config();
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch records each file made in char_configs during the save.
    ASSERT_GE(inotify_add_watch(watch, (config_dir + "/char_configs").c_str(), IN_CREATE), 0);
    BrindleConfig::SetAutomapSize(40);
    save_system_config();
    std::vector<std::string> made;
    alignas(inotify_event) char events[8192];
    ssize_t n;
    while ((n = read(watch, events, sizeof events)) > 0)
        for (char* p = events; p < events + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            if (e->len) made.push_back(e->name);
            p += sizeof *e + e->len;
        }
    close(watch);
    // The folder already exists, so exactly one entry is made: the temporary for Ann's file, named
    // with the .brindle-Ann.cfg.tmp- prefix.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].rfind(".brindle-Ann.cfg.tmp-", 0), 0u) << made[0];

    // A folder gone meanwhile is made again.
    std::filesystem::remove_all(config_dir + "/char_configs");
    BrindleConfig::SetAutomapSize(41);
    save_system_config();
    character_config back;
    // Reading Ann's file back with 41 shows that the save remade the folder and wrote into it.
    ASSERT_TRUE(load_record_file(back, char_file("Ann")));
    EXPECT_EQ(back.automap_size, 41);
}

}  // namespace
