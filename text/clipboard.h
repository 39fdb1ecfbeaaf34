#pragma once

#include <wx/string.h>

// Plain-text clipboard of the text views and the input line. A copy goes to
// both the clipboard and the primary selection; a paste reads the clipboard.
// Text is reduced to 7-bit characters both ways.
void set_clipboard_data(wxString& text);
// 1 when text was read, else 0.
int get_clipboard_data(wxString& text);
