#pragma once

#include <wx/event.h>

#include "draw/frame.h"
#include "text/ansi_display.h"
#include "text/floating_keys.h"

class vask_popup_button;

// A floating tool window that the server asked for, holding one colour text
// view. Its close box only hides it (through its button, which tells the
// server); the window lives until its button is deleted.
class vask_popup_window : public vask_frame {
public:
    static constexpr int refresh_command_max = 400;

    vask_popup_window(wxWindow* parent, int id, const wxString& title);
    ~vask_popup_window() override;

    void set_refresh_command(const char* command);
    void cmd_refresh();
    void set_text_size(int cols, int rows);
    void change_font(vask_font* font);
    bool Show(bool show = true) override;

    void OnResize(wxSizeEvent& event);
    void resize();
    void OnClose(wxCloseEvent& event);
    void close_handler(wxCommandEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void repaint_handler(wxPaintEvent& event);
    void discard_erase_event_handler(wxEraseEvent& event);

    // Where the program last fitted the popup onto a smaller screen, and it
    // still stands so: the place the player chose stays in the settings
    // until they move or resize the popup.
    bool fitted_by_program() const;
    // A place the program gives from the settings is the player's again.
    void forget_fit() { fitted = false; }

    // A child window, owned by this frame as the toolkit wants.
    vask_ansi_display* display;
    vask_popup_button* controller = nullptr;
    char refresh_command[refresh_command_max + 1];

protected:
    // A popup saved on a larger screen, or left partly off this one, is
    // moved onto the work area of its display, and shrunk only where it is
    // larger than that area. Done when the window system maps it: a window
    // manager's decorations are known only then.
    void on_mapped(const wxRect& outer) override;
    // Closed as by its close box, so that it opens again when asked.
    void on_destroyed_outside() override;
    void DoSetClientSize(int width, int height) override;

private:
    void close_request();
    bool fitted = false;
    frame_placement fitted_placement;
    // The client size the program or the player last gave the popup, and
    // whether the fit is giving one now.
    wxSize asked_client;
    bool fitting = false;
    // Page Up and Page Down scroll the text; Control+C copies a selection
    // in it again, or does nothing. Every other key goes on to the input
    // line.
    int own_key(floating_key key);

    wxDECLARE_EVENT_TABLE();
};
