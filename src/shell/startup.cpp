// Start-up, and the two ways the program ends: leaving and fatal errors.
#include "shell/startup.h"

#include "analysis/analyse.h"
#include "analysis/filters.h"
#include "analysis/lexer.h"
#include "analysis/syntax.h"
#include "console/console.h"
#include "screen/colours.h"
#include "screen/columns.h"
#include "screen/cursor.h"
#include "screen/partner.h"
#include "screen/rows.h"
#include "screen/shown_codes.h"
#include "screen/status.h"
#include "screen/view.h"
#include "shell/check.h"
#include "shell/editor.h"
#include "shell/emergency.h"
#include "shell/files.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "shell/nesting.h"
#include "shell/on_disk.h"
#include "store/alloc.h"
#include "store/block.h"
#include "store/chars.h"
#include "store/document.h"
#include "store/history.h"
#include "store/lines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

void write_stdout(const std::string& text) {
    ShellState& sh = cur_shell();
    if (sh.exit_throws) {
        sh.stdout_capture += text;
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void end_program(int status) {
    ShellState& sh = cur_shell();
    if (sh.exit_throws) throw ProgramExit{status, sh.stdout_capture};
    std::fflush(stdout);
    std::exit(status);
}

void fatal_error(const char* message) {
    // Unsaved changes are not lost with the program: they go to the
    // emergency copy, as on a hang-up.
    std::string notice = emergency_notice();
    console::clrscr();
    console::end_terminal();
    write_stdout(std::string(message) + "\n");
    if (!notice.empty()) {
        std::fputs(notice.c_str(), stderr);
        std::fflush(stderr);
    }
    end_program(1);
}

void shutdown_editor() {
    // The document is not released line by line: on a big file that would
    // take longer than all the rest of leaving, and the process's memory
    // goes back whole when it ends.
    whole_window();
    console::clrscr();
    console::flush();
    console::end_terminal();
    console::clear_terminal_screen();
    write_stdout(std::string(farewell_text) + "\n");
    end_program(0);
}

// Loads the named file (or the empty document) into the empty document, with
// the fallback to "abc" when memory runs out.
static void load_document(const char* name) {
    DocStore& d = cur_store();
    bool name_given = name != nullptr;
    // Without a name nothing is opened: the document is one empty line.
    d.file_name = name_given ? name : "";
    d.line_count = 0;
    while (d.line_count == 0) {
        // The lines past the first window are made once it shows.
        d.line_count = load_file(d.file_name, 2 * cur_view().text_rows + 2);
        if (d.line_count != 0) break;
        if (!name_given) fatal_error("Not enough memory to run this program!");
        show_message(" There is not enough free memory to load this file!  Press any key... ");
        name_given = false;
        d.file_name = "abc";
    }
    // A file the document cannot hold leaves it empty under the file's name
    // (which a save will not write over).
    report_load(d.file_name, d.load_error);
    if (!name_given) d.file_name = "noname.lsp";
    offer_recovery();
}

void start_editor(const char* name) {
    // The line table comes first, before anything of a document.
    if (!reserve_lines(1)) fatal_error("There is not enough memory to run this program!");
    cur_store().hold_codes = hold_shown_codes;
    // Lines are read as UTF-8 where the terminal shows it, else byte by byte.
    console::con.text_utf8 = console::takes_utf8() ? 1 : 0;
    fit_to_console();
    load_document(name);
    cur_analysis().syntax = syntax_for_document(cur_editor().forced_syntax);
    show_document();
}

void show_document() {
    // The first window is analysed and shown on the terminal; the rest of
    // the document is analysed while no key waits. A hiding filter needs
    // every line's flags before the rows are laid out. A big file's lines
    // past the first window are made after it shows.
    const bool filtered = cur_filters().hide_comments || cur_filters().hide_matched;
    if (filtered) finish_load();
    // A highlighted pair of the document this one replaced goes with it.
    cur_view().pair_marks = {};
    start_analysis(filtered ? INT32_MAX : cur_view().text_rows);
    setup_screen();
    console::flush();
    if (finish_load()) {
        // The file turned out not to be CR LF: the lines shown got their CRs back.
        start_analysis(cur_view().text_rows);
        setup_screen();
        console::flush();
    }
    nesting_new_document();
}

void open_at(int32_t line, int32_t column) {
    if (line > 0) show_line_at_top(std::min(line, cur_store().line_count));
    if (column > 0) {
        const Line* l = cursor_line();
        set_col(message_index(line_text(l), line_len(l), column) + 1);
    }
}

void use_editor(Editor& ed) {
    point_bridges(ed);
    fit_to_console();
}
