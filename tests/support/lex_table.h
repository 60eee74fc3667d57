// Lexer tests' fixtures: a small document of its own and codes written as letters.
#pragma once

#include "analysis/lexer.h"
#include "store/lines.h"

#include "support/codes.h"
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testing_support {

// A small document of its own, apart from the store's globals.
struct Doc {
    Line head;
    std::vector<Line*> lines;
    explicit Doc(const std::vector<std::string>& texts) {
        Line* at = &head;
        for (const std::string& t : texts) {
            Line* p = make_line(t.data(), static_cast<int32_t>(t.size()));
            // A flag the analysis never writes, so an untouched line shows.
            p->no_code = 7;
            p->prev = at;
            at->next = p;
            at = p;
            lines.push_back(p);
        }
    }
    ~Doc() {
        for (Line* p : lines) {
            p->prev = p->next = nullptr;
            free_line(p);
        }
    }
    Line* first() { return lines.empty() ? nullptr : lines[0]; }
};

// Codes written as one letter each: '.' plain, '1'..'9' depth, 'c' comment,
// 's' string, 'u' unbalanced.
inline std::string letters(const Line* p) {
    const std::vector<unsigned char> codes = codes_of(p);
    std::string out;
    for (int32_t i = 0; i < p->len; i++) {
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

struct Expect {
    std::string codes;
    int no_code;
    int depth_drop;
};

struct LexCase {
    const char* what;
    std::vector<std::string> lines;
    std::vector<Expect> want;
};

} // namespace testing_support
