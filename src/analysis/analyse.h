// The analysis of the document in its syntax: the whole of it (start-up,
// F3, F5), and again after each change, from the changed line on until the
// lexer's state at a line start is what it was before.
#pragma once

#include "store/lines.h"

#include <cstdint>

// The lexer's state after the last line; written by every pass that reaches it.
extern LexCarry end_carry;

// Analyses max_lines lines from `first` (line 1) in the current syntax (0:
// all of them): codes, flags and the state at every line start. The classic
// syntax is analyse_lines exactly. Returns as analyse_lines does. A pass over
// the whole document leaves nothing to re-analyse.
int32_t analyse_document(Line* first, int32_t max_lines);

// Lines changed from line `number` on, and `added` lines more stand there
// than before (negative: fewer), as the document reports a change. Every
// line whose text changed is that line or a fresh record, whose state was
// never analysed. What follows must be analysed again.
void note_change(int32_t number, int32_t added);
// True while some lines wait to be analysed again.
bool reanalysis_pending();
// Analyses waiting lines again, at least through line `through` (or until
// the states agree), then further while fewer than `budget` bytes have been
// lexed. `hint` is a line of the list numbered hint_number, from which the
// lines are found. Sets *first_done and *last_done to the first and last
// line numbers lexed (0 when none). In the dialects the lines get fresh codes
// (their marks go) and live_no_code; in classic syntax only the states are
// kept up to date, the codes shown stay as they are until F5: a line whose
// state changes first keeps its codes as its own (store/kept_codes.h).
void reanalyse(int32_t through, int64_t budget, Line* hint, int32_t hint_number,
               int32_t* first_done, int32_t* last_done);
// In the dialects, the filters' flags take the analysis as the text stands
// now (the toggles call it, so visibility changes only there and at F5).
// Analyses whatever waits first. Nothing happens in classic syntax.
void take_live_flags(Line* hint, int32_t hint_number);

void analyse_reset();
