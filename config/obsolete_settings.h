#pragma once

class wxFileConfig;
class wxString;

// Settings of the client versions before the XML files were kept in the
// toolkit's flat key-value file; a key is group + "_" + name.

// 1 when the key holds a base-10 number, which is stored in out.
int config_read_int(wxFileConfig* cfg, const char* group, const char* name, int* out);
// 1 when the key exists.
int config_read_string(wxFileConfig* cfg, const char* group, const char* name, wxString* out);
void config_write_int(wxFileConfig* cfg, const char* group, const char* name, int value);
void config_write_string(wxFileConfig* cfg, const char* group, const char* name, wxString& value);
// Deletes the key, and its group when that becomes empty.
void config_delete_entry(wxFileConfig* cfg, const char* group, const char* name);

// Moves the old file's values into the settings: the character profile
// becomes a registry record in its own file, and the entries read are deleted.
void load_and_nuke_oldstyle_system_config(wxFileConfig* cfg);
