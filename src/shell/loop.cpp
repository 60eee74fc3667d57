#include "shell/loop.h"
#include <cstdlib>
int saved = 1;
void command_loop() { std::exit(0); }
void dispatch_key(int) {}
int quick_command() { return 0; }
void ignore_block_key() {}
void mark_modified() {}
void reload_document() {}
void loop_reset() {}
