#pragma once

class Buffer;

// When column of line lies inside something that looks like a web address,
// appends the address to out (which the caller passes empty), stores the
// positions of its first and last character in *start and *end and returns
// 1. Otherwise returns 0 and leaves *start and *end alone; out may then hold
// a rejected candidate.
int vask_extract_url_from_string(Buffer& out, const char* line, int column, int* start, int* end);
