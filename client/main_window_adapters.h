#pragma once

#include <memory>

class vask_mw;
class vask_mw_display_seam;
class vask_mw_input_seam;
class vask_mw_frame_seam;
class vask_mw_settings_seam;
class vask_mw_channel_seam;
class vask_mw_popup_seam;
class popup_host;
class settings_window;
class text_view_host;
class vask_click_sound;

// What the toolkit-free core and the libraries below ask of the main window,
// one object for each, made with the window before its children. They
// reach the children through the window when they are called, so they can
// be handed out before the children exist; the window installs them (see
// vask_mw::install_collaborators) and takes them back before they go.
class vask_mw_adapters {
public:
    explicit vask_mw_adapters(vask_mw& mw);
    ~vask_mw_adapters();
    vask_mw_adapters(const vask_mw_adapters&) = delete;
    vask_mw_adapters& operator=(const vask_mw_adapters&) = delete;

    // For the core.
    vask_mw_display_seam* display() const;
    vask_mw_input_seam* input() const;
    vask_mw_frame_seam* frame() const;
    vask_mw_settings_seam* settings() const;
    vask_mw_channel_seam* channels() const;
    vask_mw_popup_seam* popups() const;
    // For the text, settings and drawing libraries.
    popup_host* popup_windows() const;
    settings_window* window_for_settings() const;
    text_view_host* text_views() const;
    vask_click_sound* click_sound() const;

private:
    struct objects;
    std::unique_ptr<objects> own;
};
