#pragma once

#include <cstddef>

// Copies text into out, which holds out_size bytes with its NUL, as one line
// of printable ASCII: every byte outside space to tilde becomes '.', and what
// does not fit is cut. For the TLS library's and the system's texts, which
// reach the player's screen and the debug log. Returns the length written.
size_t vask_printable_line(char* out, size_t out_size, const char* text);
