#include "analysis/syntax.h"

#include "store/lines.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Lists are words separated by blanks.
struct SyntaxName {
    const char* word;
    const char* title;
    const char* extensions; // each with its dot
    const char* files;      // whole names of files
    const char* modes;      // names in a first line's -*- mode: NAME -*- mark
    const char* programs;   // programs a first line's #! runs
};

// The words, names and lists of syntax s, fixed when the program is built.
SyntaxName names(int s) {
    constexpr SyntaxName table[syntax_count] = {
        {"classic", "Classic", ".lsp", "", "", ""},
        {"elisp", "Emacs Lisp", ".el", ".emacs .gnus",
         "emacs-lisp elisp lisp-interaction lisp-data", "emacs"},
        {"cl", "Common Lisp", ".lisp .cl .asd", ".sbclrc .clisprc .eclrc", "lisp common-lisp",
         "sbcl clisp ecl ccl"},
        {"scheme", "Scheme", ".scm .ss .sld .sls .sps .rkt", ".guile", "scheme racket guile",
         "guile racket"},
        {"clojure", "Clojure", ".clj .cljs .cljc .edn", "", "clojure clojurescript clojurec",
         "clojure clj bb"},
    };
    return table[s];
}

std::string lowered(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A blank between words; a CR LF line's CR counts as one.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The file name's last component.
std::string_view base_name(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    return std::string_view(name).substr(slash == std::string::npos ? 0 : slash + 1);
}

// The extension of the file name's last component, lowered, dot included;
// "" when it has none.
std::string extension(const std::string& name) {
    const std::string_view base = base_name(name);
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return "";
    return lowered(base.substr(dot));
}

// Whether `test` holds for a word of the list.
template <class Test> bool any_word(const char* list, Test test) {
    for (const char* p = list; *p != '\0';) {
        const std::size_t n = std::strcspn(p, " ");
        if (test(std::string_view(p, n))) return true;
        p += n;
        while (*p == ' ')
            p++;
    }
    return false;
}

bool in_list(std::string_view word, const char* list) {
    return any_word(list, [word](std::string_view w) { return w == word; });
}

// Whether a program's name is a word of the list, or one with a version
// after it (guile-3.0, emacs29).
bool program_in(std::string_view program, const char* list) {
    return any_word(list, [program](std::string_view w) {
        if (!program.starts_with(w)) return false;
        std::string_view rest = program.substr(w.size());
        if (rest.empty()) return true;
        if (rest.front() == '-' || rest.front() == '.') rest.remove_prefix(1);
        return !rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front()));
    });
}

// The syntax a name asks for, or -1 when it is none a syntax knows.
int known_name(const std::string& name) {
    const std::string_view base = base_name(name);
    for (int s = 0; s < syntax_count; s++)
        if (in_list(base, names(s).files)) return s;
    const std::string ext = extension(name);
    if (ext.empty()) return -1;
    for (int s = 0; s < syntax_count; s++)
        if (in_list(ext, names(s).extensions)) return s;
    return -1;
}

// The mode a "-*- mode: NAME; ... -*-" or "-*- NAME -*-" mark names,
// lowered and without a "-mode" after it; "" when the line has none.
std::string mode_mark(std::string_view line) {
    const std::size_t open = line.find("-*-");
    if (open == std::string_view::npos) return "";
    std::string_view inside = line.substr(open + 3);
    const std::size_t close = inside.find("-*-");
    if (close == std::string_view::npos) return "";
    inside = inside.substr(0, close);
    std::string mode;
    if (inside.find(':') == std::string_view::npos) {
        mode = lowered(trimmed(inside));
    } else {
        // Variables: "NAME: VALUE" separated by ";".
        while (!inside.empty()) {
            const std::size_t end = std::min(inside.find(';'), inside.size());
            const std::string_view entry = inside.substr(0, end);
            const std::size_t colon = entry.find(':');
            if (colon != std::string_view::npos &&
                lowered(trimmed(entry.substr(0, colon))) == "mode")
                mode = lowered(trimmed(entry.substr(colon + 1)));
            inside.remove_prefix(std::min(end + 1, inside.size()));
        }
    }
    if (mode.size() > 5 && mode.ends_with("-mode")) mode.resize(mode.size() - 5);
    return mode;
}

} // namespace

std::string_view script_program(const char* line, int32_t n) {
    std::string_view rest(line, static_cast<std::size_t>(std::max(n, 0)));
    if (!rest.starts_with("#!")) return {};
    rest.remove_prefix(2);
    // The next word of the line, and what follows it.
    const auto word = [&rest]() {
        rest = trimmed(rest);
        const std::size_t end = std::min(rest.find_first_of(" \t\r"), rest.size());
        const std::string_view w = rest.substr(0, end);
        rest.remove_prefix(end);
        return w;
    };
    const auto last_part = [](std::string_view path) {
        const std::size_t slash = path.find_last_of('/');
        return slash == std::string_view::npos ? path : path.substr(slash + 1);
    };
    std::string_view program = last_part(word());
    if (program == "env") {
        // Its options and variables come before the program.
        do
            program = word();
        while (!program.empty() &&
               (program.front() == '-' || program.find('=') != std::string_view::npos));
        program = last_part(program);
    }
    return program;
}

bool script_line_is_comment(const char* line, int32_t n) {
    return program_in(script_program(line, n), "racket scheme-script scheme petite csi gosh "
                                               "chibi-scheme gsi");
}

int syntax_for_name(const std::string& name) {
    const int s = known_name(name);
    return s < 0 ? syntax_classic : s;
}

int syntax_for_file(const std::string& name, const char* first_line, int32_t n) {
    const int known = known_name(name);
    if (known >= 0) return known;
    const std::string_view line(first_line, static_cast<std::size_t>(std::max(n, 0)));
    const std::string mode = mode_mark(line);
    const std::string_view program = script_program(first_line, n);
    for (int s = 1; s < syntax_count; s++)
        if (!mode.empty() ? in_list(mode, names(s).modes) : program_in(program, names(s).programs))
            return s;
    return syntax_classic;
}

int syntax_for_document(const DocStore& d, int forced) {
    if (forced >= 0) return forced;
    const Line* first = line_at(d, 1);
    if (first == nullptr) return syntax_for_name(d.file_name);
    return syntax_for_file(d.file_name, line_text(d, first), line_len(d, first));
}

int syntax_by_word(const std::string& word) {
    for (int s = 0; s < syntax_count; s++)
        if (word == names(s).word) return s;
    return -1;
}

const char* syntax_word(int syntax) {
    return names(syntax).word;
}

const char* syntax_title(int syntax) {
    return names(syntax).title;
}
