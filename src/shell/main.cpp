// Program entry: the command line, the terminal check, then the editor.
#include "console/console.h"
#include "shell/emergency.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "shell/startup.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

static void print_usage(FILE* out) {
    std::fprintf(out, "Usage: tessaly [FILE]\n"
                      "A full-screen editor for LISP source that colours every parenthesis by its\n"
                      "nesting depth. Without FILE it opens an empty document named noname.lsp.\n"
                      "  --help     show this text and exit\n"
                      "  --version  show the version and exit\n");
}

int main(int argc, char** argv) {
    const char* name = argc > 1 ? argv[1] : nullptr;
    if (name != nullptr && std::strcmp(name, "--help") == 0) {
        print_usage(stdout);
        return 0;
    }
    if (name != nullptr && std::strcmp(name, "--version") == 0) {
        std::printf("%s\n", version_text);
        return 0;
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
    start_editor(name);
    command_loop();
}
