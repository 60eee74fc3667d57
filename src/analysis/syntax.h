// The LISP dialects the analysis knows, and which one a file name asks for.
#pragma once

#include "store/doc_store.h"

#include <cstdint>
#include <string>
#include <string_view>

enum Syntax : int {
    syntax_classic, // parentheses, strings and ";" comments only
    syntax_elisp,
    syntax_cl,
    syntax_scheme, // Scheme and Racket
    syntax_clojure,
};
constexpr int syntax_count = 5;

// The syntax a file name asks for by its extension or its whole last
// component (.emacs, .sbclrc, ...); classic for any other.
int syntax_for_name(const std::string& name);
// The syntax of a file from its name, or, when the name is none a syntax
// knows, from its first line (n bytes): a "-*- mode: NAME -*-" mark or a
// "#!" line naming a LISP's program. Classic when neither says.
int syntax_for_file(const std::string& name, const char* first_line, int32_t n);
// The syntax of the document as loaded: `forced` when it is one (the
// syntax given with --syntax for the file of the command line), else by
// file_name and its line 1.
int syntax_for_document(const DocStore& d, int forced);
// The program a "#!" line (n bytes) runs, directly or through env: the last
// component of its name ("" for a line that is no such line).
std::string_view script_program(const char* line, int32_t n);
// Whether a "#!" line runs a Scheme that reads the line as a comment to its
// end (Racket, Chez, Chicken, Gauche, Chibi, Gambit), not as the start of a
// comment up to "!#" as Guile does.
bool script_line_is_comment(const char* line, int32_t n);
// The syntax of a --syntax word (classic, elisp, cl, scheme, clojure), or -1.
int syntax_by_word(const std::string& word);
const char* syntax_word(int syntax);  // "classic", "elisp", ...
const char* syntax_title(int syntax); // "Classic", "Emacs Lisp", ...

// For callers not yet handed the document: the same on the current one.
inline int syntax_for_document(int forced) {
    return syntax_for_document(cur_store(), forced);
}
