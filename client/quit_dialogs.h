#pragma once

#include <wx/dialog.h>

#include <string>
#include <vector>

class wxStaticText;

// The five confirmations before leaving the game or dropping the connection
// while a character is in the world. They are modeless, made once with the
// main window and only shown and hidden; their buttons act through the main
// window's command dispatcher or quit countdown. Return presses the button
// that keeps the character safe (log off, or cancel while one is being
// made); Escape cancels.

class vask_newbie_quit_dialog : public wxDialog {
public:
    vask_newbie_quit_dialog(wxWindow* parent, int id, const wxString& title);
    void quit_handler(wxCommandEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

class vask_save_quit_dialog : public wxDialog {
public:
    vask_save_quit_dialog(wxWindow* parent, int id, const wxString& title);
    void logoff_handler(wxCommandEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

class vask_pgm_exit_dialog : public wxDialog {
public:
    vask_pgm_exit_dialog(wxWindow* parent, int id, const wxString& title);
    void logoff_handler(wxCommandEvent& event);
    void quit_handler(wxCommandEvent& event);
    // Says whether the game is still connected: the server may close the
    // connection while the dialog waits for an answer.
    void show_connected(bool connected);

private:
    wxStaticText* message = nullptr;
    bool says_connected = true;
    wxDECLARE_EVENT_TABLE();
};

class vask_newbie_disconnect_dialog : public wxDialog {
public:
    vask_newbie_disconnect_dialog(wxWindow* parent, int id, const wxString& title);
    void disconnect_handler(wxCommandEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

class vask_disconnect_dialog : public wxDialog {
public:
    vask_disconnect_dialog(wxWindow* parent, int id, const wxString& title);
    void logoff_handler(wxCommandEvent& event);
    void disconnect_handler(wxCommandEvent& event);

private:
    wxDECLARE_EVENT_TABLE();
};

// A quit from the window whose save failed: names each file not saved with
// the system's reason. Return and Escape stay, with the session as it was;
// the other button quits all the same. Made anew for each failed quit.
class vask_unsaved_quit_dialog : public wxDialog {
public:
    vask_unsaved_quit_dialog(wxWindow* parent, const std::vector<std::string>& unsaved);
    void quit_handler(wxCommandEvent& event);

    // What it says.
    std::string message;

private:
    wxDECLARE_EVENT_TABLE();
};
