// The nesting lexer: gives every character an attribute code and every line
// its no_code and depth_drop flags.
#pragma once

#include "analysis/analysis_bridge.h"
#include "store/doc_store.h"

#include <cstdint>

struct Line;

// Attribute codes, one per character.
constexpr unsigned char ATTR_PLAIN = 0; // code text that is no delimiter
                                        // 1..127: depth of a parenthesis mod 128
constexpr unsigned char ATTR_COMMENT = 128;
constexpr unsigned char ATTR_STRING = 129;
constexpr unsigned char ATTR_BAR = 130;        // status, mode and message lines
constexpr unsigned char ATTR_UNBALANCED = 135; // a parenthesis at depth 0 or less
constexpr unsigned char ATTR_FOUND = 136;      // a marked search match

// How a document's lexers work (DocAnalysis::lexer).
struct LexerOptions {
    // When non-zero a comment carries on into the next line.
    int comment_spans = 0;
    // When 0 every lexer takes its bytes one at a time, the plain form the
    // fast scans must agree with.
    int fast = 1;
};

// Analyses max_lines lines from `first` (0: all of them; negative: one),
// starting at start_depth. Returns the count when it stopped on the count,
// 0 when it ran past the last line.
int32_t analyse_lines(const DocAnalysis& da, DocStore& d, Line* first, int32_t start_depth,
                      int32_t max_lines);

// Lexer state carried from one line to the next.
struct LexState {
    int32_t depth = 0;
    int in_string = 0;
    int escape = 0;
    int comment = 0;
};
// Codes one line of n characters into attr, updating the state; returns the
// line's no_code flag. Pure: the per-line step of analyse_lines. `fast` is
// the lexer options' fast, read once by a caller that lexes many lines.
int lex_line(const char* text, int32_t n, unsigned char* attr, LexState& st, bool fast);
// Codes the bytes of a line from index i up to n as lex_line does, going on
// from the state and the no_code flag (`blank`) the bytes before i left: a
// line lexed in pieces gets what it gets lexed whole.
void lex_span(const char* text, int32_t i, int32_t n, unsigned char* attr, LexState& st, int& blank,
              bool fast);

// For callers not yet handed the document: the same on the current one.
inline int32_t analyse_lines(Line* first, int32_t start_depth, int32_t max_lines) {
    return analyse_lines(cur_analysis(), cur_store(), first, start_depth, max_lines);
}
