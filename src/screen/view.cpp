/*
 * Holds the pointers behind cur_view() and cur_screen(), null until set.
 */
#include "screen/view.h"

View* current_view = nullptr;
Screen* current_screen = nullptr;
