/*
 * Maps between a dialect's number, its word, its title and the file extensions that ask for it,
 * all through one table. A file name is cut down to its lowered extension, which is then sought in
 * each dialect's list. The two globals are plain state that syntax_reset puts back to their start
 * values.
 */
#include "analysis/syntax.h"

#include <cctype>
#include <cstring>

int current_syntax = syntax_classic;
int forced_syntax = -1;

namespace {

struct SyntaxName {
    const char* word;
    const char* title;
    const char* extensions; // each with its dot, separated by blanks
};

// Indexed by the Syntax value, so the rows must stand in the order of the enum.
const SyntaxName names[syntax_count] = {
    {"classic", "Classic", ""},
    {"elisp", "Emacs Lisp", ".el"},
    {"cl", "Common Lisp", ".lisp .cl .asd"},
    {"scheme", "Scheme", ".scm .ss .sld .sls .sps .rkt"},
    {"clojure", "Clojure", ".clj .cljs .cljc .edn"},
};

// The extension of the file name's last component, lowered, dot included;
// "" when it has none.
std::string extension(const std::string& name) {
    std::size_t slash = name.find_last_of('/');
    std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = name.find_last_of('.');
    // A leading dot or one in a directory is no extension: "a.b/file" has its last dot at 1,
    // before the component's start at 4.
    if (dot == std::string::npos || dot <= start) return "";
    std::string ext = name.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

bool in_list(const std::string& ext, const char* list) {
    for (const char* p = list; *p != '\0';) {
        std::size_t n = std::strcspn(p, " ");
        // Lengths must agree too, so ".cl" does not match ".clj".
        if (n == ext.size() && ext.compare(0, n, p, n) == 0) return true;
        p += n;
        while (*p == ' ')
            p++;
    }
    return false;
}

} // namespace

int syntax_for_name(const std::string& name) {
    const std::string ext = extension(name);
    if (ext.empty()) return syntax_classic;
    for (int s = 1; s < syntax_count; s++)
        if (in_list(ext, names[s].extensions)) return s;
    return syntax_classic;
}

int syntax_by_word(const std::string& word) {
    for (int s = 0; s < syntax_count; s++)
        if (word == names[s].word) return s;
    return -1;
}

const char* syntax_word(int syntax) {
    return names[syntax].word;
}

const char* syntax_title(int syntax) {
    return names[syntax].title;
}

void syntax_reset() {
    current_syntax = syntax_classic;
    forced_syntax = -1;
}
