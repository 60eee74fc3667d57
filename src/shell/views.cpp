#include "shell/views.h"

#include "console/console.h"
#include "screen/colours.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "screen/views.h"
#include "shell/editor.h"
#include "shell/nesting.h"
#include "store/lines.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace {

// The work is done on view i with the bridges pointed at it, then they point
// back at the current view. The console's window is the view's meanwhile.
template <typename F> void in_view(Editor& ed, int i, F work) {
    const int was = ed.current;
    if (i == was) {
        work();
        return;
    }
    ed.current = i;
    point_bridges(ed);
    text_window();
    work();
    ed.current = was;
    point_bridges(ed);
    text_window();
}

int shown_views(const Editor& ed) {
    return views_fitting(ed.view_count, console::rows());
}

void dirty_status(View& v) {
    v.dirty_status_bar = v.dirty_position = v.dirty_name = v.dirty_insert = v.dirty_modified = 1;
}

void dirty_mode_line() {
    Screen& s = cur_screen();
    s.dirty_mode_bar = s.dirty_com = s.dirty_mat = s.dirty_compress = s.dirty_edit_mode = 1;
    s.dirty_syntax = 1;
}

// Shares the rows between the views shown and draws everything again: the
// other view first, the current one last, so the console's cursor ends in it.
void lay_out_again(Editor& ed) {
    const int shown = shown_views(ed);
    lay_out_views(ed.views, shown, ed.current);
    whole_window();
    console::textcolor(screen_fg);
    console::textbackground(screen_bg);
    console::clrscr();
    if (shown == 2) in_view(ed, 1 - ed.current, redraw_resized_view);
    redraw_resized_view();
    dirty_mode_line();
    update_mode_bar();
    console::con.idle_hook = draw_waiting_views;
}

void split(Editor& ed) {
    if (ed.view_count == 2) return;
    const View& now = ed.view();
    View& added = ed.views[1 - ed.current];
    // The new view shows the same document at the same place.
    added = now;
    added.pair_marks = {};
    added.rows_owed = false;
    added.dim_bar = 1;
    ed.view_count = 2;
    ed.shell.nesting.recoloured_first = ed.shell.nesting.recoloured_last = 0;
    lay_out_again(ed);
}

void unsplit(Editor& ed) {
    if (ed.view_count == 1) return;
    ed.view_count = 1;
    ed.view().dim_bar = 0;
    lay_out_again(ed);
}

// View i gets the keys: the status lines change colours, the mode line
// shows its filters.
void make_current(Editor& ed, int i) {
    if (i == ed.current) return;
    View& was = ed.view();
    was.dim_bar = 1;
    dirty_status(was);
    if (shown_views(ed) == 2) in_view(ed, i == 0 ? 1 : 0, update_status);
    ed.current = i;
    point_bridges(ed);
    ed.view().dim_bar = 0;
    dirty_status(ed.view());
    if (shown_views(ed) < 2) {
        // Only one view fits: the other takes its place.
        lay_out_again(ed);
        return;
    }
    text_window();
    update_status();
    dirty_mode_line();
    update_mode_bar();
    put_cursor();
}

// The view whose window or status line holds screen row y; -1 for none.
int view_at(const Editor& ed, int y) {
    const int shown = shown_views(ed);
    for (int i = 0; i < 2; i++) {
        const View& v = ed.views[i];
        if ((shown == 2 || i == ed.current) && y >= v.top && y <= v.top + v.text_rows) return i;
    }
    return -1;
}

bool same_block(const Block& a, const Block& b) {
    return a.start.number == b.start.number && a.start.index == b.start.index &&
           a.end.number == b.end.number && a.end.index == b.end.index && a.hidden == b.hidden;
}

// The row showing line `number`, or the nearest one.
int row_showing(const View& v, int32_t number) {
    for (int i = 0; i < v.rows_shown; i++)
        if (v.row_number[i] >= number) return i + 1;
    return std::max(v.rows_shown, 1);
}

// The other view takes the places the edit moved: its rows are built again
// when lines came or went, and the rows from the first changed line on are
// drawn (only the changed line's after an edit within one line).
void follow_edit(const std::vector<TextPlace>& places, const DocChange& change, bool shown) {
    View& v = cur_view();
    const int32_t count = cur_store().line_count;
    const int32_t top = std::clamp(places[1].number, 1, count);
    const int32_t at = std::clamp(places[0].number, 1, count);
    const bool moved = top != v.row_number[0];
    if (change.structure || moved) build_rows(top);
    v.cursor.row = row_showing(v, at);
    const int32_t to = change.structure || moved || change.changes != 1 || change.line_index < 0
                           ? INT32_MAX
                           : change.number;
    // Lines moved up or down the window show other numbers in every row.
    if (shown) draw_lines(moved ? 1 : change.number, to);
    // The highlighted pair may stand where the text changed: it goes.
    for (const PairMark& p : v.pair_marks)
        if (shown && p.number != 0 && (p.number < change.number || p.number > to))
            draw_lines(p.number, p.number);
    v.pair_marks = {};
    const int32_t index = cursor_number() == at ? places[0].index : v.cursor.index;
    if (shown) {
        set_col(index + 1);
    } else {
        v.cursor.index = index;
    }
}

} // namespace

