// Text routines: bounded copies, comparisons without case, trimming, SPR.
#pragma once
#include <cstddef>
#include <cstdint>

int sameText(const char* a, const char* b);  // 1: equal ignoring ASCII case
int startsWithText(const char* prefix, const char* text);
const char* skipSpaces(const char* text);  // skips ' ' only
char* skipSpaces(char* text);
char* copyBounded(char* dest, const char* src, int size);  // size-1 chars + NUL, rest untouched
char* copyPadded(char* dest, const char* src, int size);   // size-1 chars, rest zero-filled
char* appendPadded(char* dest, const char* src, int size);
int trimmedLength(const char* text);  // without trailing blanks and Ctrl-Z
char* trimEnd(char* text);
bool isBlank(int c);       // HT LF VT FF CR SP
bool isAlnumAscii(int c);  // A-Z a-z 0-9 only

// Formats into the next of 4 rotating 120-byte buffers. A result of 120 characters or
// more is the fatal "OVERSIZED SPR() CALL FROM %04X:%04X\n\"%s\"".
char* SPR(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A null text printed through "%s" comes out as "(null)", as the DOS C library printed it.
// Pass every value that may be null through this (the compiler may turn a printf of "%s\n"
// into fputs, which does not accept null).
inline const char* orNull(const char* text) { return text ? text : "(null)"; }
