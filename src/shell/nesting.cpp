#include "shell/nesting.h"

#include "analysis/analyse.h"
#include "analysis/filters.h"
#include "analysis/nesting.h"
#include "analysis/syntax.h"
#include "screen/columns.h"
#include "screen/cursor.h"
#include "screen/partner.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "screen/view_filters.h"
#include "shell/editor.h"
#include "shell/find.h"
#include "shell/message.h"
#include "store/document.h"
#include "store/history.h"
#include "store/lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Bytes lexed after a change beyond the window before the key's work is done,
// and in each step while no key waits.
constexpr int64_t step_bytes = 256 * 1024;

bool is_bracket(char c) {
    const char* set = cur_analysis().syntax == syntax_classic ? "()" : "()[]{}";
    return c != '\0' && std::strchr(set, c) != nullptr;
}

// Draws again the rows of the window that show lines first to last.
void redraw_lines(int32_t first, int32_t last) {
    NestingAfterKey& after = cur_shell().nesting;
    for (int i = 0; i < cur_view().rows_shown; i++) {
        if (cur_view().row_number[i] < first || cur_view().row_number[i] > last) continue;
        if (cur_view().row_number[i] == after.line_to_draw) after.line_to_draw = 0;
        draw_row(i + 1);
    }
    show_cursor();
}

// Lexes what waits, through line `through` at least; the rows of lines that
// got new colours are drawn again.
void analyse_through(int32_t through, int64_t budget) {
    if (!reanalysis_pending()) return;
    int32_t first = 0, last = 0;
    reanalyse(through, budget, &first, &last);
    NestingAfterKey& after = cur_shell().nesting;
    const bool classic = cur_analysis().syntax == syntax_classic;
    if (first != 0 && !classic) {
        after.recoloured_first =
            after.recoloured_first == 0 ? first : std::min(after.recoloured_first, first);
        after.recoloured_last = std::max(after.recoloured_last, last);
    }
    if (cur_view().rows_shown > 0 && !classic && first != 0 && first <= bottom_number() &&
        last >= top_number())
        redraw_lines(first, last);
}

// Every line analysed: what waits again, then the rest of the document.
void analyse_all() {
    analyse_through(cur_store().line_count, INT64_MAX);
    advance_analysis(INT32_MAX, 0);
}

void take_flags() {
    take_live_flags();
}

} // namespace

void show_cursor_pair() {
    NestingAfterKey& after = cur_shell().nesting;
    PairMark a, b;
    // While lines wait to be analysed the pair is looked for once they are
    // done, so no key waits for the whole document.
    after.pair_waits = analysis_waits();
    Line* line = cur_view().rows_shown > 0 ? cursor_line() : nullptr;
    if (line != nullptr && !after.pair_waits && cur_view().cursor.index < line_len(line) &&
        is_bracket(line_text(line)[cur_view().cursor.index])) {
        BracketAt p;
        if (find_partner(line, cursor_number(), cur_view().cursor.index, cur_analysis().syntax,
                         p)) {
            a = PairMark{cursor_number(), cur_view().cursor.index};
            b = PairMark{p.number, p.index};
        }
    }
    show_pair(a, b);
}

void nesting_new_document() {
    NestingAfterKey& after = cur_shell().nesting;
    cur_view().pair_marks = {};
    after.last_number = cur_view().rows_shown > 0 ? cursor_number() : 0;
    after.last_index = cur_view().cursor.index;
    // In the dialects the pair shows at once; the classic syntax's first
    // screen stays as it always was until the cursor moves.
    if (cur_analysis().syntax != syntax_classic) show_cursor_pair();
}

void after_key() {
    DocStore& d = cur_store();
    NestingAfterKey& after = cur_shell().nesting;
    if (after.note_fresh) {
        after.note_fresh = 0;
    } else if (!cur_screen().mode_note.empty()) {
        cur_screen().mode_note.clear();
        cur_screen().dirty_syntax = 1;
        update_mode_bar();
    }
    const bool changed = d.change.number != 0;
    if (changed) {
        note_edits(d.change);
        if (d.change.changes == 1 && d.change.line_index >= 0)
            follow_column_marks(d.change.number, d.change.line_index, d.change.serial_before,
                                d.change.serial_after);
        doc_change_clear();
    }
    if (cur_view().rows_shown > 0) analyse_through(bottom_number(), step_bytes);
    if (after.line_to_draw != 0) redraw_lines(after.line_to_draw, after.line_to_draw);
    after.line_to_draw = 0;
    // The highlight follows the cursor and the text; a key that moved
    // nothing leaves the screen as it was.
    const int32_t at = cur_view().rows_shown > 0 ? cursor_number() : 0;
    if (changed || at != after.last_number || cur_view().cursor.index != after.last_index)
        show_cursor_pair();
    after.last_number = at;
    after.last_index = cur_view().cursor.index;
    if (history_take_dropped()) {
        cur_screen().mode_note = "Oldest undo steps dropped";
        cur_screen().dirty_syntax = 1;
        update_mode_bar();
    }
}

