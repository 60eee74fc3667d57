// Draws the editor on the in-memory console and writes the screen as SVG:
//   screenshot OUT.svg FILE [KEY...]
// opens FILE at 80x25, presses the keys (F1..F10 by name, or one printable
// character each) and writes the picture of the cells to OUT.svg.
#include "support/fresh_editor.h"
#include "svg.h"

#include "console/console.h"
#include "shell/editor.h"
#include "shell/loop.h"
#include "shell/startup.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// A key name as the console delivers it; false when the name is unknown.
bool push_named_key(const char* name) {
    if (name[0] == 'F' && name[1] >= '1' && name[1] <= '9') {
        int n = std::atoi(name + 1);
        if (n < 1 || n > 10) return false;
        console::push_keys({0, 58 + n}); // F1 is scan code 59
        return true;
    }
    if (std::strlen(name) == 1) {
        console::push_keys({static_cast<unsigned char>(name[0])});
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: screenshot OUT.svg FILE [KEY...]\n");
        return 2;
    }
    console::use_memory(console::screen_cols, console::screen_rows);
    reset_editor();
    cur_shell().exit_throws = 1;
    for (int i = 3; i < argc; i++)
        if (!push_named_key(argv[i])) {
            std::fprintf(stderr, "screenshot: unknown key %s\n", argv[i]);
            return 2;
        }
    try {
        start_editor(argv[2]);
        command_loop();
    } catch (const console::KeysExhausted&) {
    } catch (const ProgramExit& e) {
        std::fprintf(stderr, "screenshot: the editor ended with status %d\n", e.status);
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out << pictures::screen_svg();
    out.close();
    if (!out) {
        std::fprintf(stderr, "screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    reset_editor();
    return 0;
}
