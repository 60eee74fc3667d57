#include "shell/files.h"

#include "shell/loop.h"
#include "shell/startup.h"

void save_file() {}

int load_other_file() { return -1; }

void exit_editor() {
    if (saved) shutdown_editor();
}
