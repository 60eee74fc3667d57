// Program entry: the command line, the terminal check, then the editor.
#include "analysis/syntax.h"
#include "console/console.h"
#include "screen/columns.h"
#include "screen/cursor.h"
#include "screen/view.h"
#include "shell/check.h"
#include "shell/cmdline.h"
#include "shell/documents.h"
#include "shell/editor.h"
#include "shell/emergency.h"
#include "shell/escape.h"
#include "shell/indent_files.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "shell/startup.h"

#include <cstdio>
#include <unistd.h>

// Turns the command line into one of several runs and ends with that run's exit status. The runs
// that need no terminal (help, version, check, indent) each return before the terminal test, so
// they work in pipes and scripts. What remains is the editor: settings are stored first, then the
// terminal starts, the first document opens, the further ones load, and control passes to the
// command loop for good. The usage text goes to the stream the caller passes.
static void print_usage(FILE* out) {
    // The joined literals are the format string itself, so a percent sign added to the text must
    // be doubled.
    std::fprintf(out,
                 "Usage: tessaly [FILE]...\n"
                 "       tessaly [OPTION]... [+LINE] FILE[:LINE[:COLUMN]] [FILE]...\n"
                 "       tessaly --check [--syntax NAME] FILE...\n"
                 "       tessaly --indent [--syntax NAME] [--tab-width N] FILE\n"
                 "       tessaly --indent --write [--syntax NAME] [--tab-width N] FILE...\n"
                 "A full-screen editor for LISP source that colours every parenthesis by its\n"
                 "nesting depth. Each FILE is a document of its own, the first one shown.\n"
                 "Without FILE it opens an empty document named noname.lsp.\n"
                 "  +LINE            open the first FILE at line LINE (past the end: the last\n"
                 "                   line)\n"
                 "  FILE:LINE[:COLUMN]\n"
                 "                   open FILE at LINE and COLUMN, when no file of the whole\n"
                 "                   name exists\n"
                 "  --syntax NAME    read FILE as classic, elisp, cl, scheme or clojure\n"
                 "                   (else its name decides: .el; .lisp .cl .asd; .scm .ss\n"
                 "                   .sld .sls .sps .rkt; .clj .cljs .cljc .edn)\n"
                 "  --check          print FILE:LINE:COLUMN: and what it is for every\n"
                 "                   nesting problem of each FILE, without a terminal\n"
                 "  --indent         print FILE with each line indented as its dialect\n"
                 "                   indents it (only leading blanks change)\n"
                 "  --write          with --indent: rewrite each FILE that changes, keeping\n"
                 "                   a backup as F2 does\n"
                 "  --no-mouse       leave the mouse to the terminal\n"
                 "  --balanced       type brackets and quotes in pairs (Alt-B)\n"
                 "  --tab-width N    tab stops every N columns (1 to 16, default 8)\n"
                 "  --help           show this text and exit\n"
                 "  --version        show the version and exit\n"
                 "Exit status: 0 when left normally, 1 on a fatal error, 2 for a malformed\n"
                 "command line. With --check: 0 when every file is balanced, 1 when one is\n"
                 "not, 2 when one cannot be read. With --indent: 0 when done, 1 when a file\n"
                 "could not be written, 2 when one cannot be read.\n");
}

int main(int argc, char** argv) {
    Editor editor;
    // Comes before the first cur_editor() or cur_screen() call below; keep it ahead of them.
    point_bridges(editor);
    CommandLine cl = parse_command_line(argc, argv);
    // Tested before help and version: if an error is set along with either, the error is printed
    // and the status is 2.
    if (!cl.error.empty()) {
        // The escaped copy is a temporary that lives until fprintf returns, so its c_str() is
        // valid for the call.
        std::fprintf(stderr, "tessaly: %s (try tessaly --help)\n",
                     escape_controls(cl.error).c_str());
        return 2;
    }
    if (cl.help) {
        print_usage(stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("%s\n", version_text);
        return 0;
    }
    if (cl.check) {
        if (cl.names.empty()) {
            std::fprintf(stderr, "tessaly: --check needs a file (try tessaly --help)\n");
            return 2;
        }
        return check_files(cl.names, cl.syntax);
    }
    if (cl.indent) {
        // Without --write just one name is accepted: two names give status 2 here, while the same
        // two with --write go on to indent_files.
        if (cl.names.empty() || (!cl.write && cl.names.size() > 1)) {
            std::fprintf(stderr, "tessaly: --indent needs one file, or --write and files (try "
                                 "tessaly --help)\n");
            return 2;
        }
        return indent_files(cl.names, cl.syntax, cl.tab_width, cl.write);
    }
    // Set before any document is opened, the first one or those loaded after it.
    cur_editor().forced_syntax = cl.syntax;
    // Both ends are needed, keys in and screen out, so redirecting either one refuses the editor
    // with status 1.
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "tessaly: standard input and output must be a terminal\n");
        return 1;
    }
    // The hook and the mouse choice are in place before start_terminal runs.
    console::con.resize_hook = redraw_after_resize;
    console::con.mouse_reports = cl.mouse;
    cur_screen().tab_width = cl.tab_width;
    cur_screen().balanced = cl.balanced;
    if (!console::start_terminal()) {
        std::fprintf(stderr, "tessaly: cannot use this terminal (is TERM set?)\n");
        return 1;
    }
    // Set only after the terminal has started; the failed start above returns without it.
    console::con.terminate_hook = emergency_exit;
    // A null name stands for no FILE given.
    start_editor(cl.file ? cl.file->c_str() : nullptr);
    // Follows start_editor because the line and column refer to the document it opened.
    open_at(cl.line, cl.column);
    // The further files are loaded once the first shows.
    for (const OtherFile& other : cl.others)
        add_document(editor, other.file, cur_view().filters, other.line, other.column);
    // Declared noreturn, so main needs no return here and editor stays alive while commands run.
    command_loop();
}
