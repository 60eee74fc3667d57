// File commands: save (F2), open another file (F3), leave (Esc, Alt-X).
#pragma once

#include <string>

// before + name + after, the name shortened to "..." and its end so the
// whole text fits the message line.
std::string with_name(const char* before, const std::string& name, const char* after);
// Asks whether an existing file may be overwritten: true for O, false for R.
bool overwrite_confirmed(const std::string& name);

void save_file();
int load_other_file();
void exit_editor();
