#pragma once

// Names the program's debug log before its first line: the file
// quellmoor_brindle.txt in /tmp. The test build alone takes the path in
// BRINDLE_TEST_DEBUG_LOG instead, so that a test's run of the program
// neither writes into the player's log nor touches it.
void name_the_debug_log();
