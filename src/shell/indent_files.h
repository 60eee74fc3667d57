// The batch indentation: tessaly --indent [--syntax NAME] [--write] FILE...
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The text re-indented in `syntax` (only leading blanks change; tabs read
// at tab_width). Lines end where the text has '\n'.
std::string indent_text(std::string_view text, int syntax, int tab_width);

// Without `write`, prints the one file re-indented to standard output;
// with it, saves each file that changes, its backup made as F2 makes one.
// The syntax is `syntax` for every file, or each file's own by its name
// when it is -1. Returns 0 when all went well, 1 when a file could not be
// written, 2 when one could not be read (the reason on standard error).
int indent_files(const std::vector<std::string>& files, int syntax, int tab_width, bool write);
