// Word scanning and matching over texts the server and the settings files
// supply: input is up to three NUL-separated texts.
#include <cstdint>
#include <cstring>

#include "foundation/buffer.h"
#include "foundation/words.h"
#include "fuzz/fuzz_pieces.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz_log_start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Asking for at least three pieces makes p[0] to p[2] always exist, empty when the input has
    // fewer NUL bytes; pieces past the third are ignored.
    auto p = fuzz_pieces(data, size, 3);
    const char* a = p[0].c_str();
    const char* b = p[1].c_str();
    const char* c = p[2].c_str();

    int n = 0;
    is_int(a, &n);
    // Each of these two loops walks the words of a, one step at a time, until the stepping
    // function returns null.
    for (const char* s = a; s; s = next_arg(s)) {}
    for (const char* s = a; s; s = next_arg_eol(s)) {}
    last_arg(a);
    is_abbrev(a, b);
    // The third text's length serves as the count argument, so that part of the input also steers
    // the abbreviation check.
    is_abbrev(a, b, static_cast<int>(p[2].size()));
    switch_abbrev(a, b);
    wordcmp(a, b);
    multiword_wordcmp(a, b);
    multiword_insultcmp(a, b);
    multiword_is_abbrev(a, b, 3);
    insultcmp(a, b);
    insult_abbrev(a, b);
    allword_abbrev(a, b);
    allword_required_insultcmp(a, b);
    string_match(a, b);

    Buffer rest;
    // The three flag sets cover option_first alone, option_last with option_abbrev, and
    // option_anywhere with option_abbrev.
    for (int flags : {int(option_first), option_last | option_abbrev, option_anywhere | option_abbrev}) {
        check_string_option(a, b, flags);
        // rest is emptied before every extraction so each call writes into a fresh buffer.
        rest.clear();
        extract_string_option(a, rest, b, flags);
    }
    int found = 0;
    rest.clear();
    extract_string_flag(a, rest, b, &found);
    rest.clear();
    extract_force_flag(a, rest, &found);
    Buffer out;
    remove_string_chaff(a, out, c);

    char* list = nullptr;
    // Each word of c goes through add_remove_keyword_line, then all of a does, on one shared list;
    // sfree then releases the list.
    for (const char* w = c; w && *w; w = next_arg(w)) add_remove_keyword_line(w, &list);
    add_remove_keyword_line(a, &list);
    sfree(&list);

    fuzz_log_trim();
    return 0;
}
