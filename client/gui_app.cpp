#include "client/gui_app.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/image.h>

#include "client/command_line.h"
#include "client/debug_log_name.h"
#include "client/display_loss.h"
#include "client/main_window.h"
#include "client/quit_signals.h"
#include "client/test_scrollback_bound.h"
#include "config/brindle_config.h"
#include "config/settings_seams.h"
#include "draw/font.h"
#include "draw/themes.h"
#include "foundation/buffer.h"
#include "foundation/config_dir.h"
#include "foundation/debug_log.h"
#include "foundation/player_notices.h"
#include "foundation/random.h"
#include "net/ssl_context.h"
#include "sound/sound_cache.h"

int global_display_xsize = 640;
int global_display_ysize = 480;
int global_font_size = 10;

namespace {

// The settings' view of the three global fonts.
class app_settings_fonts final : public settings_fonts {
public:
    void describe_font(const vask_font* font, Buffer& description, int* point_size) override {
        if (!font) font = global_font;
        if (!font) return;
        wx_utf8_buffer_print(font->GetNativeFontInfoDesc(), description);
        if (point_size) *point_size = font->GetPointSize();
    }
    void describe_button_font(Buffer& description, int* point_size) override {
        if (global_button_small_font) describe_font(global_button_small_font, description, point_size);
    }
    int text_font_size() override { return global_font_size; }
    void set_text_font_size(int size) override { global_font_size = size; }
    int apply_text_font(const char* description, int size) override { return apply(global_font, description, size); }
    int apply_button_fonts(const char* description, int small_size, int large_size) override {
        const int small = apply(global_button_small_font, description, small_size);
        const int large = apply(global_button_large_font, description, large_size);
        return small || large;
    }

private:
    // Every glyph of a font is drawn again when it changes, which costs
    // far more than finding out that it would not.
    static int apply(vask_font* target, const char* description, int size) {
        if (!target) return 0;
        wxFont font;
        if (description && *description && font.SetNativeFontInfo(wxString::FromUTF8(description))) {
            font.SetPointSize(size);
            return target->bulk_change_font(font) ? 1 : 0;
        }
        if (target->GetPointSize() == size) return 0;
        target->SetPointSize(size);
        return 1;
    }
};

app_settings_fonts fonts_for_settings;

// The theme codes of the current settings.
class app_theme_settings final : public vask_theme_settings {
public:
    int button_theme() override { return BrindleConfig::GetButtonTheme(); }
    int background_color() override { return BrindleConfig::GetBackgroundColor(); }
};

app_theme_settings themes_for_settings;

}  // namespace

int vask_gui_app::vask_gui_app_network_startup() {
    signal(SIGPIPE, SIG_IGN);
    if (!vask_ssl_startup()) {
        if (vask_client_debug_log_level >= 1) vask_client_debug_log_function("Boot failed, SSL startup is broken.\n");
        // The program ends for it before any window shows.
        fprintf(stderr, "brindle: TLS could not be started, so the game cannot be reached: %s\n",
                vask_ssl_startup_failure());
        return 0;
    }
    return 1;
}

void make_global_fonts() {
    global_font = new vask_font(global_font_size, wxFONTFAMILY_MODERN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                wxEmptyString, wxFONTENCODING_DEFAULT);
    global_button_small_font = new vask_font(7, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                                             wxEmptyString, wxFONTENCODING_DEFAULT);
    global_button_large_font = new vask_font(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                                             false, wxEmptyString, wxFONTENCODING_DEFAULT);
}

namespace {

bool prepare_network_and_settings_folder() {
    if (!vask_gui_app::vask_gui_app_network_startup()) return false;

    const int settings_folder = vask_client_set_up_config_directory("Quellmoor");
    // A folder passed over may hold the player's settings, which would seem
    // lost. No window shows yet (none at all on a failure): standard error
    // has it now, and the main view once it shows, for a player started
    // from a desktop.
    for (const std::string& line : vask_client_config_directories_passed_over()) {
        fprintf(stderr, "brindle: %s\n", line.c_str());
        show_player_notice(line.c_str());
    }
    if (!settings_folder) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("Boot failed, unable to get at system config directory.\n");
        Buffer why("brindle: ");
        vask_client_describe_config_directory_failure("Quellmoor", why);
        fprintf(stderr, "%s\n", why.text());
        return false;
    }
    return true;
}

// A failed start-up after the toolkit started returns false, so that the
// toolkit shuts down cleanly.
bool prepare_for_the_main_window() {
    xrand_initialize();
    initialize_themes();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    if (!construct_all_images()) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function("Boot failed, the embedded images do not decode.\n");
        return false;
    }

    make_global_fonts();
    set_settings_fonts(&fonts_for_settings);
    set_theme_settings(&themes_for_settings);

    load_system_config();
    return true;
}

}  // namespace

bool prepare_application_start_up() { return prepare_network_and_settings_folder() && prepare_for_the_main_window(); }

int vask_gui_app::run(int argc, char** argv) {
    name_the_debug_log();
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("--------------------------- BOOT START --------------------------\n");
    // First, so that a signal during start-up is kept for the first tick.
    if (!install_quit_signal_handlers() && vask_client_debug_log_level >= 1)
        vask_client_debug_log_function("Unable to catch the quit signals.\n");
    // Before the toolkit starts: a program that cannot keep its settings
    // ends with status 1 whether or not there is a display to open.
    if (!prepare_network_and_settings_folder()) return 1;
    return wxEntry(argc, argv);
}

bool vask_gui_app::OnInit() {
    if (!prepare_for_the_main_window()) return false;
    // Once the settings are loaded, so that there is something to save.
    watch_for_display_loss();

    std::vector<std::string> args;
    for (int i = 0; i < argc; i++) args.push_back(argv[i].utf8_string());
    std::vector<const char*> arg_texts;
    for (const std::string& a : args) arg_texts.push_back(a.c_str());
    read_command_line(static_cast<int>(arg_texts.size()), arg_texts.data());

    reset_theme();
    apply_test_scrollback_bound();

    auto* frame = new vask_mw("Quellmoor", wxDefaultPosition, wxSize(984, 728));
    frame->fit_to_display();
    frame->Show(true);
    SetTopWindow(frame);

    wxRect area = frame->display_area();
    global_display_xsize = area.GetWidth();
    global_display_ysize = area.GetHeight();
    if (global_display_xsize < 1) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function(
                "Error in OnInit(), got bogus screen/display xsize of %d.  Setting to 640.\n", global_display_xsize);
        global_display_xsize = 640;
    }
    if (global_display_ysize < 1) {
        if (vask_client_debug_log_level >= 1)
            vask_client_debug_log_function(
                "Error in OnInit(), got bogus screen/display ysize of %d.  Setting to 480.\n", global_display_ysize);
        global_display_ysize = 480;
    }
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("OnInit(), got screen/display size of %d, %d.\n", global_display_xsize,
                                       global_display_ysize);

    vask_soundpack::start_updater();
    return true;
}

int vask_gui_app::OnExit() {
    if (vask_client_debug_log_level >= 2)
        vask_client_debug_log_function("--------------------------- PROGRAM EXIT --------------------------\n");
    return 0;
}
