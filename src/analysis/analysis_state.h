// What the nesting analysis of a document keeps from call to call
// (analyse.cpp), and the pass that makes a line's codes when it is drawn
// (codes.cpp). Each document holds its own, in its DocAnalysis.
#pragma once

#include "analysis/dialect.h"
#include "store/lines.h"

#include <cstdint>
#include <vector>

// start_state's memo: the state where a line recently asked for begins,
// good while the lines and the analysis stay at its serials and the syntax
// is its own.
struct StateMemo {
    int32_t number = 0; // 0: empty
    int syntax = -1;
    uint64_t lines = 0;
    uint64_t analysis = 0;
    LexCarry carry;
};
constexpr int32_t state_memo_size = 64; // an entry for each line number modulo this

// The points kept inside one long line, every so many bytes,
// so that after an edit in it the line is lexed again only from the point
// before the edit up to the first point after it where the state is what it
// was: the rest of the line, its end and its flags are then as before.
struct LongLine {
    int32_t number = 0; // 0: none kept
    uint64_t lines = 0; // the line_serial they hold for
    int syntax = -1;
    uint32_t generation = 0; // kinds_generation() of their kind nodes
    LexCarry start;          // the state the line begins with
    std::vector<LexPoint> points;
    LexCarry end; // the state after the line
    int end_blank = 0;
    // The bytes from `changed_from` up to `changed_to` were edited since the
    // points were made (none while changed_from > changed_to): a point before
    // them still holds, one after them only tells what the state was.
    int32_t changed_from = INT32_MAX;
    int32_t changed_to = -1;
};

// The pass of the whole document and of a re-analysis, which keeps the
// points inside the long line it lexed last.
struct DocPass : LexPass {
    LongLine long_line;
};

struct AnalysisState {
    // The first line whose analysis is out of date (0: none). Its state at
    // the start is right (stale_carry, when stale_carry_set, else made by
    // start_state); the lines after it are lexed again until the state
    // agrees with the one a line kept, but not before line stale_until, the
    // last line a change touched.
    int32_t stale_from = 0;
    int32_t stale_until = 0;
    LexCarry stale_carry;
    bool stale_carry_set = false;
    // With stale_carry: the state stale_from began with before the pass that
    // stopped there, when that pass knew it (stale_old_known).
    LexCarry stale_old;
    bool stale_old_known = false;

    // The first line the analysis of the document as shown has not reached
    // yet (0: it has reached the end) and the lexer's state where that line
    // begins.
    int32_t front = 0;
    LexCarry front_carry;
    // The lexer's state after the last line; written by every pass that reaches it.
    LexCarry end_carry;

    // Counts the analysis' writes of states, so the memo knows its state
    // may be out of date.
    uint64_t serial = 0;
    StateMemo memo[state_memo_size];

    // The codes of the line being lexed; the lines make theirs again when drawn.
    std::vector<unsigned char> scratch;
    // The codes of the lines a search for a partner or an enclosing form
    // lexes, kept so that a long line's are not made anew each time.
    std::vector<unsigned char> bracket_scratch;

    // Passes kept from call to call, so their level tables keep their room:
    // start_state's, the one that follows the states as they were in a
    // re-analysis, and that of the whole document and of a re-analysis.
    LexPass state_pass;
    LexPass old_pass;
    DocPass doc_pass;
};

// The pass line_codes lexes with, kept so that a line that begins in the
// state the pass has reached goes on with it.
struct CodesPass {
    LexPass pass;
    // The generation of the kinds table the pass's tables were made in
    // (none before the pass first starts).
    uint32_t kinds = UINT32_MAX;
};
