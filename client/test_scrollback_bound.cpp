/*
 * In test builds, reads lines, bytes and line length from an environment variable and, if all
 * three parse and are large enough, replaces the main view's scrollback bound.
 */
#include "client/test_scrollback_bound.h"

#ifdef BRINDLE_TEST_HOOKS
#include <cstdio>
#include <cstdlib>

#include "text/text_store.h"
#endif

void apply_test_scrollback_bound() {
#ifdef BRINDLE_TEST_HOOKS
    const char* text = getenv("BRINDLE_TEST_SCROLLBACK");
    int lines = 0, line_length = 0;
    long long bytes = 0;
    if (!text || sscanf(text, "%d,%lld,%d", &lines, &bytes, &line_length) != 3) return;
    // "200,65536,80", for example, sets 200 lines, 65536 bytes and a line length of 80.
    if (lines < 4 || bytes < 4 || line_length < 1) return;
    text_store::main_view_bound = scrollback_bound{lines, bytes, line_length};
#endif
}
