#pragma once

class Buffer;

// Standard base64 (RFC 4648) with '=' padding.

// The character of a 6-bit value; anything outside 0..63 gives '='.
char base64_encode_byte(int v);

// Appends the encoding of n bytes to out. A null data appends nothing and
// gives 0; otherwise 1 unless out filled up (length 5999 or more).
int base64_encode(Buffer& out, const unsigned char* data, int n);
int base64_encode(Buffer& out, const char* s);

// Appends the decoded bytes of text (up to its NUL or first '=') to out.
// Characters outside the alphabet count as 0. A null text gives 0;
// otherwise 1 unless out filled up.
int base64_decode(Buffer& out, const char* text);

// Decodes into out, at most max bytes. Returns the number of bytes, or 0 for
// a null or empty text, max below 1, or when out filled up while undecoded
// characters remain.
int base64_decode(unsigned char* out, int max, const char* text);
