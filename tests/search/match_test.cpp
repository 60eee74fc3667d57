// The matching routine on its own: a table of texts and patterns.
#include "search/match.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The pattern as a search takes it, then the match.
int32_t match_in_text(const char* text, int32_t len, std::string& pattern) {
    lower_pattern(pattern);
    return match_lowered(text, len, pattern);
}

struct MatchCase {
    std::string text;
    std::string pattern;
    int32_t expected;
};

TEST(MatchInText, TableOfTextsAndPatterns) {
    const MatchCase cases[] = {
        {"(defun foo)", "defun", 1},
        {"(DEFUN foo)", "Defun", 1}, // letters fold both ways
        {"(DeFuN foo)", "dEfUn", 1},
        {"xdefdefun", "defun", 4}, // a false start, then the match
        {"aaa", "aa", 0},          // first of two overlapping places
        {"AAAb", "ab", 2},         // upper-case false starts before the match
        {"aAaAB", "ab", 3},        // the two cases of the first letter interleaved
        {"bA", "a", 1},
        {"DDDdefuN", "defun", 3},
        {"abab", "bab", 1},
        {"abc", "", -1}, // an empty pattern never matches
        {"", "", -1},
        {"", "a", -1},
        {"ab", "abc", -1},  // pattern longer than the text
        {"abc", "abc", 0},  // exactly the whole text
        {"xab", "abc", -1}, // the text ends inside a candidate
        {"[x]", "{x}", -1}, // [ and { differ by the same bit as A and a
        {"@x", "`x", -1},
        {"a^b", "A~B", -1},
        {"1+2", "1+2", 0},
        {"say \"HI\"", "\"hi\"", 4}, // a non-letter first character
        {"tab\there", "\tH", 3},
        {"\xc4\xe4", "\xe4", 1}, // bytes above 127 compare exactly
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\", pattern \"" + c.pattern + "\"");
        std::string pattern = c.pattern;
        EXPECT_EQ(match_in_text(c.text.c_str(), static_cast<int32_t>(c.text.size()), pattern),
                  c.expected);
    }
}

TEST(MatchInText, LowersThePatternInPlace) {
    std::string pattern = "DeFun-X1";
    match_in_text("", 0, pattern);
    EXPECT_EQ(pattern, "defun-x1");
}

TEST(MatchInText, MatchesAcrossAndAfterNulBytes) {
    const char text[] = {'a', '\0', 'F', 'o', 'o', '\0', 'b'};
    std::string foo = "foo";
    EXPECT_EQ(match_in_text(text, 7, foo), 2);
    std::string nul_b("\0b", 2);
    EXPECT_EQ(match_in_text(text, 7, nul_b), 5);
    std::string b = "b";
    EXPECT_EQ(match_in_text(text, 6, b), -1); // the length bounds the scan, not a NUL
}

TEST(MatchInText, ReadsNothingPastTheLength) {
    // A block of exactly the text's bytes, so a sanitizer build sees any read
    // beyond it.
    auto* block = new char[3]{'x', 'a', 'b'};
    std::string ab = "ab", abc = "abc", b = "b";
    EXPECT_EQ(match_in_text(block, 3, ab), 1);
    EXPECT_EQ(match_in_text(block, 3, abc), -1);
    EXPECT_EQ(match_in_text(block + 3, 0, b), -1);
    delete[] block;
}

} // namespace
