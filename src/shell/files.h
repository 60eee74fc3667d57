// File commands: save (F2), open another file (F3), leave (Esc, Alt-X).
#pragma once

void save_file();
int load_other_file();
void exit_editor();
