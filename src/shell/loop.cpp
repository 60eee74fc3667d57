// The command loop and the key tables: control codes, extended keys and
// the Ctrl-Q quick commands.
#include "shell/loop.h"

#include "analysis/analyse.h"
#include "analysis/filters.h"
#include "analysis/lexer.h"
#include "analysis/syntax.h"
#include "console/console.h"
#include "screen/colours.h"
#include "screen/cursor.h"
#include "screen/found.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "screen/view_filters.h"
#include "screen/word_motion.h"
#include "shell/blocks.h"
#include "shell/documents.h"
#include "shell/edit.h"
#include "shell/editor.h"
#include "shell/files.h"
#include "shell/find.h"
#include "shell/form_keys.h"
#include "shell/indent_keys.h"
#include "shell/mouse.h"
#include "shell/nesting.h"
#include "shell/on_disk.h"
#include "shell/paste.h"
#include "shell/startup.h"
#include "shell/undo.h"
#include "shell/views.h"
#include "store/document.h"
#include "store/history.h"
#include "store/lines.h"

#include <cctype>
#include <string>

void mark_modified() {
    cur_store().saved = 0;
    cur_view().dirty_modified = 1;
    update_status();
}

namespace {

void modified_if_done(int result) {
    if (result == 0) mark_modified();
}

// A page keeps one row of the old one in view; a window of one row pages by one.
int32_t page() {
    return cur_view().text_rows > 1 ? cur_view().text_rows - 1 : 1;
}
void page_forward() {
    scroll_rows(page());
}
void page_back() {
    scroll_rows(-page());
}
void cursor_up() {
    move_cursor(0, -1);
}
void cursor_down() {
    move_cursor(0, 1);
}
void cursor_left() {
    move_cursor(-1, 0);
}
void cursor_right() {
    move_cursor(1, 0);
}
void delete_at_cursor() {
    int result = 0;
    modified_if_done(balanced_delete(1, result) ? result : delete_char(1));
}
void delete_before_cursor() {
    int result = 0;
    modified_if_done(balanced_delete(0, result) ? result : delete_char(0));
}
void enter_key() {
    modified_if_done(indent_enter());
}
void remove_word() {
    modified_if_done(delete_word());
}
void ignore_result_word_left() {
    word_left();
}
void ignore_result_word_right() {
    word_right();
}
void tab_key() {
    modified_if_done(indent_tab());
}
void indent_form_key() {
    modified_if_done(indent_form());
}
template <int (*command)()> void form_key() {
    modified_if_done(command());
}
void balanced_key() {
    toggle_balanced();
}
constexpr auto kill_form = form_key<form_kill>;
constexpr auto wrap_form = form_key<form_wrap>;
constexpr auto splice_form = form_key<form_splice>;
constexpr auto raise_form = form_key<form_raise>;
constexpr auto transpose_forms = form_key<form_transpose>;
constexpr auto slurp_forward = form_key<form_slurp_forward>;
constexpr auto slurp_back = form_key<form_slurp_backward>;
constexpr auto barf_forward = form_key<form_barf_forward>;
constexpr auto barf_back = form_key<form_barf_backward>;
constexpr auto over_form = form_key<form_over>;
constexpr auto back_form = form_key<form_back>;
constexpr auto out_of_list = form_key<form_out>;
constexpr auto into_list = form_key<form_into>;
void paste() {
    paste_command();
}
void ignore_result_repeat() {
    repeat_last();
}
void ignore_result_quick() {
    quick_command();
}

// Ctrl-N: split the cursor line in place; the cursor stays.
void split_in_place() {
    modified_if_done(split_at_cursor());
}

// Ctrl-W: the window moves one line towards line 1, the cursor keeps its line.
void scroll_back_one() {
    if (top_number() <= 1) return;
    scroll_rows(-1);
    if (cur_view().cursor.row < cur_view().rows_shown) move_cursor(0, 1);
}

// Ctrl-Z: the window moves one line towards the end, the cursor keeps its line.
void scroll_forward_one() {
    if (bottom_number() >= cur_store().line_count) return;
    scroll_rows(1);
    if (cur_view().cursor.row > 1) move_cursor(0, -1);
}

// Ctrl-Y: the last line of the document is never deleted with this key.
void remove_line() {
    modified_if_done(delete_cursor_line());
}

// F3: another file as a new document, or the document of that file.
void open_other() {
    const int had = cur_filters().compress;
    if (open_command()) say_if_compress_dropped(had);
}
void next_doc() {
    next_document(1);
}
void previous_doc() {
    next_document(-1);
}

// F5: analyse the whole document again and redraw.
void analyse_again() {
    const int had = cur_filters().compress;
    analyse_document(0);
    refresh_view();
    redraw_views();
    say_if_compress_dropped(had);
}

void leave() {
    exit_editor();
}
void show_mode_bar() {
    update_mode_bar();
}
void numbers() {
    toggle_numbers();
}
void to_bol() {
    cursor_to_bol();
}
void to_eol() {
    cursor_to_eol();
}
void insert_toggle() {
    toggle_insert();
}
// F2: the save, then what was saved, on the mode line until the next key.
void save() {
    DocStore& d = cur_store();
    if (!save_file()) return;
    const std::string lines = " (" + std::to_string(d.line_count) + " lines). ";
    show_mode_notice(with_name(" Saved ", d.file_name, lines.c_str()));
}
void undo() {
    undo_command();
}
void block_key() {
    modified_if_done(block_command());
}

struct KeyBinding {
    int code;
    void (*run)();
};

// Each key table below is a constant of the function that looks a key up in
// it: no table is kept anywhere as state.
template <size_t N> void run_binding(const KeyBinding (&table)[N], int code) {
    for (const KeyBinding& b : table)
        if (b.code == code) {
            b.run();
            return;
        }
}

// Control codes 1..127 (codes not listed do nothing).
void run_control_key(int code) {
    static constexpr KeyBinding control_keys[] = {
        {1, ignore_result_word_left},  // Ctrl-A
        {3, page_forward},             // Ctrl-C
        {4, cursor_right},             // Ctrl-D
        {5, cursor_up},                // Ctrl-E
        {6, ignore_result_word_right}, // Ctrl-F
        {7, delete_at_cursor},         // Ctrl-G
        {8, delete_before_cursor},     // Ctrl-H, Backspace
        {9, tab_key},                  // Tab
        {11, block_key},               // Ctrl-K prefix
        {12, ignore_result_repeat},    // Ctrl-L
        {13, enter_key},               // Enter
        {14, split_in_place},          // Ctrl-N
        {15, views_command},           // Ctrl-O prefix
        {17, ignore_result_quick},     // Ctrl-Q prefix
        {18, page_back},               // Ctrl-R
        {19, cursor_left},             // Ctrl-S
        {20, remove_word},             // Ctrl-T
        {21, undo},                    // Ctrl-U
        {22, insert_toggle},           // Ctrl-V
        {23, scroll_back_one},         // Ctrl-W
        {24, cursor_down},             // Ctrl-X
        {25, remove_line},             // Ctrl-Y
        {26, scroll_forward_one},      // Ctrl-Z
        {27, leave},                   // Esc
        {127, delete_before_cursor},   // Ctrl-Backspace
    };
    run_binding(control_keys, code);
}

// Extended keys by scan code (F4, F10 and the rest are not bound).
void run_extended_key(int scan) {
    static constexpr KeyBinding extended_keys[] = {
        {16, indent_form_key},           // Alt-Q
        {17, wrap_form},                 // Alt-W
        {19, raise_form},                // Alt-R
        {20, transpose_forms},           // Alt-T
        {26, barf_back},                 // Alt-{ (Alt-[)
        {27, barf_forward},              // Alt-} (Alt-])
        {31, splice_form},               // Alt-S
        {37, kill_form},                 // Alt-K
        {48, balanced_key},              // Alt-B
        {25, previous_doc},              // Alt-P
        {38, list_documents},            // Alt-L
        {45, leave},                     // Alt-X
        {49, next_doc},                  // Alt-N
        {59, show_mode_bar},             // F1
        {60, save},                      // F2
        {61, open_other},                // F3
        {63, analyse_again},             // F5
        {64, numbers},                   // F6
        {65, toggle_com_now},            // F7
        {66, toggle_mat_now},            // F8
        {67, toggle_compress_now},       // F9
        {71, to_bol},                    // Home
        {72, cursor_up},                 // Up
        {73, page_back},                 // PgUp
        {75, cursor_left},               // Left
        {77, cursor_right},              // Right
        {79, to_eol},                    // End
        {80, cursor_down},               // Down
        {81, page_forward},              // PgDn
        {82, insert_toggle},             // Ins
        {83, delete_at_cursor},          // Del
        {108, toggle_colour},            // Alt-F5
        {115, ignore_result_word_left},  // Ctrl-Left
        {116, ignore_result_word_right}, // Ctrl-Right
        {117, cursor_to_bottom_row},     // Ctrl-End
        {118, goto_bottom},              // Ctrl-PgDn
        {119, cursor_to_top_row},        // Ctrl-Home
        {128, slurp_back},               // Alt-( (Alt-9)
        {129, slurp_forward},            // Alt-) (Alt-0)
        {132, goto_top},                 // Ctrl-PgUp
        {152, out_of_list},              // Alt-Up
        {155, back_form},                // Alt-Left
        {157, over_form},                // Alt-Right
        {160, into_list},                // Alt-Down
        {console::paste_scan, paste},    // a paste from the terminal
        {console::mouse_scan, mouse_command},
    };
    run_binding(extended_keys, scan);
}

void delete_to_end_of_line() {
    modified_if_done(cut_to_eol());
}
void ignore_result_find() {
    find_command();
}
void ignore_result_replace() {
    replace_command();
}
void ignore_result_mark_all() {
    mark_all();
}
void ignore_result_goto() {
    goto_line();
}
void redo() {
    redo_command();
}
void to_block_start() {
    goto_block_start();
}
void to_block_end() {
    goto_block_end();
}

void ignore_result_partner() {
    goto_partner();
}
void ignore_result_problem() {
    goto_problem();
}

// Ctrl-Q followed by a letter, taken in lower case.
void run_quick_key(int letter) {
    static constexpr KeyBinding quick_keys[] = {
        {'[', ignore_result_partner}, // the partner of the bracket under the cursor
        {']', ignore_result_partner},
        {'a', ignore_result_replace}, // replace
        {'b', to_block_start},
        {'c', goto_bottom},
        {'d', to_eol},
        {'e', cursor_to_top_row},
        {'f', ignore_result_find}, // find
        {'g', ignore_result_goto}, // go to line
        {'k', to_block_end},
        {'p', ignore_result_problem}, // the first nesting problem
        {'r', goto_top},
        {'s', to_bol},
        {'u', redo},
        {'v', ignore_result_mark_all}, // mark all
        {'x', cursor_to_bottom_row},
        {'y', delete_to_end_of_line},
    };
    run_binding(quick_keys, letter);
}

} // namespace

