#include "search/match.h"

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

bool is_lower_letter(unsigned char c) { return c >= 'a' && c <= 'z'; }

// The first of the n bytes from t that is the letter c (lower case) in
// either case, or null. For a letter, c | 0x20 singles out exactly the two
// cases of it.
const unsigned char* find_letter(const unsigned char* t, int32_t n, unsigned char c) {
    for (int32_t i = 0; i < n; i++)
        if ((t[i] | 0x20) == c) return t + i;
    return nullptr;
}

// The first of the n bytes from t equal to c (folded), or null.
const unsigned char* find_first(const unsigned char* t, int32_t n, unsigned char c) {
    if (is_lower_letter(c)) return find_letter(t, n, c);
    return static_cast<const unsigned char*>(std::memchr(t, c, static_cast<std::size_t>(n)));
}

}  // namespace

void lower_pattern(std::string& pattern) {
    for (char& c : pattern) c = static_cast<char>(fold[static_cast<unsigned char>(c)]);
}

int32_t match_lowered(const char* text, int32_t len, const std::string& pattern) {
    const int32_t k = static_cast<int32_t>(pattern.size());
    if (k == 0 || k > len) return -1;
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const auto* pat = reinterpret_cast<const unsigned char*>(pattern.data());
    // A match can start no later than len - k: the text ends first after that.
    const int32_t last = len - k;
    int32_t p = 0;
    while (p <= last) {
        const unsigned char* hit = find_first(t + p, last - p + 1, pat[0]);
        if (hit == nullptr) return -1;
        p = static_cast<int32_t>(hit - t);
        int32_t i = 1;
        while (i < k && fold[t[p + i]] == pat[i]) i++;
        if (i == k) return p;
        p++;
    }
    return -1;
}

int32_t match_in_text(const char* text, int32_t len, std::string& pattern) {
    lower_pattern(pattern);
    return match_lowered(text, len, pattern);
}
