// The indentation styles of each dialect's known forms, generated from Emacs
// by tools/gen_indent_styles.el (indent_styles.cpp).
#pragma once

#include "analysis/syntax.h"

#include <string_view>

// One line a form, sorted by name: its head as written, a tab, and its style
// as Emacs prints it (2, defun, (4 &lambda &body), ...). Empty for the
// classic syntax and Clojure.
std::string_view builtin_indent_styles(int syntax);
