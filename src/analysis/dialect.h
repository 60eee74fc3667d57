// One lexer for every syntax: the classic one (lexer.cpp) and the dialect
// lexers, which know the brackets, character literals, escapes, |symbols|,
// block comments and datum comments of their dialect. A pass runs line by
// line, carrying its state from each line to the next.
#pragma once

#include "analysis/analysis_bridge.h"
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

// The lexer's whole state at a point inside a line, where it
// can take the line up again: what the bytes before `at` left, which
// depends on those bytes and the one at `at`, and with `far` on the rest of
// the line as well.
struct LexPoint {
    int32_t at = 0;
    LexCarry carry;
    uint8_t blank = 1; // no code so far in the line
    bool in_atom = false;
    bool far = false; // a look at the rest of the line decided something before it
    bool operator==(const LexPoint&) const = default;
};

// Told of the points a lexing passes: of the first point from `next` on,
// then from the `next` it sets on. False stops the lexing at that point.
struct PointWatch {
    int32_t next = INT32_MAX;
    virtual bool at(const LexPoint& p) = 0;

  protected:
    ~PointWatch() = default;
};

// A pass of the lexer over consecutive lines.
struct LexPass {
    int syntax = 0;
    LexCarry carry; // the state before the next line
    // When set, the brackets of each line are put here (cleared first).
    std::vector<Bracket>* brackets = nullptr;
    // The analysis whose kinds table and lexer options the pass uses, the
    // one it was last started in.
    DocAnalysis* analysis = nullptr;

    // Begins at a line whose state is `from`, in the analysis da.
    void start(DocAnalysis& da, int syntax_, const LexCarry& from);
    // For callers not yet handed the document: the same in the current one.
    void start(int syntax_, const LexCarry& from) { start(cur_analysis(), syntax_, from); }
    // Lexes n bytes of one line: a code per byte into attr, the carry moves on
    // to the state after the line. Returns the line's no_code flag.
    int line(const char* text, int32_t n, unsigned char* attr);
    // Lexes a line as `line` does, but from the point `from` inside it (its
    // start when null), telling `watch` (when set) of the points it passes
    // (in the classic syntax every byte is one). Returns -1 when the watch
    // stopped it: the carry is then that of the point.
    int line_from(const char* text, int32_t n, unsigned char* attr, const LexPoint* from,
                  PointWatch* watch);

    std::vector<unsigned char> open_kinds; // the opener of each open level 1..depth
    std::vector<uint32_t> level_nodes;     // the kind node of the levels 0..d, d up to the depth
    std::vector<int32_t> other_levels;     // the open levels whose opener is no '(', upwards

  private:
    // The carry's kind node, for the levels changed since depth `base`,
    // the lowest reached since being `low`.
    void settle_kinds(int32_t low, int32_t base);
};

// The state before line 1.
LexCarry initial_carry();

// What a state where a line begins says of its first byte: it lies in a
// string (escaped by a backslash that ended the line before, for
// carry_escaped), or in a comment: a block comment, a #! comment or a
// datum being discarded.
bool carry_in_string(const LexCarry& c);
bool carry_escaped(const LexCarry& c);
bool carry_in_comment(const LexCarry& c);

// The opener that a closer byte belongs to ('\0' for a byte that is none).
char opener_of(char closer);

// The bytes a syntax reads as part of a symbol: in a dialect those its lexer
// takes into a token, every byte of a UTF-8 letter among them; in the classic
// syntax every byte but blanks, parentheses, quotes, ";" and the prefixes ' ` ,.
struct SymbolBytes {
    bool in[256] = {};
};
SymbolBytes symbol_bytes(int syntax);
