// A view: a window on one document, with its own cursor, rows, gutter and
// filters. The screen's state that no view owns (colours, the mode line,
// the scratch rows) is the Screen's.
#pragma once

#include "analysis/doc_analysis.h"
#include "console/console.h"
#include "screen/colours.h"
#include "screen/columns.h"
#include "screen/found.h"
#include "screen/partner.h"
#include "search/document.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Where a view's cursor stands.
struct Cursor {
    int row = 1;   // window row, 1..rows_shown
    int col = 1;   // display column from 1; may lie past the end of the line
    int index = 0; // the byte index in the line that edits use: a character's
                   // start, or past the end one byte a column
    // The display column (from 1) that Up, Down and paging aim for: the
    // column the cursor last took by a move along its line.
    int goal = 1;
};

struct View {
    Document* doc = nullptr; // the document shown; never null in an editor's view
    Filters filters;
    Cursor cursor;

    // The window: its status line is screen row `top`, its text rows follow.
    int top = 1;
    int text_rows = console::screen_rows - 2; // rows of the text window
    int right_edge = console::screen_cols;    // rightmost screen column text may occupy
    int show_numbers = 1; // 1: line numbers in a gutter; changed by toggle_numbers
    int gutter_width = 6; // the gutter's width when numbers are shown
    int gutter = 6;       // current gutter width: gutter_width or 0
    // Window row i + 1 shows line number row_number[i]; the first rows_shown
    // entries are in use.
    std::vector<int32_t> row_number = std::vector<int32_t>(console::screen_rows);
    int rows_shown = 0;
    // The display column shown in the window's first text column: the window
    // moves sideways by thirds of its width when the cursor passes an edge
    // (put_cursor), and back to 0 when the cursor reaches column 1.
    Column left_col;
    // The window's rows were left undrawn while keys waited; they are drawn
    // whole once no key waits, in the colour the first of them would have
    // been drawn in.
    bool rows_owed = false;
    int owed_attr = 0;

    // The bracket under the cursor and its partner, both none when the
    // cursor stands on no bracket with a partner. Set by show_pair.
    std::array<PairMark, 2> pair_marks{};
    // The columns kept inside the long line last walked along.
    ColumnMarks column_marks;
    FoundSpan found; // the match a search found, until the next key

    // 1 while another view on the screen has the keys: the status line is
    // drawn in colour_bar_other.
    int dim_bar = 0;

    // The status line's refresh flags: 1 = the field must be redrawn.
    int dirty_status_bar = 1, dirty_position = 1, dirty_name = 1, dirty_insert = 1,
        dirty_modified = 1;
};

struct Screen {
    // The mode line's refresh flags: 1 = the field must be redrawn.
    // dirty_edit_mode is never cleared: the editing mode is redrawn at every
    // mode-bar update.
    int dirty_mode_bar = 1, dirty_com = 1, dirty_mat = 1, dirty_compress = 1, dirty_edit_mode = 1;
    // The mode line's syntax field (columns 2 to 28): the document's syntax,
    // or mode_note while that is not empty; redrawn with the bar or when
    // flagged.
    int dirty_syntax = 1;
    std::string mode_note; // what Ctrl-Q P found; cleared at the next key
    // The notice over the mode line; empty when none is up.
    std::string notice;
    // The first key of a two-key command, on the status line while its
    // second key is awaited.
    const char* pending_keys = "";
    // How typing goes in, shown by the status line: 1 insert, 0 overwrite;
    // changed by toggle_insert.
    int insert_mode = 1;
    // Balanced typing (brackets and quotes typed in pairs), shown by the
    // mode line; changed by Alt-B, on from the start with --balanced.
    int balanced = 0;

    int colour_on = 1; // 1: codes shown in their colours; changed by toggle_colour
    int tab_width = 8; // columns between tab stops; set by --tab-width

    // Scratch rows shared by the bars, the message line and the text window.
    console::Cell cell_row[scratch_cells];
    char text_scratch[scratch_cells]{};
    unsigned char attr_scratch[scratch_cells]{};
    std::vector<unsigned char> row_codes; // the scratch row of shown_codes
};

// The view and the screen the commands work on now: set by the shell
// whenever it shows another view (bridges while the screen's functions are
// not yet handed their objects).
extern View* current_view;
extern Screen* current_screen;
inline View& cur_view() {
    return *current_view;
}
inline Screen& cur_screen() {
    return *current_screen;
}