void analyse_window() {
    if (cur_view().rows_shown > 0) analyse_through(bottom_number(), step_bytes);
}

bool analysis_waits() {
    return reanalysis_pending() || analysis_front() != 0;
}

void draw_line_after_key(int32_t number) {
    NestingAfterKey& after = cur_shell().nesting;
    if (cur_analysis().syntax == syntax_classic) {
        redraw_lines(number, number);
        return;
    }
    if (after.line_to_draw != 0 && after.line_to_draw != number)
        redraw_lines(after.line_to_draw, after.line_to_draw);
    after.line_to_draw = number;
}

void analyse_some() {
    // Lines analysed before are brought up to date before the front moves
    // on, so it moves from the state the text gives now.
    if (reanalysis_pending()) {
        analyse_through(0, step_bytes);
    } else {
        advance_analysis(0, step_bytes);
    }
    if (cur_shell().nesting.pair_waits && !analysis_waits()) show_cursor_pair();
}

void bring_analysis_up_to_date() {
    analyse_all();
}

int goto_partner() {
    if (cur_view().rows_shown == 0) return -1;
    const Line* line = cursor_line();
    if (cur_view().cursor.index >= line_len(line) ||
        !is_bracket(line_text(line)[cur_view().cursor.index]))
        return -1;
    // The analysis may make lines keep their state: the handle is taken again.
    analyse_all();
    BracketAt p;
    if (!find_partner(cursor_line(), cursor_number(), cur_view().cursor.index,
                      cur_analysis().syntax, p))
        return -1;
    show_match(Match{p.number, p.index});
    return 0;
}

int goto_problem() {
    analyse_all();
    // Pressed again while the note of the last press names the problem at
    // the cursor: the next problem, and after the last one the first again.
    Problem p;
    if (!cur_screen().mode_note.empty() && cur_view().rows_shown > 0) {
        const int32_t number = cursor_number();
        const Problem here =
            find_problem(line_at(1), cur_analysis().syntax, number, cur_view().cursor.index - 1);
        if (here.number == number && here.index == cur_view().cursor.index &&
            problem_text(here) == cur_screen().mode_note)
            p = find_problem(line_at(1), cur_analysis().syntax, number, cur_view().cursor.index);
    }
    if (p.kind == problem_none) p = find_problem(line_at(1), cur_analysis().syntax);
    if (p.kind == problem_none) {
        show_message(" Nesting is balanced.  Press any key to continue...");
        return 0;
    }
    show_match(Match{p.number, p.index});
    cur_screen().mode_note = problem_text(p);
    cur_shell().nesting.note_fresh = 1;
    cur_screen().dirty_syntax = 1;
    update_mode_bar();
    return 0;
}

namespace {

// A filter key that would leave no line to show is refused with a notice,
// and nothing changes: the lines keep the flags they had.
void toggle_unless_empty(int com, int mat, int comp, void (*toggle)()) {
    finish_load();
    finish_analysis();
    if (!leaves_a_line(com, mat, comp, cur_analysis().syntax != syntax_classic)) {
        show_message(" No line would be left to show.  Press any key... ");
        return;
    }
    take_flags();
    toggle();
}

} // namespace

void toggle_com_now() {
    toggle_unless_empty(!cur_filters().hide_comments, cur_filters().hide_matched,
                        cur_filters().compress, toggle_com);
}
void toggle_mat_now() {
    toggle_unless_empty(cur_filters().hide_comments, !cur_filters().hide_matched,
                        cur_filters().compress, toggle_mat);
}
void toggle_compress_now() {
    toggle_unless_empty(cur_filters().hide_comments, cur_filters().hide_matched,
                        !cur_filters().compress, toggle_compress);
}

void say_if_compress_dropped(int had) {
    if (had && !cur_filters().compress)
        show_message(" No line is left to show: COMPRESS is off.  Press any key... ");
}
