// The analysis of the document in its syntax: the whole of it (F5 at once;
// a document newly shown in slices from line 1 on, up to a front), and again
// after each change, from the changed line on until the lexer's state at a
// line start is what it was before.
#pragma once

#include "analysis/analysis_bridge.h"
#include "analysis/dialect.h"
#include "store/document.h"
#include "store/lines.h"

#include <cstdint>

// Analyses max_lines lines from line 1 in the document's syntax (0: all of
// them): codes, flags and the state at every line start that keeps one. The classic
// syntax gives what analyse_lines gives. Returns as analyse_lines does. A
// pass over the whole document leaves nothing to re-analyse.
int32_t analyse_document(DocAnalysis& da, DocStore& d, int32_t max_lines);

// Begins the analysis of the whole document from line 1 afresh and takes it
// through line `through`. Nothing waits to be analysed again.
void start_analysis(DocAnalysis& da, DocStore& d, int32_t through);
// The front of that analysis: every line before it has the codes, flags and
// state a pass over the whole document gives (changes since are analysed
// again as usual), no line from it on has any yet. 0 once it reached the end.
int32_t analysis_front(const DocAnalysis& da);
// Takes the front on through line `through` at least, then further while
// fewer than `budget` bytes have been lexed.
void advance_analysis(DocAnalysis& da, DocStore& d, int32_t through, int64_t budget);
// Analyses whatever waits again, then takes the front to the end.
void finish_analysis(DocAnalysis& da, DocStore& d);

// Lines changed from line `number` on, and `added` lines more stand there
// than before (negative: fewer), as the document reports a change. Every
// line whose text changed is that line or a fresh record, whose state was
// never analysed. What follows must be analysed again; a change from the
// front on waits for the front.
void note_change(DocAnalysis& da, int32_t number, int32_t added);
// True while some lines wait to be analysed again.
bool reanalysis_pending(const DocAnalysis& da);
// Analyses waiting lines again, at least through line `through` (or until
// the states agree), then further while fewer than `budget` bytes have been
// lexed. The lexing stops at the front. Sets *first_done and
// *last_done to the first and last line numbers lexed (0 when none). In the
// dialects the lines get fresh codes (their marks go) and live_no_code; in
// classic syntax only the states are kept up to date, the codes shown stay as
// they are until F5: a line whose state changes first keeps its codes as its
// own (store/kept_codes.h).
void reanalyse(DocAnalysis& da, DocStore& d, int32_t through, int64_t budget, int32_t* first_done,
               int32_t* last_done);
// In the dialects, the filters' flags take the analysis as the text stands
// now (the toggles call it, so visibility changes only there and at F5).
// Finishes the analysis first, in every syntax; nothing more happens in
// classic syntax.
void take_live_flags(DocAnalysis& da, DocStore& d);

// The lexer's state where line `number` begins, as the analysis has it: the
// state the line keeps, or one lexed on from the nearest line before it that
// keeps one. kinds 0 for a line the analysis has not reached.
LexCarry start_state(DocAnalysis& da, const DocStore& d, int32_t number);
// What lexing line number - 1 from its start_state gave as the state where
// line `number` begins, so the next start_state of it is had at once.
void remember_state(DocAnalysis& da, const DocStore& d, int32_t number, const LexCarry& state);
// Before an edit changes the lines before it: the line keeps its state
// where it begins, so a re-analysis after the edit knows from there on what
// the states were and stops where they agree. Done only where that state
// agrees with the states kept after it (nothing before it waits to be
// analysed again); the line keeps none otherwise. False when memory ran out.
bool keep_state(DocAnalysis& da, DocStore& d, Line* line);

// Of the points the analysis keeps inside long line `number` of d, which
// began in `start`, the last at or before byte `before`; null when it keeps
// none good for the line as it stands.
const LexPoint* kept_point(const DocAnalysis& da, const DocStore& d, int32_t number,
                           const LexCarry& start, int syntax, int32_t before);

// What the document's operations changed (doc_change): note_change, and
// note_line_edit when that was one edit within a line.
void note_edits(DocAnalysis& da, const DocChange& change);
// An edit within line `number` removed `removed` bytes at index `at` and
// inserted `inserted` there, taking line_serial from `before` to `after`:
// the points the analysis keeps inside the line follow it.
void note_line_edit(DocAnalysis& da, int32_t number, int32_t at, int32_t removed, int32_t inserted,
                    uint64_t before, uint64_t after);

// For callers not yet handed the document: the same on the current one.
inline int32_t analyse_document(int32_t max_lines) {
    return analyse_document(cur_analysis(), cur_store(), max_lines);
}
inline void start_analysis(int32_t through) {
    start_analysis(cur_analysis(), cur_store(), through);
}
inline int32_t analysis_front() {
    return analysis_front(cur_analysis());
}
inline void advance_analysis(int32_t through, int64_t budget) {
    advance_analysis(cur_analysis(), cur_store(), through, budget);
}
inline void finish_analysis() {
    finish_analysis(cur_analysis(), cur_store());
}
inline void note_change(int32_t number, int32_t added) {
    note_change(cur_analysis(), number, added);
}
inline bool reanalysis_pending() {
    return reanalysis_pending(cur_analysis());
}
inline void reanalyse(int32_t through, int64_t budget, int32_t* first_done, int32_t* last_done) {
    reanalyse(cur_analysis(), cur_store(), through, budget, first_done, last_done);
}
inline void take_live_flags() {
    take_live_flags(cur_analysis(), cur_store());
}
inline LexCarry start_state(int32_t number) {
    return start_state(cur_analysis(), cur_store(), number);
}
inline void remember_state(int32_t number, const LexCarry& state) {
    remember_state(cur_analysis(), cur_store(), number, state);
}
inline bool keep_state(Line* line) {
    return keep_state(cur_analysis(), cur_store(), line);
}
inline void note_edits(const DocChange& change) {
    note_edits(cur_analysis(), change);
}
inline void note_line_edit(int32_t number, int32_t at, int32_t removed, int32_t inserted,
                           uint64_t before, uint64_t after) {
    note_line_edit(cur_analysis(), number, at, removed, inserted, before, after);
}
