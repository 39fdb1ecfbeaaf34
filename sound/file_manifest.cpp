/*
 * Reads, writes and prunes the updater's list of managed files, one line per file giving a hash, a
 * size and a name. pell_file_manifest owns its entries as a singly linked list in file order and
 * indexes the same entries by name in a hash table. Every insertion and removal therefore updates
 * both, and the table is emptied before the list is freed. pell_exclude_manifest keeps names only
 * and searches them linearly. Both loaders append through load_entries.
 */
#include "sound/file_manifest.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/buffer.h"
#include "foundation/debug_log.h"
#include "foundation/file_utils.h"
#include "foundation/own_files.h"
#include "foundation/record_reader.h"
#include "foundation/settings_files.h"
#include "foundation/words.h"
#include "sound/pack_names.h"

namespace {

const char manifest_header[] =
    "# This is an automatically generated file - do not modify\n"
    "# It contains a list of the files currently managed by the\n"
    "# updater.  Changing or deleting it may cause your next\n"
    "# update to download far more things than it needs.\n"
    "\n";

// The table stores entries as opaque things and looks them up by name string, so an entry and its
// bare name hash alike.
uint32_t hashtable_entry_calc(const hash_table_thing* thing) {
    return calc_string_uint32_hash(reinterpret_cast<const pell_file_manifest_entry*>(thing)->name);
}

uint32_t hashtable_string_calc(const hash_table_key* key) {
    return calc_string_uint32_hash(reinterpret_cast<const char*>(key));
}

// Nonzero when the entry's name equals the key.
int hashtable_key_cmp(const hash_table_thing* thing, const hash_table_key* key) {
    return !strcmp(reinterpret_cast<const pell_file_manifest_entry*>(thing)->name,
                   reinterpret_cast<const char*>(key));
}

// Lowercase hexadecimal only; an uppercase digit fails the hash check.
bool is_hash_char(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

void report_syntax_error(const char* source, const char* what, const char* line) {
    Buffer msg("Syntax error in ");
    msg.append(source);
    msg.append(" - ");
    msg.append(what);
    msg.append(" for line:");
    library_code_notify(msg.text(), notify_data_file, pell_manifest_source);
    // The line may come from the web host: shown with its control
    // characters visible and cut to a bounded length.
    Buffer shown;
    vask_pack_name_visible(line, shown);
    library_code_notify(shown.text(), notify_data_file, pell_manifest_source);
}

// The characters printf needs for n, sign included: -5 gives 2, and 1234567890 gives 10.
int decimal_width(int n) {
    char text[16];
    return snprintf(text, sizeof text, "%d", n);
}

// Appends to the list at *head, in file order, the entry that take makes of
// each line of path (none for a line it skips). The number appended, or -1
// when the file cannot be opened or take refuses a line (the entries before
// it stay).
template <typename Take>
int load_entries(const char* path, pell_file_manifest_entry** head, Take take) {
    // Another user's list, or a link, could vouch for any file.
    FILE* f = nullptr;
    if (open_settings_file(path, &f, nullptr) != settings_item::usable) return -1;
    // Appending walks to the end once; the rest of the file follows it.
    pell_file_manifest_entry** tail = head;
    while (*tail) tail = &(*tail)->next;
    char line[pell_manifest_line_max + 1];
    int count = 0;
    while (fget_line(f, line, sizeof line)) {
        pell_file_manifest_entry* entry = nullptr;
        if (!take(line, &entry)) {
            fclose(f);
            return -1;
        }
        // Blank and comment lines yield no entry and are not counted.
        if (!entry) continue;
        *tail = entry;
        tail = &entry->next;
        count++;
    }
    // A read that failed part way left the list short: it was not read.
    const bool failed = ferror(f) != 0;
    fclose(f);
    return failed ? -1 : count;
}

}  // namespace

pell_file_manifest_entry::~pell_file_manifest_entry() {
    sfree(&name);
    sfree(&hash);
}

void pell_file_manifest_entry::update_hash(const char* h) {
    sfree(&hash);
    if (h) hash = vask_string_dup(h);
}

void pell_free_entry_list(pell_file_manifest_entry* head) {
    while (head) {
        pell_file_manifest_entry* next = head->next;
        delete head;
        head = next;
    }
}

// Returns 1 with *out null for a null, blank or comment line, and 1 with a new caller-owned entry
// for a valid line. Returns 0 after reporting a syntax error.
int parse_manifest_entry(const char* source, const char* line, pell_file_manifest_entry** out) {
    *out = nullptr;
    if (!line) return 1;
    const char* p = skip_blanks(line);
    if (!*p || *p == '#') return 1;

    // Only the first ten characters are checked. A shorter hash fails here because the blank or
    // end after it is not a hex digit.
    for (int i = 0; i < 10; i++) {
        if (!is_hash_char(p[i])) {
            report_syntax_error(source, "bad or missing hash field", line);
            return 0;
        }
    }
    Buffer hash;
    hash.append_first_word(p);

    const char* size_word = next_arg(p);
    int size = 0;
    if (!size_word || !is_int(size_word, &size)) {
        report_syntax_error(source, "bad or missing file size", line);
        return 0;
    }
    const char* name = next_arg(size_word);
    if (!name) {
        report_syntax_error(source, "missing file name", line);
        return 0;
    }
    // As saved: hash, blank, size in at least ten columns, blank, name.
    size_t saved = static_cast<size_t>(hash.length()) + 1 + static_cast<size_t>(std::max(10, decimal_width(size))) +
                   1 + strlen(name);
    if (saved > static_cast<size_t>(pell_manifest_line_max)) {
        report_syntax_error(source, "line too long", line);
        return 0;
    }

    auto* entry = new pell_file_manifest_entry;
    entry->hash = vask_string_dup(hash.text());
    entry->size = size;
    entry->name = vask_string_dup(name);
    *out = entry;
    return 1;
}

pell_file_manifest::pell_file_manifest() : table(hashtable_entry_calc, hashtable_string_calc, hashtable_key_cmp) {}

pell_file_manifest::~pell_file_manifest() {
    // The table holds pointers into the list, so it is emptied before the entries are deleted.
    table.clear();
    pell_free_entry_list(head);
}

int pell_file_manifest::load_file(const char* path) {
    // Each new entry goes into both the list and the table; after a failure, the entries already
    // read stay in both.
    return load_entries(path, &head, [this](const char* line, pell_file_manifest_entry** entry) {
        if (!parse_manifest_entry("file manifest", line, entry)) return 0;
        if (*entry) table.add(reinterpret_cast<hash_table_thing*>(*entry));
        return 1;
    });
}

int pell_file_manifest::save_file(const char* path) {
    vask_atomic_file file;
    FILE* f = file.open(path);
    if (f) {
        fputs(manifest_header, f);
        for (pell_file_manifest_entry* e = head; e; e = e->next) {
            size_t hash_length = e->hash ? strlen(e->hash) : 0;
            // A short or missing hash is reported but still written, and a missing one is written
            // as an empty field.
            if (hash_length < 20) {
                Buffer msg("Error in pell_file_manifest::save_file(), file '");
                msg.append(e->name);
                msg.append("' had short hash len of ");
                msg.append_int(static_cast<int>(hash_length));
                msg.append(".\n");
                library_code_notify(msg.text(), notify_suspicious, pell_manifest_source);
            }
            fprintf(f, "%s %10d %s\n", e->hash ? e->hash : "", e->size, e->name);
        }
        // The file counts as saved only when commit succeeds; a failed open or commit falls
        // through to the report below.
        if (file.commit()) return 1;
    }
    Buffer msg("Error in pell_file_manifest::save_file() - unable to save file '");
    msg.append(path);
    msg.append("'.");
    library_code_notify(msg.text(), notify_data_file, pell_manifest_source);
    return 0;
}

// Only key->name is used; the key's hash and size play no part.
pell_file_manifest_entry* pell_file_manifest::get(const pell_file_manifest_entry* key) const {
    if (!key || !key->name) return nullptr;
    return reinterpret_cast<pell_file_manifest_entry*>(
        table.get(reinterpret_cast<const hash_table_key*>(key->name)));
}

void pell_file_manifest::update_entry(const pell_file_manifest_entry* from) {
    if (!from || !from->name) return;
    if (pell_file_manifest_entry* existing = get(from)) {
        existing->update_hash(from->hash);
        existing->size = from->size;
        return;
    }
    auto* entry = new pell_file_manifest_entry;
    entry->name = vask_string_dup(from->name);
    if (from->hash) entry->hash = vask_string_dup(from->hash);
    entry->size = from->size;
    // New entries go to the front of the list, so save_file writes them before the ones loaded
    // from the file.
    entry->next = head;
    head = entry;
    table.add(reinterpret_cast<hash_table_thing*>(entry));
}

int pell_file_manifest::remove_entries_for_deleted_files(const char* dir) {
    return remove_entries([dir](const pell_file_manifest_entry& e) {
        Buffer path;
        // A null or empty dir leaves the path as the bare name.
        if (dir && *dir) {
            path.append(dir);
            path.append("/");
        }
        path.append(e.name);
        // A file cut short or changed since it was fetched no longer is the
        // one its entry lists, nor is a link or another user's file: without
        // the entry it is fetched again.
        struct stat st;
        own_place place;
        // The entry is dropped when the path would not fit a Buffer, or the file cannot be located
        // or examined without following a link. It is also dropped when own_item_refusal refuses
        // the file or its size differs from the entry's.
        return !(path.length() < Buffer::capacity - 1 && place.locate(path.text()) &&
                 fstatat(place.folder(), place.name(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                 !own_item_refusal(st, own_kind::file) && st.st_size == e.size);
    });
}

int pell_file_manifest::remove_entries(const std::function<bool(const pell_file_manifest_entry&)>& drop) {
    int kept = 0;
    // link points at the pointer that leads to e, so unlinking needs no previous node; it advances
    // only past a kept entry.
    for (pell_file_manifest_entry** link = &head; *link;) {
        pell_file_manifest_entry* e = *link;
        if (!drop(*e)) {
            kept++;
            link = &e->next;
            continue;
        }
        *link = e->next;
        // The entry leaves the table before it is deleted, so the table never holds a freed entry.
        table.remove(reinterpret_cast<hash_table_thing*>(e));
        delete e;
    }
    // Returns the number of entries kept, not the number removed.
    return kept;
}

pell_exclude_manifest::~pell_exclude_manifest() { pell_free_entry_list(head); }

int pell_exclude_manifest::load_file(const char* path) {
    return load_entries(path, &head, [](const char* line, pell_file_manifest_entry** entry) {
        // The name is the line from its first non-blank character on.
        const char* name = skip_blanks(line);
        if (*name && *name != '#') {
            *entry = new pell_file_manifest_entry;
            (*entry)->name = vask_string_dup(name);
        }
        return 1;
    });
}

int pell_exclude_manifest::contains(const pell_file_manifest_entry* entry) const {
    if (!entry || !entry->name) return 0;
    // An exact, case-sensitive match on the whole name; hash and size are ignored.
    for (const pell_file_manifest_entry* e = head; e; e = e->next)
        if (!strcmp(e->name, entry->name)) return 1;
    return 0;
}
