#pragma once

#include <functional>

#include "foundation/hash_table.h"

// The file lists of the sound-pack updater: the remote manifest of the web
// host, the local manifest of what has been downloaded, and the exclude list
// of files never to update.
//
// Manifest text: blank lines and "#" comment lines are skipped; every other
// line is "hash size name": a hash of at least ten characters from 0-9 and
// a-f, an integer size, and the rest of the line as the name.

// Notification source number of the manifest code.
inline constexpr int pell_manifest_source = 12;

// Longest manifest line that the reader of the local file takes whole.
inline constexpr int pell_manifest_line_max = 1023;

class pell_file_manifest_entry {
public:
    char* name = nullptr;
    char* hash = nullptr;
    int size = 0;
    pell_file_manifest_entry* next = nullptr;

    pell_file_manifest_entry() = default;
    pell_file_manifest_entry(const pell_file_manifest_entry&) = delete;
    pell_file_manifest_entry& operator=(const pell_file_manifest_entry&) = delete;
    ~pell_file_manifest_entry();

    // Replaces the hash with a copy of h (none for null).
    void update_hash(const char* h);
};

// Destroys a list of entries linked through next.
void pell_free_entry_list(pell_file_manifest_entry* head);

// Parses one manifest line. 1 with *out a new entry, 1 with *out null for an
// empty or comment line, 0 for a syntax error (reported, naming source). An
// entry whose saved line would not fit the local file's reader is a syntax
// error too, so that every saved manifest reloads.
int parse_manifest_entry(const char* source, const char* line, pell_file_manifest_entry** out);

class pell_file_manifest {
public:
    pell_file_manifest_entry* head = nullptr;
    VoidPointerHashTable table;

    pell_file_manifest();
    pell_file_manifest(const pell_file_manifest&) = delete;
    pell_file_manifest& operator=(const pell_file_manifest&) = delete;
    ~pell_file_manifest();

    // Appends the file's entries in file order. The number read, or -1 when
    // the file cannot be opened, is a link or not the player's own, or a
    // line has a syntax error (the entries before it stay).
    int load_file(const char* path);

    // Writes the header and every entry in list order through a temporary
    // file renamed into place; 1, or 0 when the file could not be saved.
    int save_file(const char* path);

    pell_file_manifest_entry* get(const pell_file_manifest_entry* key) const;

    // Records from's name, hash and size; a new name goes to the head.
    void update_entry(const pell_file_manifest_entry* from);

    // Drops the entries whose files are gone from dir, are links or another
    // user's, or whose size there differs from the entry's; the number kept.
    int remove_entries_for_deleted_files(const char* dir);

    // Drops, in one pass over the list, the entries for which drop is true;
    // the number kept.
    int remove_entries(const std::function<bool(const pell_file_manifest_entry&)>& drop);
};

class pell_exclude_manifest {
public:
    pell_file_manifest_entry* head = nullptr;

    pell_exclude_manifest() = default;
    pell_exclude_manifest(const pell_exclude_manifest&) = delete;
    pell_exclude_manifest& operator=(const pell_exclude_manifest&) = delete;
    ~pell_exclude_manifest();

    // One name per line, leading blanks and TABs skipped, blank and "#"
    // lines skipped. The number of names, or -1 when the file cannot be
    // opened, is a link or not the player's own.
    int load_file(const char* path);

    // 1 when a listed name equals the entry's name exactly.
    int contains(const pell_file_manifest_entry* entry) const;
};
