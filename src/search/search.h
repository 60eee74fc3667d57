// Find, replace, repeat, and mark every match.
#pragma once

#include <string>

extern std::string search_text;   // the last search string
extern std::string replace_text;  // the last replacement
extern int last_search_kind;      // 0 none, 1 find, 2 replace

int find_command();
int replace_command();
int repeat_last();
int mark_all();

void search_reset();
