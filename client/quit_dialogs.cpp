/*
 * Builds the modeless quit and disconnect confirmations and routes their buttons to the main
 * window's core. Each constructor lays out its message and buttons through build_dialog, with the
 * safe choice as the default button. Each handler logs at debug level 2 or above, looks up the
 * core afresh, acts only when it exists, and hides the dialog. Cancel has no table entry and is
 * left to wxDialog's own handling. The program-exit dialog keeps its message's text control so
 * that show_connected can swap the wording and refit the window.
 */
#include "client/quit_dialogs.h"

#include <initializer_list>

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "client/main_window.h"
#include "foundation/debug_log.h"

namespace {

// One button of a dialog's row: its standard identifier and its label as UTF-8, with & marking the
// mnemonic.
struct dialog_button {
    int id;
    const char* label;
};

// Message centred above a standard button row; the sizer fixes the size.
// The button that keeps the character safe (safe_id) is the default, which
// Return presses and which raise_dialog gives the focus. The message's text.
wxStaticText* build_dialog(wxDialog* dialog, const char* message, std::initializer_list<dialog_button> buttons,
                           int safe_id, int button_border) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(dialog, wxID_ANY, wxString::FromUTF8(message), wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_CENTRE_HORIZONTAL);
    // Ten pixels round the message on every side, centred in the column.
    column->Add(text, 0, wxALL | wxALIGN_CENTER, 10);
    auto* row = new wxStdDialogButtonSizer();
    for (const dialog_button& b : buttons) {
        auto* button = new wxButton(dialog, b.id, wxString::FromUTF8(b.label));
        row->AddButton(button);
        // Only the button whose id equals safe_id becomes the default; with no such button in the
        // list, there is none.
        if (b.id == safe_id) button->SetDefault();
    }
    row->Realize();
    // A button_border of 0 also drops the wxALL flag, so the row sits flush under the message; 10
    // gives ten pixels all round.
    column->Add(row, 0, (button_border ? wxALL : 0) | wxALIGN_CENTER, button_border);
    // At least as wide as the title: a window manager cuts a longer one. Its
    // title bar has a bold font and room for its buttons besides.
    wxFont title_font = dialog->GetFont();
    title_font.MakeBold();
    int title_w = 0, title_h = 0;
    dialog->GetTextExtent(dialog->GetTitle(), &title_w, &title_h, nullptr, nullptr, &title_font);
    // Worked example: a title 200 wide and 15 high gives a minimum width of 200 + 60 + 40 = 300;
    // the height is left to the contents.
    column->SetMinSize(wxSize(title_w + 4 * title_h + 40, -1));
    dialog->SetSizer(column);
    // Sets the dialog's minimum size from the sizer and fits the dialog to it.
    column->SetSizeHints(dialog);
    return text;
}

// Traces which handler ran, only at debug level 2 or above.
void log_handler(const char* name) {
    if (vask_client_debug_log_level >= 2) vask_client_debug_log_function("%s\n", name);
}

// The dialogs outlive nothing but the main window, yet a button event can
// still be queued while it goes away.
vask_mw_core* core() { return main_window ? main_window->core.get() : nullptr; }

}  // namespace

wxBEGIN_EVENT_TABLE(vask_newbie_quit_dialog, wxDialog)
    EVT_BUTTON(wxID_OK, vask_newbie_quit_dialog::quit_handler)
wxEND_EVENT_TABLE()

vask_newbie_quit_dialog::vask_newbie_quit_dialog(wxWindow* parent, int id, const wxString& title)
    : wxDialog(parent, id, title) {
    // Cancel is the default here, so Return does not quit while the new character is unfinished;
    // the row has no border.
    build_dialog(this,
                 "Your new character is not yet fully created.\nIf you quit now, your work may be lost.\n\nAre you "
                 "sure?",
                 {{wxID_OK, "&Quit"}, {wxID_CANCEL, "&Cancel"}}, wxID_CANCEL, 0);
}

// Quit goes straight to the core's shutdown handler; the dialog hides whether or not the core
// still exists.
void vask_newbie_quit_dialog::quit_handler(wxCommandEvent&) {
    log_handler("vask_newbie_quit_dialog::quit_handler()");
    if (vask_mw_core* mw = core()) mw->system_shutdown_handler();
    Hide();
}

wxBEGIN_EVENT_TABLE(vask_save_quit_dialog, wxDialog)
    EVT_BUTTON(wxID_OK, vask_save_quit_dialog::logoff_handler)
wxEND_EVENT_TABLE()

vask_save_quit_dialog::vask_save_quit_dialog(wxWindow* parent, int id, const wxString& title)
    : wxDialog(parent, id, title) {
    // Here saving is the safe choice, so OK is the default.
    build_dialog(this, "Log off and save your character?", {{wxID_OK, "&Save and Quit"}, {wxID_CANCEL, "&Cancel"}},
                 wxID_OK, 10);
}

void vask_save_quit_dialog::logoff_handler(wxCommandEvent&) {
    log_handler("vask_save_quit_dialog::logoff_handler()");
    if (vask_mw_core* mw = core()) mw->save_and_quit();
    Hide();
}

wxBEGIN_EVENT_TABLE(vask_pgm_exit_dialog, wxDialog)
    EVT_BUTTON(wxID_NO, vask_pgm_exit_dialog::quit_handler)
    EVT_BUTTON(wxID_OK, vask_pgm_exit_dialog::logoff_handler)
wxEND_EVENT_TABLE()

namespace {
const char* const connected_message = "You are currently connected to the game.\n\nLog off and save your character?";
const char* const disconnected_message = "You are no longer connected to the game.\n\nExit the program?";
}  // namespace

