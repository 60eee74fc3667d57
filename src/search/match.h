// The matching routine the search commands share: a forward scan that
// ignores the case of A to Z and compares every other byte exactly.
#pragma once

#include <cstdint>
#include <string>

// Lowers the letters A to Z of the pattern in place.
void lower_pattern(std::string& pattern);
// The index of the first place in the len bytes of text where the pattern
// matches, or -1. The pattern must already be lowered (lower_pattern); an
// empty pattern never matches. text may hold NUL bytes; nothing at or past
// text[len] is read.
int32_t match_lowered(const char* text, int32_t len, const std::string& pattern);

// The next index at or after a start where one byte occurs in t[0..end).
// It is looked for again only once the start has passed it, so a scan that
// only moves forward reads every byte at most once.
struct NextByte {
    unsigned char c;
    int32_t at = -1; // the occurrence last found (end when none), -1 before the first look
    int32_t from(const unsigned char* t, int32_t start, int32_t end);
};

// A forward scan for one lowered pattern through one text (the rules of
// match_lowered): next(from) is the first match at or after index from, or
// -1. Successive calls with growing starts, as marking every occurrence
// makes, read each byte of the text once for finding first characters, so
// a line full of matches is marked in time proportional to its length.
// The text and the pattern must outlive the scan.
struct MatchScan {
    MatchScan(const char* text, int32_t len, const std::string& pattern);
    int32_t next(int32_t from);

    const unsigned char* t;
    const unsigned char* pat;
    int32_t k;
    int32_t end;
    bool letter;
    NextByte lower;
    NextByte upper;
};
