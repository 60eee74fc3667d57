#include "store/surgery.h"

int split_line(Line*, int32_t) { return -1; }
int join_next(Line*) { return -1; }
int cut_range(Line*, int32_t, int32_t) { return -1; }
int break_line() { return -1; }
int delete_line(Line*, int32_t) { return -1; }
