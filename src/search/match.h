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
// lower_pattern, then match_lowered.
int32_t match_in_text(const char* text, int32_t len, std::string& pattern);
