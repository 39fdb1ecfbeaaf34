#pragma once

#include <string>

#include "foundation/buffer.h"

// Appends UTF-8 text as 7-bit text: tab, line feed and carriage return stay,
// other control characters and every code point of 127 or more become one
// '.'. Stops at the end or at a code point 0. The Buffer form appends one
// character at a time while the buffer holds fewer than 5999.
void utf8_append_7bit(const char* utf8, Buffer& out);
void utf8_append_7bit(const char* utf8, std::string& out);