void dispatch_key(int k) {
    clear_mode_notice();
    clear_found(); // the match a search showed
    // Typing keeps the undo step open, so a run of it is one step.
    const bool typing = (k >= 32 && k <= 126) || k >= 128;
    if (!typing) history_close_step();
    const KeyStart start = views_before_key();
    if (k == 0) {
        run_extended_key(console::getch());
    } else if (k >= 32 && k <= 126) {
        int result = 0;
        if (balanced_char(k, result)) {
            if (result == 0) mark_modified();
        } else if (type_char(k) == 0 && cur_store().saved) {
            mark_modified();
        }
    } else if (k >= 128) {
        type_typed_character(k);
    } else {
        run_control_key(k);
    }
    if (!typing) history_close_step();
    const DocChange change = cur_store().change;
    after_key();
    note_changes(cur_editor());
    views_after_key(start, change);
}

void command_loop() {
    for (;;) {
        // What is left of the analysis is done while no key waits, once the
        // last key's result shows.
        if (analysis_waits()) console::show_if_idle();
        while (analysis_waits() && !console::key_waiting()) {
            analyse_some();
            views_after_analysis();
        }
        wait_watching_disk(cur_editor());
        dispatch_key(console::getch());
    }
}

int quick_command() {
    show_pending_keys("^Q");
    int k = console::getch();
    show_pending_keys("");
    if (k == 0) {
        console::getch();
        return 0;
    }
    if ((k >= 1 && k <= 31) || k == 127) k += 64;
    k = std::tolower(k);
    run_quick_key(k);
    return 0;
}
