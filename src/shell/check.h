// The batch check: tessaly --check [--syntax NAME] FILE...
#pragma once

#include <string>
#include <vector>

// Checks the nesting of each file, printing one line "FILE:LINE:COL: what"
// for each problem, in the order of the file (nothing for a balanced file). The syntax
// is `syntax` for every file, or each file's own by its name when it is -1.
// Returns 0 when every file is balanced, 1 when any is not, 2 when any could
// not be read (the reason goes to standard error).
int check_files(const std::vector<std::string>& files, int syntax);

// The column of byte `index` of a line as a GNU-style message gives it: from
// 1, a character a column (UTF-8 sequences counted once), tab stops every 8.
int32_t message_column(const char* text, int32_t index);
// The other way: the byte index of the character that message column
// `column` falls on (a tab covers its columns), or len past the end.
int32_t message_index(const char* text, int32_t len, int32_t column);
