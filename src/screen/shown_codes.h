// The attribute codes a line shows: made when it is drawn, from its text and
// the state where it begins, with the marks of Ctrl-Q V painted over them.
#pragma once

#include <cstdint>

struct Line;

// The codes the line shows, len of them and a 0, in a scratch row that the
// next call writes over. A line holding codes of its own shows those. With
// `upto`, only the codes of its first `upto` bytes at least are made; with
// `from`, those before byte `from` may be left unmade.
const unsigned char* shown_codes(const Line* line, int32_t upto = INT32_MAX, int32_t from = 0);
// A line this long is drawn from the codes of the bytes up to the window's
// right edge, not of the whole line.
constexpr int32_t long_shown = 1 << 16;
// In classic syntax the codes a line shows stay as the last whole analysis
// made them, through edits: before the text of an analysed line changes it
// keeps them, marks and all, as codes of its own. Does nothing in the
// dialects, whose lines are lexed again after each change. False when memory
// ran out. The document calls it (hold_codes).
// With `after`, the line is the one after those an edit changes: it keeps
// its state (keep_state); in classic syntax, where it could not, it and the
// lines after it up to the next that keeps a state keep their codes.
bool hold_shown_codes(Line* line, bool after);
