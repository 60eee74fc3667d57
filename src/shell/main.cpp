// Program entry: the command line, the terminal check, then the editor.
#include "console/console.h"
#include "screen/columns.h"
#include "shell/emergency.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

static void print_usage(FILE* out) {
    std::fprintf(out, "Usage: tessaly [FILE]\n"
                      "A full-screen editor for LISP source that colours every parenthesis by its\n"
                      "nesting depth. Without FILE it opens an empty document named noname.lsp.\n"
                      "  --tab-width N  tab stops every N columns (1 to 16, default 8)\n"
                      "  --help         show this text and exit\n"
                      "  --version      show the version and exit\n");
}

// The value of --tab-width, from "N" or "--tab-width=N"; false when it is no
// number from 1 to 16.
static bool parse_tab_width(const char* text) {
    char* end = nullptr;
    long n = text ? std::strtol(text, &end, 10) : 0;
    if (text == nullptr || end == text || *end != '\0' || n < min_tab_width || n > max_tab_width)
        return false;
    tab_width = static_cast<int>(n);
    return true;
}

int main(int argc, char** argv) {
    // Options come before the file name; arguments after it are ignored.
    int arg = 1;
    while (arg < argc && std::strncmp(argv[arg], "--tab-width", 11) == 0) {
        const char* option = argv[arg];
        bool ok = option[11] == '='    ? parse_tab_width(option + 12)
                  : option[11] == '\0' ? parse_tab_width(arg + 1 < argc ? argv[++arg] : nullptr)
                                       : false;
        if (!ok) {
            std::fprintf(stderr, "tessaly: --tab-width takes a number from 1 to 16\n");
            return 2;
        }
        arg++;
    }
    const char* name = arg < argc ? argv[arg] : nullptr;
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
