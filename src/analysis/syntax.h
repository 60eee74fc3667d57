// The LISP dialects the analysis knows, and which one a file name asks for.
#pragma once

#include <string>

enum Syntax : int {
    syntax_classic, // parentheses, strings and ";" comments only
    syntax_elisp,
    syntax_cl,
    syntax_scheme, // Scheme and Racket
    syntax_clojure,
};
constexpr int syntax_count = 5;

// The document's syntax; set when a document is loaded (by its name, or by
// --syntax for the file named on the command line).
extern int current_syntax;
// The syntax given with --syntax for the file of the command line, or -1.
extern int forced_syntax;

// The syntax a file name asks for by its extension; classic for any other.
int syntax_for_name(const std::string& name);
// The syntax of a --syntax word (classic, elisp, cl, scheme, clojure), or -1.
int syntax_by_word(const std::string& word);
const char* syntax_word(int syntax);  // "classic", "elisp", ...
const char* syntax_title(int syntax); // "Classic", "Emacs Lisp", ...

void syntax_reset();
