// Test helper for the terminal tests: takes over the terminal and logs the
// PC key codes of every key read, one key per line ("0 45" for Alt-X), to
// the file named first and on the screen. '!' ends it normally, '#' crashes
// it. With "--glyphs" the screen first shows every cell byte in colour; with
// "--hook" a termination signal goes through console::con.terminate_hook, which
// logs it and exits with status 7.
#include "console/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::FILE* log = nullptr;

void on_terminate(int sig) {
    console::end_terminal();
    std::fprintf(log, "hook %d\n", sig);
    std::exit(7);
}

void show_glyphs() {
    console::textattr(0x07);
    console::clrscr();
    for (int c = 0; c < 256; c++) {
        console::gotoxy(1 + (c % 32) * 2, 3 + c / 32);
        console::textattr(c == 0 ? 0x07 : c); // each byte in the attribute of the same value
        console::putch(c);
    }
    console::textattr(0x07);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: key_echo LOG [--glyphs] [--hook]\n");
        return 2;
    }
    log = std::fopen(argv[1], "w");
    if (!log) return 2;
    std::setvbuf(log, nullptr, _IOLBF, 0);
    std::fprintf(log, "pid %d\n", static_cast<int>(getpid()));
    if (!console::start_terminal()) {
        std::fprintf(log, "no terminal\n");
        return 3;
    }
    bool glyphs = false;
    for (int i = 2; i < argc; i++) {
        if (std::strcmp(argv[i], "--glyphs") == 0) glyphs = true;
        if (std::strcmp(argv[i], "--hook") == 0) console::con.terminate_hook = on_terminate;
    }
    if (glyphs)
        show_glyphs();
    else
        console::clrscr();
    console::gotoxy(1, 1);
    console::cprintf("key_echo ready");
    std::fprintf(log, "ready\n");
    int row = 12;
    for (;;) {
        int k = console::getch();
        std::string text = std::to_string(k);
        if (k == 0) text += " " + std::to_string(console::getch());
        std::fprintf(log, "%s\n", text.c_str());
        console::gotoxy(1, 1);
        console::clreol();
        console::cprintf("last key: %s", text.c_str());
        console::gotoxy(1, row);
        console::clreol();
        console::cprintf("key %s", text.c_str());
        row = row < 24 ? row + 1 : 12;
        if (k == '!') break;
        if (k == '#') {
            int* volatile nowhere = nullptr; // hidden from the optimiser: a real fault
            *nowhere = 1;
        }
    }
    console::end_terminal();
    std::printf("key_echo done\n");
    return 0;
}
