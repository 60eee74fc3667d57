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

// The next index at or after a start where one byte occurs in t[0..end).
// It is looked for again only once the start has passed it, so a scan that
// only moves forward reads every byte at most once.
struct NextByte {
    unsigned char c;
    int32_t at = -1; // the occurrence last found (end when none), -1 before the first look
    int32_t from(const unsigned char* t, int32_t start, int32_t end) {
        if (at < start) {
            const void* hit = std::memchr(t + start, c, static_cast<std::size_t>(end - start));
            at = hit ? static_cast<int32_t>(static_cast<const unsigned char*>(hit) - t) : end;
        }
        return at;
    }
};

} // namespace

void lower_pattern(std::string& pattern) {
    for (char& c : pattern)
        c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
}

int32_t match_lowered(const char* text, int32_t len, const std::string& pattern) {
    const int32_t k = static_cast<int32_t>(pattern.size());
    if (k == 0 || k > len) return -1;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const auto* pat = reinterpret_cast<const unsigned char*>(pattern.data());
    // A match starts no later than len - k: after that the text ends first.
    const int32_t end = len - k + 1;
    const unsigned char first = pat[0];
    const bool letter = first >= 'a' && first <= 'z';
    NextByte lower{first};
    NextByte upper{static_cast<unsigned char>(letter ? first - ('a' - 'A') : first)};
    int32_t p = 0;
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

int32_t match_in_text(const char* text, int32_t len, std::string& pattern) {
    lower_pattern(pattern);
    return match_lowered(text, len, pattern);
}