vask_pgm_exit_dialog::vask_pgm_exit_dialog(wxWindow* parent, int id, const wxString& title)
    : wxDialog(parent, id, title) {
    // Starts with the connected wording, matching says_connected's initial true; the text control
    // is kept for show_connected.
    message = build_dialog(this, connected_message,
                           {{wxID_OK, "&Logoff"}, {wxID_NO, "&Exit Program"}, {wxID_CANCEL, "&Cancel"}}, wxID_OK, 10);
}

void vask_pgm_exit_dialog::show_connected(bool connected) {
    // Nothing changes when the wording already matches, so repeated calls with the same state do
    // nothing.
    if (connected == says_connected) return;
    says_connected = connected;
    message->SetLabel(connected ? connected_message : disconnected_message);
    // The two messages differ in length, so the size hints are recomputed to refit the dialog to
    // the new text.
    GetSizer()->SetSizeHints(this);
}

void vask_pgm_exit_dialog::logoff_handler(wxCommandEvent&) {
    log_handler("vask_pgm_exit_dialog::logoff_handler()");
    // The player was leaving the program: with the connection gone since
    // the dialog came up, that is all that is left to do.
    if (vask_mw_core* mw = core()) mw->save_and_quit();
    Hide();
}

// Exit Program shuts down through the core, without the save-and-quit path that Logoff takes.
void vask_pgm_exit_dialog::quit_handler(wxCommandEvent&) {
    log_handler("vask_pgm_exit_dialog::quit_handler()");
    if (vask_mw_core* mw = core()) mw->system_shutdown_handler();
    Hide();
}

wxBEGIN_EVENT_TABLE(vask_newbie_disconnect_dialog, wxDialog)
    EVT_BUTTON(wxID_OK, vask_newbie_disconnect_dialog::disconnect_handler)
wxEND_EVENT_TABLE()

vask_newbie_disconnect_dialog::vask_newbie_disconnect_dialog(wxWindow* parent, int id, const wxString& title)
    : wxDialog(parent, id, title) {
    build_dialog(this, "If you disconnect now, your new character may be lost!\n\nAre you sure?",
                 {{wxID_OK, "&Disconnect"}, {wxID_CANCEL, "&Cancel"}}, wxID_CANCEL, 0);
}

void vask_newbie_disconnect_dialog::disconnect_handler(wxCommandEvent&) {
    log_handler("vask_newbie_disconnect_dialog::disconnect_handler()");
    // Disconnecting goes through the control-command dispatcher as the line //disconnect.
    if (vask_mw_core* mw = core()) mw->handle_async_control_command("//disconnect", 0);
    Hide();
}

wxBEGIN_EVENT_TABLE(vask_disconnect_dialog, wxDialog)
    EVT_BUTTON(wxID_NO, vask_disconnect_dialog::disconnect_handler)
    EVT_BUTTON(wxID_OK, vask_disconnect_dialog::logoff_handler)
wxEND_EVENT_TABLE()

vask_disconnect_dialog::vask_disconnect_dialog(wxWindow* parent, int id, const wxString& title)
    : wxDialog(parent, id, title) {
    // Logoff is the default, so Return tries an orderly log-off rather than dropping the
    // connection.
    build_dialog(this,
                 "You are currently connected to the game.\n\nIf possible, you should 'recall' and 'quit'\nto log off "
                 "your character instead of disconnecting.\nOtherwise, your character may be stranded in\nthe game "
                 "world without you controlling it.\n\nTo try to log off the game, click the 'Logoff' button.\nIf "
                 "you really just want to disconnect, click 'Disconnect'.",
                 {{wxID_OK, "&Logoff"}, {wxID_NO, "&Disconnect"}, {wxID_CANCEL, "&Cancel"}}, wxID_OK, 0);
}

void vask_disconnect_dialog::logoff_handler(wxCommandEvent&) {
    log_handler("vask_disconnect_dialog::logoff_handler()");
    if (vask_mw_core* mw = core()) mw->logoff_sequence("quit", 1);
    Hide();
}

void vask_disconnect_dialog::disconnect_handler(wxCommandEvent&) {
    log_handler("vask_disconnect_dialog::disconnect_handler()");
    if (vask_mw_core* mw = core()) mw->handle_async_control_command("//disconnect", 0);
    Hide();
}

wxBEGIN_EVENT_TABLE(vask_unsaved_quit_dialog, wxDialog)
    EVT_BUTTON(wxID_NO, vask_unsaved_quit_dialog::quit_handler)
wxEND_EVENT_TABLE()

vask_unsaved_quit_dialog::vask_unsaved_quit_dialog(wxWindow* parent, const std::vector<std::string>& unsaved)
    : wxDialog(parent, wxID_ANY, "Settings Not Saved") {
    // Worked example: unsaved {"a", "b"} gives the header, a blank line, "a" and "b" on lines of
    // their own, a blank line and the closing warning.
    message = "Your settings could not be saved:\n\n";
    for (const std::string& line : unsaved) message += line + "\n";
    message += "\nIf you quit now, this session's changes are lost.";
    // The text is built in the member first and copied by build_dialog into the label, so message
    // still holds it afterwards.
    build_dialog(this, message.c_str(), {{wxID_NO, "&Quit Anyway"}, {wxID_CANCEL, "&Stay"}}, wxID_CANCEL, 10);
}

void vask_unsaved_quit_dialog::quit_handler(wxCommandEvent&) {
    log_handler("vask_unsaved_quit_dialog::quit_handler()");
    // The dialog hides before the quit countdown is told to go ahead.
    Hide();
    if (vask_mw_core* mw = core()) mw->tick.quit_anyway();
}
