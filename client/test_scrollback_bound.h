#pragma once

// Test builds only: lowers the bound of the main view's scrollback to what
// BRINDLE_TEST_SCROLLBACK says ("lines,bytes,line length"), so that an
// end-to-end test reaches it without sending hundreds of megabytes. Does
// nothing in a release build. Call before the first view is made.
void apply_test_scrollback_bound();
