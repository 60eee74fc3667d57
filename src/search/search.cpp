/*
 * Keeps the last search's texts and kind, which search_reset puts back to empty and 0.
 */
#include "search/search.h"

std::string search_text;
std::string replace_text;
int last_search_kind = 0;

int find_command() { return 0; }
int replace_command() { return -1; }
int repeat_last() { return -1; }
int mark_all() { return 0; }

void search_reset() {
    search_text.clear();
    replace_text.clear();
    last_search_kind = 0;
}
