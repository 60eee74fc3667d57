// Word motion and tab alignment.
#pragma once

int word_left();
int word_right();
int tab_align();
