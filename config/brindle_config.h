#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/character_config.h"
#include "config/file_baseline.h"
#include "config/system_settings.h"
#include "foundation/buffer.h"

class vask_font;
class vask_xml_reader;
class vask_xml_writer;

// The client id of the hello line, at most 33 characters.
extern char global_uuid[34];
extern int global_uuid_create_time;
extern int global_last_voting_time;
extern int global_last_voting_reminder_time;
extern int global_voting_reminder_enable;

struct voting_url {
    char* name;
    char* url;
};
constexpr int voting_url_count = 16;
extern voting_url voting_urls[voting_url_count];

// When a save of the settings files is made. Only the end of the program
// may wait for another copy's save; a save during play never holds the
// window: when another copy's save holds the folder's lock, it is owed, and
// a later tick makes it (save_owed_system_config).
enum class settings_save_when { during_play, at_quit };

// Start-up load of "quellmoor.cfg" and the save of the settings files.
void load_system_config();
// The save at the end of the program.
void save_system_config();
// The five-minute save.
void save_system_config_during_play();
// A save during play that found the lock taken, once it is free (or has
// been taken for longer than a save at the end waits for it).
void save_owed_system_config();
void create_default_uuid();
// The server's "uuid" tag. The first new id of a run is saved at once; a
// server may send a new one with every line, so later ones wait for
// save_pending_uuid (and the save at the quit).
void set_uuid(const char* id);
// Saves an id that set_uuid left unsaved once a second has passed since the
// last id it saved; now_us is the wall clock in microseconds. The main tick
// asks.
void save_pending_uuid(int64_t now_us);

// The one registry of every character's settings loaded in this run, the
// record in use and the system-wide sound switch. Everything else reads and
// changes settings through its static members.
class BrindleConfig {
public:
    std::vector<std::unique_ptr<character_config>> config_list;
    character_config* current_char_cfg = nullptr;
    int system_audio_enable = 1;
    // The record whose themes, preferences and fonts the window shows (by
    // ApplyCurrentConfig); null when none is, or that record's content was
    // replaced since.
    character_config* applied_char_cfg = nullptr;
    // set_uuid's saves: whether it saved an id in this run, whether a later
    // id waits to be saved, and when it last saved one.
    bool uuid_saved_once = false;
    bool uuid_unsaved = false;
    int64_t uuid_saved_us = 0;
    static constexpr int64_t uuid_save_spacing_us = 1000000;

    static BrindleConfig* instance;
    static BrindleConfig* Instance();

    static void load_system_config_file();
    // The reading half of the start-up load, from the open file. Null when
    // the file read whole; otherwise why it could not be, in words for the
    // player (what could be read of it is in use all the same).
    static const char* read_system_config_file(FILE* f, Buffer& curr_config);
    static void load_xml_system_config(vask_xml_reader* reader, Buffer& curr_config);
    // The reading half of get_or_load, from the open character file: its
    // record of name goes into the registry. Null when the file read whole,
    // otherwise why not, in words for the player.
    static const char* read_character_file(FILE* f, const char* name);
    static void load_xml_single_system_config(vask_xml_reader* reader, const char* expected_name);
    // Writes quellmoor.cfg when its content changed in this run, and the
    // file of every named record that changed: another copy of the program
    // may be running on the same folder, and an idle one must not put back
    // what the other changed. What changed goes onto each file as it is on
    // disk now, value by value, so that both copies' changes stay.
    static void save_system_config_file(settings_save_when when = settings_save_when::during_play);
    // Whether a save during play is owed.
    static bool save_owed();
    static void save_xml_system_config(vask_xml_writer* writer);
    // quellmoor.cfg counts as changed until it is next saved.
    static void mark_system_file_unsaved();

    // The most new characters one run makes settings files for: a server
    // could name a new character at every login. Later ones are kept in
    // memory only, and share one record there.
    static constexpr int new_records_max = 32;

    static character_config* add(const character_config& record);
    static character_config* get_only(const char* name);
    static character_config* get_or_load(const char* name);
    static void setup_default_config(const char* name);
    static character_config* create_new_config(const char* name, character_config* current);
    static void UseConfig(const char* name);
    // UseConfig in two steps: the record becomes current at once (what
    // follows in the server's stream reads and changes it), while its
    // themes, preferences and fonts, the costly part, can wait for the next
    // tick and then be applied once for any number of logins. The record the
    // window shows already applies nothing (0); another one is applied (1),
    // its fonts only when they differ from the fonts shown.
    static void SelectConfig(const char* name);
    static int ApplyCurrentConfig();

