#pragma once

#include <cstdio>

// Readers that pull one field or line at a time from a stdio stream, and the
// line-per-ten-values text form of integer arrays. Every reader leaves a
// NUL-terminated text and returns its length plus 1 (0 at the end of input
// where stated).

// Size that the destinations of the size-less string readers must have.
// fget_pound_string and fget_tag keep at most fget_field_size - 1 characters
// and drop the rest of the field.
inline constexpr int fget_field_size = 4201;

struct fblock {
    int value[12];
};

struct dblock {
    double value[12];
};

// Reads one line into out (size bytes), dropping carriage returns; a line
// feed, NUL or the end of the file ends it. Returns 0 when the file ends
// before any character, and for size 0 or less. A line longer than size - 1
// characters is reported, returned cut, and the rest of it skipped.
int fget_line(FILE* f, char* out, int size);

// Text up to a '~' that is not followed by '~' or 'A' to 'Z' (those pairs are
// kept); at most 3990 characters, one more when a kept pair ends there.
int fget_tilde_string(FILE* f, char* out);

// Skips one character, reads up to ';' (at most 3999 characters), then skips
// one more character.
int fget_semi_string(FILE* f, char* out);

// From the next '#' to the end of the line; 0 with an empty out when there
// is no '#'.
int fget_pound_string(FILE* f, char* out);

// The word after the next '#'; 0 with an empty out when there is no '#'.
int fget_tag(FILE* f, char* out);

// Text up to a NUL or ';' (then one more character is skipped); at most 4200
// characters, more is reported as an overflow.
int fget_long(FILE* f, char* out);

// 1 when header is a prefix of text (an empty header always); 0 when either is null.
int file_header_cmp(const char* text, const char* header);
// The same on the next line of f.
int file_header_cmp(FILE* f, const char* header);

// Reads up to 12 numbers of the current line; returns how many, the rest of
// the block zeroed.
int fget_block(FILE* f, fblock* b);
int fget_dblock(FILE* f, dblock* b);

// Writes n values as lines of ten: prefix, group number, then " value" for
// each, and a blank line after the last group. Returns 1 when every write
// succeeded.
int file_array_write(FILE* f, const char* prefix, const int* values, int n);
int file_array_write(FILE* f, const char* prefix, const char* values, int n);

// Reads the values of one line of that form, whose group number is the text
// group_text, into array of n places; 1 when the group lies inside it.
int file_array_read(FILE* f, const char* group_text, int* array, int n);
int file_array_read(FILE* f, const char* group_text, char* array, int n);
