// One lexer for every syntax: the classic one (lexer.cpp) and the dialect
// lexers, which know the brackets, character literals, escapes, |symbols|,
// block comments and datum comments of their dialect. A pass runs line by
// line, carrying its state from each line to the next.
#pragma once

#include "store/lines.h"

#include <cstdint>
#include <vector>

// A bracket met by the lexer.
struct Bracket {
    int32_t index;
    int32_t level; // an opener: the depth it brings; a closer: the depth it closes
    char ch;       // the byte
    bool open;     // an opener
    bool bad;      // a closer with nothing open, or one of the wrong kind
    char closes;   // a closer: the opener of the level it closes ('\0' for none)
};

// A pass of the lexer over consecutive lines.
struct LexPass {
    int syntax = 0;
    LexCarry carry; // the state before the next line
    // When set, the brackets of each line are put here (cleared first).
    std::vector<Bracket>* brackets = nullptr;

    // Begins at a line whose state is `from`.
    void start(int syntax_, const LexCarry& from);
    // Lexes n bytes of one line: a code per byte into attr, the carry moves on
    // to the state after the line. Returns the line's no_code flag.
    int line(const char* text, int32_t n, unsigned char* attr);

    std::vector<unsigned char> open_kinds; // the opener of each open level 1..depth
};

// The state before line 1.
LexCarry initial_carry();

// The opener that a closer byte belongs to ('\0' for a byte that is none).
char opener_of(char closer);
