#include "search/match.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Each byte with the letters A to Z lowered; every other byte stays itself.
constexpr std::array<unsigned char, 256> fold = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; c++)
        t[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return t;
}();

} // namespace

void lower_pattern(std::string& pattern) {
    for (char& c : pattern)
        c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
}

int32_t NextByte::from(const unsigned char* t, int32_t start, int32_t end) {
    if (at < start) {
        const void* hit = std::memchr(t + start, c, static_cast<std::size_t>(end - start));
        at = hit ? static_cast<int32_t>(static_cast<const unsigned char*>(hit) - t) : end;
    }
    return at;
}

MatchScan::MatchScan(const char* text, int32_t len, const std::string& pattern)
    : t(reinterpret_cast<const unsigned char*>(text)),
      pat(reinterpret_cast<const unsigned char*>(pattern.data())),
      k(static_cast<int32_t>(pattern.size())),
      // A match starts no later than len - k: after that the text ends first.
      // An empty pattern's first byte is its terminator; it never matches.
      end(len - k + 1), letter(pat[0] >= 'a' && pat[0] <= 'z'), lower{pat[0]},
      upper{static_cast<unsigned char>(letter ? pat[0] - ('a' - 'A') : pat[0])} {}

int32_t MatchScan::next(int32_t p) {
    if (k == 0) return -1;
    while (p < end) {
        int32_t q = lower.from(t, p, end);
        if (letter) q = std::min(q, upper.from(t, p, end));
        if (q >= end) return -1;
        p = q;
        int32_t i = 1;
        while (i < k && fold[t[p + i]] == pat[i])
            i++;
        if (i == k) return p;
        p++;
    }
    return -1;
}

int32_t match_lowered(const char* text, int32_t len, const std::string& pattern) {
    return MatchScan(text, len, pattern).next(0);
}
