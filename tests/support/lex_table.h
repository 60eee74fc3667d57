// Lexer tests' fixtures: a small document and codes written as letters.
#pragma once

#include "analysis/lexer.h"
#include "store/lines.h"

#include "support/codes.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

// The store's document made of these lines afresh, emptied again after.
// Every line starts with marked set to 7, which the analysis never writes
// (lexing a line afresh clears it), so an untouched line shows.
struct Doc {
    explicit Doc(const std::vector<std::string>& texts) {
        clear_document();
        for (const std::string& t : texts) {
            append_line(t.data(), static_cast<int32_t>(t.size()));
            line_at(cur_store().line_count)->marked = 7;
        }
    }
    ~Doc() { clear_document(); }
    Doc(const Doc&) = delete;
    Doc& operator=(const Doc&) = delete;
};

// Codes written as one letter each: '.' plain, '1'..'9' depth, 'c' comment,
// 's' string, 'u' unbalanced.
inline std::string letters(const Line* p) {
    const std::vector<unsigned char> codes = codes_of(p);
    std::string out;
    for (int32_t i = 0; i < line_len(p); i++) {
        unsigned char a = codes[i];
        if (a == ATTR_PLAIN)
            out += '.';
        else if (a >= 1 && a <= 9)
            out += static_cast<char>('0' + a);
        else if (a == ATTR_COMMENT)
            out += 'c';
        else if (a == ATTR_STRING)
            out += 's';
        else if (a == ATTR_UNBALANCED)
            out += 'u';
        else
            out += '?';
    }
    return out;
}

// What a line shows after the analysis: its codes as letters, and its two
// flags (moves: the depth at its end differs from its start).
struct Expect {
    std::string codes;
    int no_code;
    int moves;
    bool operator==(const Expect&) const = default;
};

// What lines 1 .. count show.
inline std::vector<Expect> shown_lines(int32_t count) {
    std::vector<Expect> out;
    for (int32_t n = 1; n <= count; n++) {
        const Line* p = line_at(n);
        out.push_back(Expect{letters(p), p->no_code, p->moves});
    }
    return out;
}

struct LexCase {
    const char* what;
    std::vector<std::string> lines;
    std::vector<Expect> want;
};

} // namespace testing_support