void views_command() {
    show_pending_keys("^O");
    int k = console::getch();
    show_pending_keys("");
    if (k == 0) {
        console::getch();
        return;
    }
    Editor& ed = cur_editor();
    if (k == '2') split(ed);
    if (k == '1') unsplit(ed);
    if ((std::tolower(k) == 'o' || k == 15) && ed.view_count == 2) make_current(ed, 1 - ed.current);
}

KeyStart views_before_key() {
    KeyStart start;
    Editor& ed = cur_editor();
    if (ed.view_count < 2) return start;
    start.current = ed.current;
    start.block = ed.block;
    start.colour_on = ed.screen.colour_on;
    const View& other = ed.views[1 - ed.current];
    start.doc = ed.views[ed.current].doc;
    start.other_doc = other.doc;
    start.serial = start.doc->store.line_serial;
    if (other.doc == start.doc && other.rows_shown > 0) {
        const int32_t at = other.row_number[other.cursor.row - 1];
        start.following = &cur_store();
        start.following->followers = {TextPlace{at, other.cursor.index},
                                      TextPlace{other.row_number[0], 0}};
    }
    return start;
}

void views_after_key(const KeyStart& start, const DocChange& change) {
    Editor& ed = cur_editor();
    if (ed.view_count < 2) {
        // Ctrl-O 1: no view follows the edits any more.
        if (start.following == &ed.view().doc->store) start.following->followers.clear();
        return;
    }
    const int other = 1 - ed.current;
    const bool shown = shown_views(ed) == 2;
    NestingAfterKey& after = ed.shell.nesting;
    const bool same_doc = ed.views[other].doc == ed.views[ed.current].doc;
    View& o = ed.views[other];
    // The key closed or changed the document the other view showed, or
    // loaded its file again (its lines changed with no edit reported): it
    // shows the document from line 1.
    const bool reloaded = o.doc == start.doc && ed.view().doc == start.doc &&
                          o.doc->store.line_serial != start.serial && change.number == 0;
    if (start.other_doc != nullptr && start.current == ed.current &&
        (o.doc != start.other_doc || reloaded)) {
        o.cursor = Cursor{};
        o.left_col = Column{};
        o.pair_marks = {};
        o.row_number[0] = 1;
        o.rows_shown = 0;
        lay_out_again(ed);
        return;
    }
    // The places stay with the document they were handed to while a view
    // shows it (a closed one is shown by none).
    std::vector<TextPlace> places;
    if (start.following != nullptr &&
        (start.following == &ed.views[0].doc->store || start.following == &ed.views[1].doc->store))
        places.swap(start.following->followers);
    const bool follows = start.following != nullptr && o.doc == start.doc &&
                         ed.views[ed.current].doc == start.doc && start.current == ed.current &&
                         places.size() == 2 && change.number != 0;
    const int32_t first = after.recoloured_first, last = after.recoloured_last;
    after.recoloured_first = after.recoloured_last = 0;
    in_view(ed, other, [&] {
        if (follows) follow_edit(places, change, shown);
        if (!shown) return;
        if (same_doc && first != 0) draw_lines(first, last);
        // A new block, or the colours switched: every row again.
        if (!same_block(start.block, ed.block) || start.colour_on != ed.screen.colour_on)
            draw_lines(1, INT32_MAX);
        // The other view's own rows still waiting for the analysis.
        analyse_window();
        View& v = cur_view();
        v.dirty_modified = v.dirty_name = v.dirty_insert = 1;
        update_status();
    });
    // What that analysis gave new colours shows in this view too.
    if (after.recoloured_first != 0 && shown && same_doc)
        draw_lines(after.recoloured_first, after.recoloured_last);
    after.recoloured_first = after.recoloured_last = 0;
    if (shown) show_cursor();
    console::con.idle_hook = draw_waiting_views;
}

void views_after_analysis() {
    Editor& ed = cur_editor();
    if (ed.view_count < 2) return;
    KeyStart start;
    start.current = ed.current;
    start.block = ed.block;
    start.colour_on = ed.screen.colour_on;
    views_after_key(start, DocChange{});
}

void redraw_views() {
    Editor& ed = cur_editor();
    if (ed.view_count == 2) lay_out_again(ed);
}

void resize_views() {
    Editor& ed = cur_editor();
    if (ed.view_count < 2) {
        resize_view();
        return;
    }
    lay_out_again(ed);
}

bool take_view_at(int y) {
    Editor& ed = cur_editor();
    if (ed.view_count < 2) return view_at(ed, y) >= 0;
    const int i = view_at(ed, y);
    if (i < 0) return false;
    make_current(ed, i);
    return true;
}

bool scroll_other_view_at(int y, int count) {
    Editor& ed = cur_editor();
    const int i = view_at(ed, y);
    if (ed.view_count < 2 || i < 0 || i == ed.current) return false;
    in_view(ed, i, [count] { scroll_keeping_cursor(count); });
    show_cursor();
    return true;
}

void draw_waiting_views() {
    Editor& ed = cur_editor();
    const console::Frame now = console::frame();
    if (shown_views(ed) == 2) in_view(ed, 1 - ed.current, draw_waiting_rows);
    draw_waiting_rows();
    console::set_frame(now);
}
