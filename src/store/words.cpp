#include "store/words.h"

int word_left() { return -1; }
int word_right() { return -1; }
int tab_align() { return -1; }
