// The nesting at work while editing: the analysis again after every change,
// the rest of it while no key waits, the highlighted pair of brackets, and
// the commands Ctrl-Q [, Ctrl-Q ] and Ctrl-Q P.
#pragma once

#include <cstdint>

// What after_key keeps from one key to the next: where the cursor stood,
// the highlight and the row still to draw, the note of Ctrl-Q P.
struct NestingAfterKey {
    int note_fresh = 0; // 1 from Ctrl-Q P's note until the next key has been done
    int pair_waits = 0; // 1 while the highlight waits for the analysis to be done
    // Where the cursor stood after the last key (line 0: no row was shown).
    int32_t last_number = 0;
    int last_index = 0;
    // A line whose row is drawn when the key's analysis is done (0: none).
    int32_t line_to_draw = 0;
    // The lines the analysis gave new colours since another view last drew
    // them (first 0: none).
    int32_t recoloured_first = 0, recoloured_last = 0;
};

// After every command: the analysis again from what the command changed (at
// least through the window, which is redrawn when its colours changed), the
// pair under the cursor highlighted when the cursor or the text moved, and a
// note of Ctrl-Q P cleared.
void after_key();
// Draws the row of line `number` when the key's analysis is done. In the
// dialects an edited line is lexed again then, and drawn from its new codes:
// once, not twice. In the classic syntax it is drawn at once.
void draw_line_after_key(int32_t number);
// A new document is shown: in the dialects the pair under the cursor is
// highlighted; in the classic syntax nothing is until the cursor moves or
// the text changes.
void nesting_new_document();
// Lexes what waits again through the window's last row; the rows of lines
// that got new colours are drawn again.
void analyse_window();
// Highlights the bracket under the cursor with its partner (or neither).
void show_cursor_pair();
// True while some of the analysis waits: lines to analyse again after a
// change, or the rest of a newly shown document.
bool analysis_waits();
// Some of the analysis still waiting; the command loop calls it while no key
// waits.
void analyse_some();
// Finishes what is left of the analysis, so every line's lex_start (and in
// a newly shown document its codes and flags) is right for the text as it
// stands.
void bring_analysis_up_to_date();
// Ctrl-Q [ and Ctrl-Q ]: to the partner of the bracket under the cursor.
// -1 when the cursor stands on none or it has no partner.
int goto_partner();
// Ctrl-Q P: to the first nesting problem, which the mode line then names;
// pressed again while that note shows, to the next one (after the last, the
// first again); " Nesting is balanced.  Press any key to continue..." when
// there is none.
int goto_problem();
// F7, F8, F9: the filters take the analysis as the text stands now, then the
// filter is switched.
void toggle_com_now();
void toggle_mat_now();
void toggle_compress_now();
// After a command that analysed the lines anew: when COMPRESS was on (`had`)
// and the rows turned it off because no line was left to show, says so.
void say_if_compress_dropped(int had);