    static int GetKeypadWalking();
    static void SetKeypadWalking(int v);
    static int GetUrlHotlinking();
    static void SetUrlHotlinking(int v);
    static int GetCompactMode();
    static void SetCompactMode(int v);
    static int GetCommandPushthrough();
    static void SetCommandPushthrough(int v);
    static int GetLocalEcho();
    static void SetLocalEcho(int v);
    static int GetCommandSeparator();
    static void SetCommandSeparator(int v);
    static int GetButtonTooltips();
    static void SetButtonTooltips(int v);
    static int GetDirectionButton();
    static void SetDirectionButton(int v);
    static int GetHintButton();
    static void SetHintButton(int v);
    static int GetFkeyButton();
    static void SetFkeyButton(int v);
    static int GetStatusBar();
    static void SetStatusBar(int v);
    static int GetSkyBar();
    static void SetSkyBar(int v);
    static int GetExpDisplay();
    static void SetExpDisplay(int v);
    static int GetHpbarEnable();
    static void SetHpbarEnable(int v);
    static int GetEnemyHpbarEnable();
    static void SetEnemyHpbarEnable(int v);
    static int GetPopupDisplay();
    static void SetPopupDisplay(int v);
    static int GetMwScrollbar();
    static void SetMwScrollbar(int v);
    static int GetLockingScrollback();
    static void SetLockingScrollback(int v);
    static int GetGroupStatus();
    static void SetGroupStatus(int v);
    static int UseGroupStatusInvertedBars();
    static void SetGroupStatusInvertedBars(int v);
    static int GetLayout();
    static void SetLayout(int v);
    static int GetButtonTheme();
    static void SetButtonTheme(int v);
    static int GetBackgroundColor();
    static void SetBackgroundColor(int v);
    static int GetFontColors();
    static void SetFontColors(int v);
    static int GetBackgroundStyle();
    static void SetBackgroundStyle(int v);
    static int GetAutomapDocked();
    static void SetAutomapDocked(int v);
    static int GetAutomapEnable();
    static void SetAutomapEnable(int v);
    static int GetAutomapSize();
    static void SetAutomapSize(int v);
    static int GetInputHeight();
    static void SetInputHeight(int v);
    static int GetChannelWindow();
    static void SetChannelWindow(int v);
    static int GetChannelHeight();
    static void SetChannelHeight(int v);
    static int GetChannelDupe();
    static void SetChannelDupe(int v);
    static int GetColorFlash();
    static void SetColorFlash(int v);
    static int GetSystemAudio();
    static void SetSystemAudio(int v);

    static void SetFont(const vask_font* f);
    static void SetButtonFont(const vask_font* f);
    static const char* GetFontName();
    static const char* GetButtonFontName();
    static int GetFontSize();
    static int GetButtonFontSize();
    // The record's fonts into the global fonts; 1 when any of them changed.
    static int apply_font();

    // The most popup placements a character keeps.
    static constexpr int popup_data_max = 256;
    // Placements are kept under the first 99 bytes of a popup's name (the
    // record's name field): two names that share them share a placement.
    static popup_data GetPopupData(const char* name);
    static void SavePopupData(popup_data data);

    static void UseDefaultPrefs();
    static void RefreshPrefs();
    static void RefreshThemes();

private:
    // The theme menus' marks and the themes shown, the background painted
    // again when redraw_background is set.
    static void refresh_themes(int redraw_background);
    // The whole text of quellmoor.cfg as it stands in memory.
    static std::string system_file_xml();
    // The values of quellmoor.cfg as they stand in memory.
    static system_settings system_settings_now();
    // The record for a character new to this run when new_records_max were
    // made already; the player is told the first time.
    static character_config* memory_only_record(const char* name, const character_config& settings);

    // quellmoor.cfg as this run last read or wrote it.
    file_baseline system_file;
    // Since when a save during play has been owed; none when none is.
    std::optional<std::chrono::steady_clock::time_point> save_owed_since;
    // New characters' records this run made to be saved.
    int new_records = 0;
    character_config* overflow_record = nullptr;
};
