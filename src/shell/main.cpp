// Program entry: the command line, the terminal check, then the editor.
#include "analysis/syntax.h"
#include "console/console.h"
#include "shell/check.h"
#include "shell/emergency.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "shell/startup.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

static void print_usage(FILE* out) {
    std::fprintf(out,
                 "Usage: tessaly [FILE]\n"
                 "       tessaly --syntax NAME [FILE]\n"
                 "       tessaly --check [--syntax NAME] FILE...\n"
                 "A full-screen editor for LISP source that colours every parenthesis by its\n"
                 "nesting depth. Without FILE it opens an empty document named noname.lsp.\n"
                 "  --syntax NAME  read the file as classic, elisp, cl, scheme or clojure\n"
                 "                 (otherwise its name decides: .el, .lisp .cl .asd,\n"
                 "                 .scm .ss .sld .sls .sps .rkt, .clj .cljs .cljc .edn)\n"
                 "  --check        print FILE:LINE:COL: for the first nesting problem of each\n"
                 "                 file, without a terminal; exit 0 when all are balanced, 1\n"
                 "                 when one is not, 2 when one cannot be read\n"
                 "  --help         show this text and exit\n"
                 "  --version      show the version and exit\n");
}

int main(int argc, char** argv) {
    const char* first = argc > 1 ? argv[1] : nullptr;
    if (first != nullptr && std::strcmp(first, "--help") == 0) {
        print_usage(stdout);
        return 0;
    }
    if (first != nullptr && std::strcmp(first, "--version") == 0) {
        std::printf("%s\n", version_text);
        return 0;
    }
    bool check = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--check") == 0) {
            check = true;
        } else if (std::strcmp(argv[i], "--syntax") == 0) {
            forced_syntax = i + 1 < argc ? syntax_by_word(argv[++i]) : -1;
            if (forced_syntax < 0) {
                std::fprintf(stderr, "tessaly: --syntax takes one of classic, elisp, cl, scheme, "
                                     "clojure\n");
                return 2;
            }
        } else {
            files.emplace_back(argv[i]);
        }
    }
    if (check) {
        if (files.empty()) {
            print_usage(stderr);
            return 2;
        }
        return check_files(files, forced_syntax);
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "tessaly: standard input and output must be a terminal\n");
        return 1;
    }
    console::resize_hook = redraw_after_resize;
    if (!console::start_terminal()) {
        std::fprintf(stderr, "tessaly: cannot use this terminal (is TERM set?)\n");
        return 1;
    }
    console::terminate_hook = emergency_exit;
    // Only the first file is opened; further names are ignored.
    start_editor(files.empty() ? nullptr : files[0].c_str());
    command_loop();
}
