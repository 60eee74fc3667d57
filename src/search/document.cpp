/*
 * Holds the pointer behind cur_marks(), which must be set before use.
 */
#include "search/document.h"

SearchMarks* current_marks = nullptr;
