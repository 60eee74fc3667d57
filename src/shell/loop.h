// The command loop and the key tables.
#pragma once

[[noreturn]] void command_loop();
// Runs the command bound to one key already read (k; for an extended key
// k is 0 and the scan code is read here).
void dispatch_key(int k);
int quick_command();
// saved = 0, dirty_modified = 1, update_status.
void mark_modified();
