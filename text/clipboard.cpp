#include "text/clipboard.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/log.h>

#include "draw/font.h"
#include "foundation/debug_log.h"

namespace {

// The toolkit would pop up its own error dialogs for clipboard failures.
// Its switch is global on the GUI thread and per thread elsewhere.
class toolkit_log_off {
public:
    toolkit_log_off() : was_(wxLog::EnableLogging(false)) {}
    ~toolkit_log_off() { wxLog::EnableLogging(was_); }
    toolkit_log_off(const toolkit_log_off&) = delete;
    toolkit_log_off& operator=(const toolkit_log_off&) = delete;

private:
    bool was_;
};

}  // namespace

void set_clipboard_data(wxString& text) {
    toolkit_log_off quiet;
    wxString reduced = wx_unicode_destroy(text);
    if (!wxTheClipboard->Open()) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in set_clipboard_data(), unable to open clipboard.\n");
        return;
    }
    // Other programs paste from the clipboard; the primary selection serves
    // the middle button.
    wxTheClipboard->UsePrimarySelection(false);
    wxTheClipboard->SetData(new wxTextDataObject(reduced));
    wxTheClipboard->UsePrimarySelection(true);
    wxTheClipboard->SetData(new wxTextDataObject(reduced));
    wxTheClipboard->UsePrimarySelection(false);
    wxTheClipboard->Close();
}

int get_clipboard_data(wxString& text) {
    toolkit_log_off quiet;
    if (!wxTheClipboard->Open()) {
        if (vask_client_debug_log_level >= 2)
            vask_client_debug_log_function("Error in get_clipboard_data(), unable to open clipboard.\n");
        return 0;
    }
    wxTheClipboard->UsePrimarySelection(false);
    // Other programs often offer only UTF-8 text, which the toolkit names
    // apart from plain text.
    if (!wxTheClipboard->IsSupported(wxDataFormat(wxDF_TEXT)) &&
        !wxTheClipboard->IsSupported(wxDataFormat(wxDF_UNICODETEXT))) {
        wxTheClipboard->Close();
        return 0;
    }
    wxTextDataObject data;
    wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    text = wx_unicode_destroy(data.GetText());
    return 1;
}
