#pragma once

class Buffer;
class vask_mw_core;

// The launcher's version from the command line (at most 256 characters),
// "(old style launcher)", or empty.
extern char bootloader_version[257];

// The frame line of the help texts: a newline and 53 alternating "=" and "-".
extern const char* const help_frame_line;

// The address of a page of the game's main web site (info_server 0) or of
// its information server (1).
void help_web_page_url(int info_server, const char* path, Buffer& url);

// The Help and Online Info menus' texts and web pages, written into the
// main view.
class vask_help_texts {
public:
    explicit vask_help_texts(vask_mw_core& mw) : mw(mw) {}
    vask_help_texts(const vask_help_texts&) = delete;
    vask_help_texts& operator=(const vask_help_texts&) = delete;

    void menu_help_web_main();
    void menu_help_web_forum();
    void menu_help_web_guides();
    void menu_help_web_help();
    void menu_help_web_maps();
    void menu_help_web_shops();
    void menu_help_web_skills();
    void menu_help_web_quests();
    void menu_help_web_areas();
    void menu_help_web_rules();
    void menu_help_web_commands();
    void menu_help_web_socials();
    void menu_help_web_faq();
    void menu_help_web_changes();

    void menu_help_kb_shortcuts();
    void menu_help_mud_basic_help();
    void menu_help_mud_more_help();
    void menu_help_about();
    void display_write_menu_separator();

private:
    void open_web_page(int info_server, const char* path, const char* message);
    void write_frame_line();
    void mud_help(const char* line);

    vask_mw_core& mw;
};
