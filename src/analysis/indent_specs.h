// The indentation specs of each dialect's known forms, generated from Emacs
// by tools/gen_indent_specs.el (indent_specs.cpp).
#pragma once

#include "analysis/syntax.h"

#include <span>

struct IndentSpecEntry {
    const char* name; // the form's head, as written
    const char* spec; // the spec as Emacs prints it: 2, defun, (4 &lambda &body), ...
};

// Sorted by name; empty for the classic syntax and Clojure.
std::span<const IndentSpecEntry> builtin_indent_specs(int syntax);
