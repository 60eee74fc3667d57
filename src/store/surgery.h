// Line surgery: split, join, cut, Enter and delete line.
#pragma once

#include <cstdint>

struct Line;

int split_line(Line* line, int32_t at);
int join_next(Line* line);
int cut_range(Line* line, int32_t from, int32_t to);
int break_line();
int delete_line(Line* line, int32_t number);
