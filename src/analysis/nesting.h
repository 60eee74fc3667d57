// Where the nesting breaks, and which bracket is the partner of another.
#pragma once

#include "analysis/dialect.h"

#include <cstdint>
#include <string>
#include <vector>

struct Line;

enum ProblemKind : int {
    problem_none,
    problem_surplus,  // a closer with nothing open
    problem_wrong,    // a closer of another kind than the level it closes
    problem_unclosed, // an opener whose form the document never closes
};

struct Problem {
    int kind = problem_none;
    int32_t number = 0; // line number, from 1
    int32_t index = 0;  // byte index in the line
    char ch = 0;        // the bracket
    char other = 0;     // problem_wrong: the opener of the level it closed
};

// What the problem is, in a few words: "surplus closer ')'", ...
std::string problem_text(const Problem& p);

// Looks for the problems of lines given one at a time from line 1: every
// surplus closer, every closer of another kind than the level it closes
// (which it still closes), and, when the document ends inside a form, the
// outermost opener that is not closed. A surplus closer is named and then
// counted as absent, so the forms after it are read as if it were not there.
struct ProblemFinder {
    ProblemFinder(DocAnalysis& da, int syntax);
    // For callers not yet handed the document: the same in the current one.
    explicit ProblemFinder(int syntax) : ProblemFinder(cur_analysis(), syntax) {}
    // Takes the next line.
    void line(const char* text, int32_t n);
    // The lines given are the whole document: the rest of the problems
    // become ready.
    void finish();

    // The problems whose place among them is certain, in the order of the
    // file, for the caller to take (and clear).
    std::vector<Problem> ready;

    LexPass pass;
    std::vector<Bracket> brackets;
    std::vector<unsigned char> attr;
    int32_t number = 0;
    std::vector<char> open;    // the opener of each open level, outermost first
    Problem outer;             // the opener of the outermost open level
    std::vector<Problem> held; // found inside the outermost open level: they follow it
};

// The first problem of the document from `first` (line 1) on whose place
// comes after byte `index` of line `number` (the first of all for line 0).
Problem find_problem(DocAnalysis& da, const DocStore& d, Line* first, int syntax,
                     int32_t number = 0, int32_t index = 0);

// A bracket's place in the document.
struct BracketAt {
    int32_t number = 0; // 0: none
    int32_t index = 0;
};

// The partner of the bracket at index `index` of `line` (numbered `number`),
// whose state at the start is its lex_start: the closer of an opener or the
// opener of a closer, across lines. Returns false, with nothing found, when
// no bracket stands there or it has no partner.
bool find_partner(DocAnalysis& da, const DocStore& d, Line* line, int32_t number, int32_t index,
                  int syntax, BracketAt& partner);

// The opener of the innermost form around the bytes of `line` before
// `index`, each line lexed afresh from its lex_start, across lines. A
// flagged closer and the brackets at depth 0 or less after it belong to no
// form. Returns false, with nothing found, when no form encloses them.
bool find_enclosing(DocAnalysis& da, const DocStore& d, Line* line, int32_t number, int32_t index,
                    int syntax, BracketAt& opener);

// For callers not yet handed the document: the same on the current one.
inline Problem find_problem(Line* first, int syntax, int32_t number = 0, int32_t index = 0) {
    return find_problem(cur_analysis(), cur_store(), first, syntax, number, index);
}
inline bool find_partner(Line* line, int32_t number, int32_t index, int syntax,
                         BracketAt& partner) {
    return find_partner(cur_analysis(), cur_store(), line, number, index, syntax, partner);
}
inline bool find_enclosing(Line* line, int32_t number, int32_t index, int syntax,
                           BracketAt& opener) {
    return find_enclosing(cur_analysis(), cur_store(), line, number, index, syntax, opener);
}
