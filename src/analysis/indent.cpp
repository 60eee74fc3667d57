// The indentation engine. One pass over the lines: the dialect's lexer codes
// each line (strings, comments, brackets), and a stack of the open lists
// keeps, for each, where it opened, its head, its first argument and the
// line its last element began on. A line's column comes from the list it
// begins in, before the line is read into the stack; columns of the lines
// already indented are those they now have.
#include "analysis/indent.h"

#include "analysis/dialect.h"
#include "analysis/indent_styles.h"
#include "analysis/lexer.h"
#include "analysis/syntax.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>

namespace {

// The column comments of a line of their own with one ';' go to.
constexpr int32_t comment_column = 40;
// A body's indentation past its form's opener.
constexpr int32_t body_indent = 2;

bool is_blank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\r';
}

// A letter, a digit, ':' or a byte of a UTF-8 character.
bool is_word_start(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' ||
           c >= 0x80;
}

// The first index from `at` on, before `end`, whose code is not `code`:
// eight codes at a time.
std::size_t run_end(const unsigned char* attr, std::size_t at, std::size_t end,
                    unsigned char code) {
    if constexpr (std::endian::native == std::endian::little) {
        const uint64_t all = uint64_t{0x0101010101010101} * code;
        for (; at + 8 <= end; at += 8) {
            uint64_t x;
            std::memcpy(&x, attr + at, 8);
            if ((x ^= all) != 0) return at + static_cast<std::size_t>(std::countr_zero(x) / 8);
        }
    }
    while (at < end && attr[at] == code)
        at++;
    return at;
}

// Bytes that stand before a datum and make one sexp with it.
bool is_prefix(int syntax, unsigned char c) {
    switch (c) {
    case '\'':
    case '`':
    case ',':
    case '#':
        return true;
    case '@':
        return syntax != syntax_clojure || true;
    case '^':
    case '~':
        return syntax == syntax_clojure;
    default:
        return false;
    }
}

// The bytes that end a symbol's name (1) and the backslash that escapes the
// next (2): in the dialects but Clojure, and in Clojure.
struct NameEnds {
    unsigned char at[256] = {};
};
constexpr NameEnds name_ends_of(bool clojure) {
    NameEnds e;
    for (const unsigned char c : {' ', '\t', '\f', '\r', '(', ')', '[', ']', '"', ';'})
        e.at[c] = 1;
    if (clojure)
        for (const unsigned char c : {'{', '}', ','})
            e.at[c] = 1;
    e.at[static_cast<unsigned char>('\\')] = 2;
    return e;
}
constexpr NameEnds name_ends[2] = {name_ends_of(false), name_ends_of(true)};

// An open list.
struct Frame {
    int32_t open_line = 0;
    int32_t open_col = -1; // the opener's column; -1 for the top level
    char opener = 0;
    char before = 0;       // the byte before the opener (a quote, '#', ...)
    char before2 = 0;      // and the one before that
    int32_t count = 0;     // the elements begun in it
    int32_t head_line = 0; // the first element's line and column
    int32_t head_col = 0;
    bool head_symbol = false; // the first element is a symbol
    bool head_list = false;   // the first element is a list
    // A symbol head's name; until head_read, the rest of its line from it.
    mutable std::string_view head;
    mutable bool head_read = false;
    int32_t arg_line = 0; // the second element's line and column
    int32_t arg_col = 0;
    bool arg_symbol = false;    // the second element is a symbol
    bool arg_list = false;      // the second element is a list
    int32_t last_line = -1;     // the line the last element began on
    int32_t last_first_col = 0; // the column of the first sexp on that line
    bool arg_word = false;      // the second element begins with a letter, digit or ':'
    int32_t keyword_col = -1;   // the column of the last element that begins with '&'
    int32_t qualifiers = 0;     // Common Lisp: symbols after the second element, before any list
    bool list_seen = false;     // and an element after the second is no symbol
    // A symbol head's style, looked up when a line first asks for it; in
    // Common Lisp also what the name it was found by (in lower case, past a
    // package prefix that has no style) begins with.
    mutable bool looked_up = false;
    mutable bool def_name = false;  // def..., longer than def
    mutable bool with_name = false; // with-, without- or do-
    mutable const IndentStyle* style = nullptr;
};

// A hash of a name, to tell whether a name was looked up.
uint32_t name_hash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (const char c : name)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
}

struct Walk {
    std::span<const std::string_view> lines;
    const IndentStyles& styles;
    int syntax;
    int tab_width;
    std::vector<Frame> stack{Frame{}};
    // The element being read at the innermost level.
    bool in_element = false;
    bool prefix_only = false;    // it holds only prefix bytes so far
    int32_t line_first_col = -1; // the first sexp begun on the line being read
    // When set, the hash of each name looked up is put here.
    std::vector<uint32_t>* looked_up = nullptr;

    Frame& top() { return stack.back(); }

    const IndentStyle* find(std::string_view name) const {
        if (looked_up != nullptr) looked_up->push_back(name_hash(name));
        return styles.find(name);
    }

    void begin_element(int32_t line, int32_t col, std::string_view text, int32_t at) {
        Frame& f = top();
        f.count++;
        if (line_first_col < 0) line_first_col = col;
        if (f.last_line != line) {
            f.last_line = line;
            f.last_first_col = line_first_col;
        }
        const unsigned char c = static_cast<unsigned char>(text[static_cast<std::size_t>(at)]);
        if (c == '&') f.keyword_col = col;
        // Past the second element only Common Lisp asks what the elements
        // are, until one is no symbol.
        if (f.count > 2 && (f.list_seen || syntax != syntax_cl)) return;
        // What the element is, read past its prefix bytes ('foo is read as
        // the symbol foo, '(a) as a list).
        std::size_t from = static_cast<std::size_t>(at);
        while (from < text.size() && is_prefix(syntax, static_cast<unsigned char>(text[from])))
            from++;
        const unsigned char k = from < text.size() ? static_cast<unsigned char>(text[from]) : ' ';
        const bool list = k == '(' || k == '[' || k == '{';
        const bool symbol = !list && k != '"' && k != ';' && !is_blank(k) &&
                            !(k == '|' && (syntax == syntax_cl || syntax == syntax_scheme)) &&
                            !(syntax == syntax_elisp && k == '\\');
        if (f.count >= 3 && !f.list_seen) {
            if (symbol)
                f.qualifiers++;
            else
                f.list_seen = true;
        }
        if (f.count == 1) {
            f.head_line = line;
            f.head_col = col;
            f.head_symbol = symbol;
            f.head_list = list;
            // The name is read when a line asks for it: most lists end first.
            f.head = symbol ? text.substr(from) : std::string_view{};
            f.head_read = false;
        } else if (f.count == 2) {
            f.arg_line = line;
            f.arg_col = col;
            f.arg_symbol = symbol;
            f.arg_list = list;
            f.arg_word = is_word_start(k);
        }
    }

    // The name of f's symbol head.
    std::string_view head_of(const Frame& f) const {
        if (!f.head_read) {
            const NameEnds& ends = name_ends[syntax == syntax_clojure ? 1 : 0];
            const std::string_view rest = f.head;
            std::size_t end = 0;
            while (end < rest.size()) {
                const unsigned char e = static_cast<unsigned char>(rest[end]);
                if (ends.at[e] == 0) {
                    end++;
                    continue;
                }
                if (ends.at[e] == 1) break;
                end += end + 1 < rest.size() ? 2 : 1; // a backslash and the byte it escapes
            }
            f.head = rest.substr(0, end);
            f.head_read = true;
        }
        return f.head;
    }

    // The column after the first element's line rules: where a line that
    // begins in f goes when no style says otherwise.
    int32_t normal_indent(const Frame& f) const {
        // Scheme asks whether the last element began on the head's line;
        // Emacs Lisp and Common Lisp on the opener's.
        if (f.last_line != (syntax == syntax_scheme ? f.head_line : f.open_line))
            return f.last_first_col;
        if (f.head_list || f.count == 1) return f.head_col;
        return f.arg_col;
    }

    mutable std::string name_buffer{}; // a head in lower case
    bool line_starts_symbol = false;   // the line to indent begins with a symbol
    bool line_starts_keyword = false;  // with a lambda keyword (&optional, ...)
    char line_first_char = 0;

    int32_t lisp_indent(const Frame& f) const;
    int32_t lisp_special_form(const Frame& f, int32_t n, int32_t normal) const;
    int32_t clojure_indent(const Frame& f) const;
    int32_t cl_indent() const;
    int32_t cl_method(const IndentStyle& style, std::span<const int32_t> path, std::size_t d,
                      int32_t normal) const;
    int32_t cl_list(std::span<const int32_t> method, std::span<const int32_t> path, std::size_t d,
                    int32_t normal) const;
    int32_t cl_rule(std::string_view rule, std::span<const int32_t> path, std::size_t d,
                    int32_t normal) const;
    int32_t lambda_list_column(const Frame& list) const;

    // Reads one line: its column (-1 when it is left as it stands, or when
    // `wanted` is false), then its code into the stack. Whether the lexer
    // is in code before the line and after it.
    int32_t line(int32_t ln, std::string_view text, const unsigned char* attr,
                 std::span<const Bracket> brackets, bool starts_in_code, bool ends_in_code,
                 bool wanted);
    void read_code(int32_t ln, std::string_view text, const unsigned char* attr,
                   std::span<const Bracket> brackets, std::size_t b, int32_t indent,
                   bool ends_in_code);

    // The column of a line of code that begins in the innermost list.
    int32_t code_column() const {
        const Frame& f = stack.back();
        if (stack.size() == 1) return 0;
        if (f.count == 0) return f.open_col + 1;
        switch (syntax) {
        case syntax_cl:
            return cl_indent();
        case syntax_clojure:
            return clojure_indent(f);
        default:
            return lisp_indent(f);
        }
    }
};

bool starts_with_def(std::string_view name) {
    return name.size() > 3 && name.substr(0, 3) == "def";
}

// Emacs Lisp, Scheme and the classic syntax: a symbol head's style says how
// many arguments are distinguished; defun and heads named def... give a body.
int32_t Walk::lisp_indent(const Frame& f) const {
    const int32_t normal = normal_indent(f);
    if (!f.head_symbol) return f.last_line != f.head_line ? f.last_first_col : f.head_col;
    if (!f.looked_up) {
        f.style = find(head_of(f));
        f.looked_up = true;
    }
    const IndentStyle* style = f.style;
    if (style && style->kind == IndentStyle::rule && style->name == "scheme-let-indent") {
        // A named let has its name before the bindings.
        return lisp_special_form(f, f.count >= 2 && f.arg_symbol ? 2 : 1, normal);
    }
    if ((style && style->kind == IndentStyle::defun) || (!style && starts_with_def(head_of(f))))
        return f.last_line == f.open_line ? f.open_col + body_indent : normal;
    if (!style || style->kind != IndentStyle::number) return normal;
    return lisp_special_form(f, style->n, normal);
}

// A form whose first n arguments are distinguished: those by 4 when they
// begin a line among the first two, the first of the body by 2.
int32_t Walk::lisp_special_form(const Frame& f, int32_t n, int32_t normal) const {
    const int32_t before = f.count - 1; // arguments before the line
    const int32_t left = n - before;
    if (left > 0) return before <= 1 ? f.open_col + 2 * body_indent : normal;
    const int32_t body = f.open_col + body_indent;
    if ((n == 0 && before == 0) || (left == 0 && body <= normal)) return body;
    return normal;
}

// Clojure: bodies by 2 for the forms that take one, else arguments under
// the first when it shares the head's line, else by 1; [] and {} align.
int32_t Walk::clojure_indent(const Frame& f) const {
    if (f.opener != '(') return f.last_line != f.head_line ? f.last_first_col : f.head_col;
    if (!f.head_symbol) return f.last_line != f.head_line ? f.last_first_col : f.head_col;
    std::string_view name = head_of(f);
    if (const auto slash = name.rfind('/');
        slash != std::string_view::npos && slash + 1 < name.size())
        name = name.substr(slash + 1);
    const bool body =
        name.starts_with("def") || name.starts_with("with-") || name.starts_with("let") ||
        name.starts_with("when") || name.starts_with("if-") || name.starts_with("binding") ||
        name == "fn" || name == "if" || name == "if-not" || name == "do" || name == "loop" ||
        name == "ns" || name == "doseq" || name == "dotimes" || name == "for" || name == "try" ||
        name == "catch" || name == "finally" || name == "case" || name == "cond->" ||
        name == "condp" || name == "locking" || name == "future" || name == "reify" ||
        name == "proxy" || name == "extend-type" || name == "extend-protocol" || name == "letfn" ||
        name == "comment" || name == "deftest" || name == "testing";
    if (body) return f.open_col + body_indent;
    if (f.count >= 2 && f.arg_line == f.head_line) return normal_indent(f);
    return f.last_line != f.head_line ? f.last_first_col : f.open_col + 1;
}

} // namespace

// ---- Common Lisp ----

namespace {

std::span<const int32_t> items_of(const std::vector<int32_t>& items) {
    return {items.data(), items.size()};
}

// ASCII letters in lower case, as Common Lisp's reader folds them.
void lower_into(std::string& out, std::string_view s) {
    out.assign(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::string lower(std::string_view s) {
    std::string out;
    lower_into(out, s);
    return out;
}

} // namespace

// The column of a line in a lambda list: a lambda keyword under the list's
// first element, a parameter after one two past it.
int32_t Walk::lambda_list_column(const Frame& list) const {
    if (line_starts_keyword || list.keyword_col < 0) return list.head_col;
    return list.keyword_col + 2;
}

// A rule of cl-indent's own, for the path from the form at stack depth d.
int32_t Walk::cl_rule(std::string_view rule, std::span<const int32_t> path, std::size_t d,
                      int32_t normal) const {
    const Frame& f = stack[d];
    const bool deeper = path.size() > 1;
    if (rule == "lisp-indent-tagbody") {
        // Tags one past the form's column, the statements three.
        if (deeper) return normal;
        return f.open_col + (line_starts_symbol ? 1 : 3);
    }
    if (rule == "lisp-indent-do") {
        if (path[0] >= 3) {
            if (deeper) return normal;
            return f.open_col + (line_starts_symbol ? 1 : body_indent);
        }
        const IndentStyles::Node& style = styles.node(styles.do_node());
        return cl_list(items_of(style.items), path, d, normal);
    }
    if (rule == "lisp-indent-defmethod") {
        // As defun, with a 4 more for each qualifier after the name.
        std::vector<int32_t> items(1 + (path[0] >= 3 ? f.qualifiers : 0), styles.four_node());
        const IndentStyles::Node& defun = styles.node(styles.defun_node());
        items.insert(items.end(), defun.items.begin() + 1, defun.items.end());
        return cl_list(items_of(items), path, d, normal);
    }
    if (rule == "lisp-indent-function-lambda-hack")
        return deeper || path[0] > 3 ? normal : f.open_col + body_indent;
    return normal;
}

// A list style, as cl-indent reads one, over the path from the form at stack
// depth d: path[j] is the element of the list at depth d + j that the line
// lies in (0: its head).
int32_t Walk::cl_list(std::span<const int32_t> method, std::span<const int32_t> path, std::size_t d,
                      int32_t normal) const {
    for (std::size_t j = 0; j < path.size(); j++) {
        const bool last = j + 1 == path.size();
        const int32_t sexp_col = stack[d + j].open_col;
        int32_t n = path[j] - 1;
        bool tail = false; // past the first element of a &rest
        std::size_t m = 0;
        bool descend = false;
        while (!descend) {
            const IndentStyles::Node* tem = m < method.size() ? &styles.node(method[m]) : nullptr;
            const bool cons = tem && tem->kind == IndentStyles::Node::sublist;
            const bool keyword = tem && tem->kind == IndentStyles::Node::keyword;
            if (tail && !cons) return normal;
            if (keyword && tem->word == "&body")
                return n == 0 && last ? sexp_col + body_indent : normal;
            if (keyword && tem->word == "&rest") {
                tail = n > 0;
                n = 0;
                m++;
                continue;
            }
            if (n > 0) {
                n--;
                m++;
                continue;
            }
            if (!tem || tem->kind == IndentStyles::Node::nil) return normal;
            if (keyword && tem->word == "&lambda") {
                if (last) return sexp_col + 4;
                if (j + 2 == path.size()) return lambda_list_column(stack[d + j + 1]);
                return normal;
            }
            if (keyword) return normal;
            if (tem->kind == IndentStyles::Node::number) return last ? sexp_col + tem->n : normal;
            if (tem->kind == IndentStyles::Node::symbol)
                return cl_rule(tem->word, path.subspan(j), d + j, normal);
            // (&whole N ...): N for the element itself, the rest for what it holds.
            const auto& items = tem->items;
            if (!last) {
                method = items_of(items).subspan(std::min<std::size_t>(2, items.size()));
                descend = true;
                continue;
            }
            if (tail || items.size() < 2) return normal;
            const IndentStyles::Node& whole = styles.node(items[1]);
            if (whole.kind == IndentStyles::Node::number) return sexp_col + whole.n;
            if (whole.kind == IndentStyles::Node::symbol)
                return cl_rule(whole.word, path.subspan(j), d + j, normal);
            return normal;
        }
    }
    return normal;
}

int32_t Walk::cl_method(const IndentStyle& style, std::span<const int32_t> path, std::size_t d,
                        int32_t normal) const {
    const Frame& f = stack[d];
    switch (style.kind) {
    case IndentStyle::number:
        if (path.size() > 1) return normal;
        if (path[0] <= style.n) return f.open_col + 4;
        if (path[0] == style.n + 1) return f.open_col + body_indent;
        return normal;
    case IndentStyle::defun:
        return cl_list(items_of(styles.node(styles.defun_node()).items), path, d, normal);
    case IndentStyle::list:
        return cl_list(items_of(styles.node(style.node).items), path, d, normal);
    case IndentStyle::rule:
        return cl_rule(style.name, path, d, normal);
    }
    return normal;
}

namespace {

// The name a Common Lisp head is looked up by again when it has no style:
// what follows its package prefix (or a keyword's colon).
std::string_view unqualified(std::string_view name) {
    for (std::size_t i = 0; i + 1 < name.size(); i++)
        if (name[i] == ':' && name[i + 1] != ':') return name.substr(i + 1);
    return {};
}

} // namespace

// Common Lisp: the innermost form with a style, within three levels of the
// line, decides; a quoted list aligns its elements; loop has its own rule.
int32_t Walk::cl_indent() const {
    const Frame& inner = stack.back();
    int32_t normal = normal_indent(inner);
    if (inner.head_symbol && inner.head_col == inner.open_col + 1 && head_of(inner).size() >= 4 &&
        std::tolower(static_cast<unsigned char>(inner.head[0])) == 'l' &&
        std::tolower(static_cast<unsigned char>(inner.head[1])) == 'o' &&
        std::tolower(static_cast<unsigned char>(inner.head[2])) == 'o' &&
        std::tolower(static_cast<unsigned char>(inner.head[3])) == 'p') {
        // An extended loop, whose second element is a word or keyword (or
        // absent), puts every line six past its column; a simple loop one.
        bool extended = true;
        if (inner.count >= 2)
            extended = inner.arg_word;
        else if (line_first_char != ';')
            extended = is_word_start(static_cast<unsigned char>(line_first_char));
        return inner.open_col + (extended ? 6 : 1);
    }
    // A list whose head is a list is indented as data, with no style asked.
    if (inner.head_list) return normal;
    // The path from the outermost form looked at, three levels at most.
    int32_t levels[3];
    int32_t depth = 0;
    int32_t tentative = -1;
    const std::size_t lowest = stack.size() > 3 ? stack.size() - 3 : 1;
    std::string& name = name_buffer;
    for (std::size_t d = stack.size() - 1; d >= lowest; d--) {
        const Frame& f = stack[d];
        // The element of f the line lies in: a new one at the innermost
        // level, else the list below.
        std::copy_backward(levels, levels + depth, levels + depth + 1);
        levels[0] = d == stack.size() - 1 ? f.count : f.count - 1;
        const std::span<const int32_t> path(levels, static_cast<std::size_t>(++depth));
        if (f.head_symbol && !f.looked_up) {
            lower_into(name, head_of(f));
            f.style = find(name);
            if (!f.style && !unqualified(name).empty()) {
                name = std::string(unqualified(name));
                f.style = find(name);
            }
            f.def_name = name.size() > 3 && name.starts_with("def");
            f.with_name = name.starts_with("with-") || name.starts_with("without-") ||
                          name.starts_with("do-");
            f.looked_up = true;
        }
        const IndentStyle* style = f.head_symbol ? f.style : nullptr;
        // Within a quoted list or a vector, the innermost list aligns its
        // elements.
        if ((f.before == '\'' && f.before2 != '#') || f.before == '#') return inner.open_col + 1;
        if (f.head_symbol && !style) {
            if (path.size() == 1 && f.def_name) {
                tentative =
                    cl_list(items_of(styles.node(styles.defun_node()).items), path, d, normal);
                normal = tentative;
            } else if (path.size() == 1 && f.with_name) {
                return cl_list(items_of(styles.node(styles.with_node()).items), path, d, normal);
            }
        }
        if (style) return cl_method(*style, path, d, normal);
        if (d == lowest) break;
    }
    return tentative >= 0 ? tentative : normal;
}

// ---- Styles ----

int32_t IndentStyles::parse(std::string_view& s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    if (s.empty()) return -1;
    Node node;
    if (s.front() == '(') {
        s.remove_prefix(1);
        node.kind = Node::sublist;
        for (;;) {
            while (!s.empty() && s.front() == ' ')
                s.remove_prefix(1);
            if (s.empty()) return -1;
            if (s.front() == ')') {
                s.remove_prefix(1);
                break;
            }
            if (s.front() == '.') { // a dotted tail: (prog1 . 1) is the style 1
                s.remove_prefix(1);
                const int32_t tail = parse(s);
                while (!s.empty() && s.front() == ' ')
                    s.remove_prefix(1);
                if (tail < 0 || s.empty()) return -1;
                s.remove_prefix(1);
                node.items.push_back(tail);
                break;
            }
            const int32_t item = parse(s);
            if (item < 0) return -1;
            node.items.push_back(item);
        }
    } else {
        std::size_t end = 0;
        while (end < s.size() && s[end] != ' ' && s[end] != '(' && s[end] != ')')
            end++;
        const std::string_view word = s.substr(0, end);
        s.remove_prefix(end);
        int32_t n = 0;
        const auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), n);
        if (ec == std::errc() && p == word.data() + word.size()) {
            node.kind = Node::number;
            node.n = n;
        } else if (word == "nil") {
            node.kind = Node::nil;
        } else if (word.starts_with("&")) {
            node.kind = Node::keyword;
            node.word = word;
        } else {
            node.kind = Node::symbol;
            node.word = word;
        }
    }
    nodes_.push_back(std::move(node));
    return static_cast<int32_t>(nodes_.size() - 1);
}

bool IndentStyles::set(std::string_view head, std::string_view printed) {
    std::string_view s = printed;
    const int32_t at = parse(s);
    if (at < 0) return false;
    const Node& n = nodes_[static_cast<std::size_t>(at)];
    IndentStyle style;
    switch (n.kind) {
    case Node::number:
        style.kind = IndentStyle::number;
        style.n = n.n;
        break;
    case Node::symbol:
        if (n.word == "defun") {
            style.kind = IndentStyle::defun;
        } else {
            style.kind = IndentStyle::rule;
            style.name = n.word;
        }
        break;
    case Node::sublist:
        style.kind = IndentStyle::list;
        style.node = at;
        break;
    default:
        return false;
    }
    std::string name = syntax_ == syntax_cl ? lower(head) : std::string(head);
    const auto place =
        std::lower_bound(styles_.begin(), styles_.end(), name,
                         [](const Named& e, const std::string& k) { return e.name < k; });
    if (place != styles_.end() && place->name == name)
        place->style = std::move(style);
    else
        styles_.insert(place, Named{std::move(name), std::move(style)});
    return true;
}

IndentStyles::IndentStyles(int syntax) : syntax_(syntax) {
    std::string_view table = builtin_indent_styles(syntax);
    while (!table.empty()) {
        const std::size_t end = table.find('\n');
        const std::string_view line = table.substr(0, end);
        const std::size_t tab = line.find('\t');
        set(line.substr(0, tab), line.substr(tab + 1));
        table.remove_prefix(end == std::string_view::npos ? table.size() : end + 1);
    }
    std::string_view defun = "(4 &lambda &body)", with = "(&lambda &body)";
    std::string_view with_do = "((&whole nil &rest) (&whole nil &rest 1))", four = "4";
    defun_node_ = parse(defun);
    with_node_ = parse(with);
    do_node_ = parse(with_do);
    four_node_ = parse(four);
}

IndentStyles::IndentStyles(int syntax, std::span<const std::string_view> lines)
    : IndentStyles(syntax) {
    read_own(lines);
}

namespace {

// A token of a top-level form: a bracket or an atom, at its depth.
struct Token {
    std::string_view text;
    int32_t depth; // an opener: the depth it opens; a closer: the depth it closes
    bool open = false;
    bool close = false;
};

// Whether two nodes of a style table hold the same.
bool same_node(const IndentStyles& styles, int32_t a, int32_t b) {
    const IndentStyles::Node& x = styles.node(a);
    const IndentStyles::Node& y = styles.node(b);
    if (x.kind != y.kind || x.n != y.n || x.word != y.word || x.items.size() != y.items.size())
        return false;
    for (std::size_t i = 0; i < x.items.size(); i++)
        if (!same_node(styles, x.items[i], y.items[i])) return false;
    return true;
}

// Whether two styles indent alike.
bool same_style(const IndentStyles& styles, const IndentStyle& a, const IndentStyle& b) {
    if (a.kind != b.kind || a.n != b.n || a.name != b.name) return false;
    return a.kind != IndentStyle::list || same_node(styles, a.node, b.node);
}

// Whether a top-level form with this head may declare a style.
bool is_definer(int syntax, std::string_view head) {
    if (syntax == syntax_cl) return head == "defmacro" || head == "DEFMACRO";
    return head == "defmacro" || head == "defun" || head == "defsubst" || head == "cl-defmacro" ||
           head == "cl-defun" || head == "put";
}

// The head a definer defines, by the form's tokens, and the style it
// declares for it: (declare (indent N)) in Emacs Lisp, the count of the
// arguments before &body in a Common Lisp macro.
void declared_style(int syntax, const std::vector<Token>& t, std::string& name,
                    std::string& style) {
    name.clear();
    if (t.size() < 4 || !t[0].open || t[1].open || t[1].close) return;
    const std::string_view head = t[1].text;
    if (syntax == syntax_elisp && head == "put" && t.size() >= 6 && t[2].text.starts_with("'") &&
        t[3].text == "'lisp-indent-function" && !t[4].open && !t[4].close && t[5].close) {
        name = t[2].text.substr(1);
        style = t[4].text.starts_with("'") ? t[4].text.substr(1) : t[4].text;
        return;
    }
    if (!is_definer(syntax, head) || head == "put" || t[2].open || t[2].close || !t[3].open) return;
    if (syntax == syntax_cl) {
        // The lambda list: its elements before &body.
        int32_t before = 0;
        for (std::size_t i = 4; i < t.size() && !(t[i].close && t[i].depth == 2); i++) {
            if ((t[i].depth == 2 && !t[i].open && !t[i].close) || (t[i].open && t[i].depth == 3)) {
                if (t[i].text == "&body" || t[i].text == "&BODY") {
                    name = t[2].text;
                    style = std::to_string(before);
                    return;
                }
                if (!t[i].text.starts_with("&")) before++;
            }
        }
        return;
    }
    // (declare ... (indent STYLE) ...) among the body's first elements.
    std::size_t i = 4;
    while (i < t.size() && !(t[i].close && t[i].depth == 2))
        i++;
    for (int element = 0; ++i < t.size() && element < 3; element++) {
        if (t[i].close) return;
        if (!t[i].open) continue; // a doc string or other atom
        if (i + 1 < t.size() && t[i + 1].text == "declare") {
            for (std::size_t k = i + 2; k + 2 < t.size() && t[k].depth >= 3; k++)
                if (t[k].open && t[k].depth == 3 && t[k + 1].text == "indent" && !t[k + 2].open &&
                    !t[k + 2].close) {
                    name = t[2].text;
                    style =
                        t[k + 2].text.starts_with("'") ? t[k + 2].text.substr(1) : t[k + 2].text;
                    return;
                }
            return;
        }
        // Skip the list.
        const int32_t depth = t[i].depth;
        while (++i < t.size() && !(t[i].close && t[i].depth == depth)) {
        }
    }
}

bool in_code(const LexCarry& c) {
    return c.mode == 0 && c.block == 0;
}

// The lexing of every line of a text, kept to be read more than once, a
// line after another.
struct LexedLines {
    std::vector<unsigned char> attr; // each line's codes, and one more byte
    std::vector<Bracket> brackets;   // each line's brackets
    std::vector<uint32_t> bracket_n; // how many brackets each line holds
    std::vector<char> in_code;       // the lexer is in code before each line, and after all
    // The brackets of level 1 outside comments, where top-level forms begin
    // and end, with where their line's codes and brackets begin.
    struct Top {
        std::size_t line, codes_at, brackets_at;
        int32_t index;
        bool open;
    };
    std::vector<Top> tops;
};

// Lexes lines from `first` on into `out`, its buffers reused and its lines
// counted from `first`, the pass carrying on from where it stands: up to
// `last`, or to the first line past `enough` bytes before which no
// top-level form is open and the lexer is in code. With `tops`, where the
// top-level forms lie too. Returns the line it stopped at.
std::size_t lex_chunk(std::span<const std::string_view> lines, std::size_t first, std::size_t last,
                      std::size_t enough, LexPass& pass, bool tops, LexedLines& out) {
    out.attr.clear();
    out.brackets.clear();
    out.bracket_n.clear();
    out.in_code.clear();
    out.tops.clear();
    const std::vector<Bracket>& brackets = *pass.brackets;
    std::size_t at = 0;
    bool open = false; // a top-level form is open
    std::size_t ln = first;
    for (; ln < last; ln++) {
        const bool code = in_code(pass.carry);
        if (at >= enough && !open && code) break;
        out.in_code.push_back(code);
        const std::string_view line = lines[ln];
        out.attr.resize(at + line.size() + 1);
        pass.line(line.data(), static_cast<int32_t>(line.size()), out.attr.data() + at);
        if (tops)
            for (const Bracket& b : brackets)
                if (b.level == 1 &&
                    out.attr[at + static_cast<std::size_t>(b.index)] != ATTR_COMMENT) {
                    out.tops.push_back({ln - first, at, out.brackets.size(), b.index, b.open});
                    open = b.open;
                }
        at += line.size() + 1;
        out.brackets.insert(out.brackets.end(), brackets.begin(), brackets.end());
        out.bracket_n.push_back(static_cast<uint32_t>(brackets.size()));
    }
    out.in_code.push_back(in_code(pass.carry));
    return ln;
}

// The lexing of the lines; with `tops`, where the top-level forms lie too.
LexedLines lex_lines(std::span<const std::string_view> lines, int syntax, bool tops) {
    LexedLines out;
    std::size_t bytes = 0;
    for (const std::string_view line : lines)
        bytes += line.size() + 1;
    out.attr.reserve(bytes);
    // Room for more brackets than code holds, so that they are not copied
    // as they come: the pages left unused are never touched.
    out.brackets.reserve(bytes / 4);
    out.bracket_n.reserve(lines.size());
    if (tops) out.tops.reserve(lines.size() / 4);
    out.in_code.reserve(lines.size() + 1);
    LexPass pass;
    std::vector<Bracket> brackets;
    pass.brackets = &brackets;
    pass.start(syntax, initial_carry());
    lex_chunk(lines, 0, lines.size(), SIZE_MAX, pass, tops, out);
    return out;
}

// Whether text of this syntax holds a word that a declaration needs: text
// without one declares nothing.
bool may_declare(int syntax, std::span<const std::string_view> lines) {
    if (syntax != syntax_elisp && syntax != syntax_cl) return false;
    const auto holds = [&](std::string_view word) {
        return std::any_of(lines.begin(), lines.end(), [&](std::string_view line) {
            return line.find(word) != std::string_view::npos;
        });
    };
    return syntax == syntax_elisp ? holds("indent") : holds("&body") || holds("&BODY");
}

// The search for a text's own declarations, a line at a time, each line
// with its lexer codes and brackets; what it finds is set in `styles`.
struct DeclarationScan {
    IndentStyles& styles;
    std::span<const std::string_view> lines;
    const LexedLines& lexed;
    int syntax = styles.syntax();
    // The line being read, and where its codes and its brackets begin.
    std::size_t ln = 0, codes_at = 0, brackets_at = 0;
    std::vector<Token> form{};
    std::string name{}, style{};
    int32_t depth = 0;
    // The tokens of a form looked at: enough for a long lambda list and the
    // first elements of the body.
    static constexpr std::size_t most = 96;
    // Whether the top-level form being read may declare a style: false once
    // its head is known to be no definer, or once it is read far enough.
    bool wanted = true;
    // Its elements so far, and how many say what it declares: the head, the
    // name and the arguments, and in Emacs Lisp three more for the declare.
    int32_t elements = 0;
    const int32_t enough = syntax == syntax_cl ? 3 : 6;
    // When set, the name of each style declared is put here too.
    std::vector<std::string>* declared = nullptr;

    // Reads `lines` as they are lexed in `lexed`; run again on the lines
    // that follow, lexed anew, it carries on where it stopped.
    void run() {
        const std::span<const Bracket> brackets(lexed.brackets.data(), lexed.brackets.size());
        std::size_t top = 0; // the next top-level bracket
        codes_at = 0;
        brackets_at = 0;
        for (ln = 0; ln < lines.size(); ln++) {
            if (!wanted) {
                // On to the line of the next top-level form.
                while (top < lexed.tops.size() &&
                       (lexed.tops[top].line < ln || !lexed.tops[top].open))
                    top++;
                if (top == lexed.tops.size()) return;
                ln = lexed.tops[top].line;
                codes_at = lexed.tops[top].codes_at;
                brackets_at = lexed.tops[top].brackets_at;
            }
            line(lines[ln], lexed.attr.data() + codes_at,
                 brackets.subspan(brackets_at, lexed.bracket_n[ln]));
            codes_at += lines[ln].size() + 1;
            brackets_at += lexed.bracket_n[ln];
        }
    }

    // Whether `word` occurs from byte `from` of the line being read to the
    // end of the top-level form, its next top-level bracket: a form in which
    // no declaration's word occurs declares nothing.
    bool ahead(std::string_view word, std::size_t from) const {
        const auto end = std::lower_bound(
            lexed.tops.begin(), lexed.tops.end(), std::pair(ln, from),
            [](const LexedLines::Top& t, std::pair<std::size_t, std::size_t> at) {
                return t.line < at.first ||
                       (t.line == at.first && static_cast<std::size_t>(t.index) < at.second);
            });
        const std::size_t last = end != lexed.tops.end() ? end->line : lines.size() - 1;
        const auto stop = [&](std::size_t l) {
            return l == last && end != lexed.tops.end() ? static_cast<std::size_t>(end->index)
                                                        : lines[l].size();
        };
        // The lines are searched in runs that lie one after the other in memory.
        const char* run = lines[ln].data() + from;
        const char* run_end = lines[ln].data() + std::max(stop(ln), from);
        const auto found = [&] {
            return ::memmem(run, static_cast<std::size_t>(run_end - run), word.data(),
                            word.size()) != nullptr;
        };
        for (std::size_t l = ln + 1; l <= last; l++) {
            const char* s = lines[l].data();
            if (s != run_end + 1) {
                if (found()) return true;
                run = s;
            }
            run_end = s + stop(l);
        }
        return found();
    }

    // Whether a form with this head may yet declare something, from `from`.
    bool may_declare_ahead(std::string_view head, std::size_t from) const {
        if (syntax == syntax_cl) return ahead("&body", from) || ahead("&BODY", from);
        return ahead(head == "put" ? "lisp-indent-function" : "declare", from);
    }

    // Sets the style the form read declares, if any.
    void declare() {
        declared_style(syntax, form, name, style);
        if (name.empty()) return;
        if (declared == nullptr) {
            styles.set(name, style);
            return;
        }
        // Only a name whose style changes is noted.
        const std::string key = syntax == syntax_cl ? lower(name) : name;
        const IndentStyle* was = styles.find(key);
        const std::optional<IndentStyle> before =
            was != nullptr ? std::optional<IndentStyle>(*was) : std::nullopt;
        styles.set(name, style);
        const IndentStyle* now = styles.find(key);
        if (!before || now == nullptr || !same_style(styles, *before, *now))
            declared->push_back(key);
    }

    void finish() {
        declare();
        wanted = false;
        form.clear();
    }

    void line(std::string_view text, const unsigned char* attr, std::span<const Bracket> brackets) {
        std::size_t next = 0;
        for (std::size_t i = 0; i < text.size(); i++) {
            if (!wanted) {
                // Within a form that declares nothing: on to the next top-level form.
                while (next < brackets.size() &&
                       !(brackets[next].open && brackets[next].level == 1 &&
                         attr[static_cast<std::size_t>(brackets[next].index)] != ATTR_COMMENT))
                    next++;
                if (next == brackets.size()) break;
                i = static_cast<std::size_t>(brackets[next].index);
            } else if (form.empty() && depth != 1) {
                // Between top-level forms only a bracket counts.
                while (next < brackets.size() &&
                       (static_cast<std::size_t>(brackets[next].index) < i ||
                        attr[static_cast<std::size_t>(brackets[next].index)] == ATTR_COMMENT))
                    next++;
                if (next == brackets.size()) break;
                i = static_cast<std::size_t>(brackets[next].index);
            }
            const unsigned char a = attr[i];
            if (a == ATTR_COMMENT) {
                i = run_end(attr, i, text.size(), ATTR_COMMENT) - 1;
                continue;
            }
            while (next < brackets.size() && static_cast<std::size_t>(brackets[next].index) < i)
                next++;
            if (next < brackets.size() && static_cast<std::size_t>(brackets[next].index) == i) {
                const Bracket& k = brackets[next];
                depth = k.open ? k.level : k.level - 1;
                if (k.open && k.level == 1) {
                    form.clear();
                    wanted = true;
                    elements = 0;
                }
                if (wanted && k.open && k.level == 2 && ++elements > enough) finish();
                if (wanted && form.size() < most)
                    form.push_back(Token{text.substr(i, 1), k.level, k.open, !k.open});
                if (!k.open && k.level == 1 && wanted) {
                    declare();
                    form.clear();
                }
                continue;
            }
            if (a == ATTR_STRING) {
                // The rest of the string, up to the next bracket.
                const std::size_t stop = next < brackets.size()
                                             ? static_cast<std::size_t>(brackets[next].index)
                                             : text.size();
                i = run_end(attr, i, stop, ATTR_STRING) - 1;
                continue;
            }
            if (is_blank(static_cast<unsigned char>(text[i]))) continue;
            // The atom, up to the next bracket at most.
            const std::size_t stop = next < brackets.size()
                                         ? static_cast<std::size_t>(brackets[next].index)
                                         : text.size();
            std::size_t end = i;
            while (end < stop && attr[end] != ATTR_COMMENT && attr[end] != ATTR_STRING &&
                   !is_blank(static_cast<unsigned char>(text[end])))
                end++;
            if (wanted && depth == 1 && ++elements > enough) finish();
            if (wanted && !form.empty() && form.size() < most)
                form.push_back(Token{text.substr(i, end - i), depth, false, false});
            if (wanted && form.size() >= most) finish();
            if (wanted && form.size() == 2 &&
                (!is_definer(syntax, form[1].text) || !may_declare_ahead(form[1].text, end))) {
                wanted = false;
                form.clear();
            }
            i = end - 1;
        }
    }
};

} // namespace

void IndentStyles::read_own(std::span<const std::string_view> lines) {
    if (!may_declare(syntax_, lines)) return;
    const LexedLines lexed = lex_lines(lines, syntax_, true);
    DeclarationScan{*this, lines, lexed}.run();
}

const IndentStyle* IndentStyles::find(std::string_view head) const {
    const auto at = std::lower_bound(styles_.begin(), styles_.end(), head,
                                     [](const Named& n, std::string_view k) { return n.name < k; });
    return at != styles_.end() && at->name == head ? &at->style : nullptr;
}

// ---- The pass ----

namespace {

// The display column after the bytes of text from `at` to `end`, from `col`.
int32_t advance(std::string_view text, std::size_t at, std::size_t end, int32_t col,
                int tab_width) {
    // Eight bytes at a time while they hold no tab: each byte but a UTF-8
    // continuation byte (10xxxxxx) is a column.
    constexpr uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    std::size_t i = at;
    for (; i + 8 <= end; i += 8) {
        uint64_t x;
        std::memcpy(&x, text.data() + i, 8);
        const uint64_t tabs = x ^ (ones * '\t');
        if (((tabs - ones) & ~tabs & highs) != 0) break;
        // The continuation bytes as a 1 each, summed into the top byte.
        col += 8 - static_cast<int32_t>((((x & ~(x << 1) & highs) >> 7) * ones) >> 56);
    }
    for (; i < end; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\t')
            col = (col / tab_width + 1) * tab_width;
        else if ((c & 0xC0) != 0x80)
            col++;
    }
    return col;
}

// Whether text is all ASCII with no tab.
bool plain_ascii(std::string_view text) {
    constexpr uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
    uint64_t odd = 0; // the high bit of a byte that is no ASCII, or no tab
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        uint64_t x;
        std::memcpy(&x, text.data() + i, 8);
        const uint64_t tabs = x ^ (ones * '\t');
        odd |= x | ((tabs - ones) & ~tabs);
    }
    for (; i < text.size(); i++)
        odd |= static_cast<unsigned char>(text[i]) >= 0x80 || text[i] == '\t' ? highs : 0;
    return (odd & highs) == 0;
}

} // namespace

// The bytes from b on, at their columns from `indent`, into the stack. Only
// where an element begins or a bracket stands is anything read: the runs of
// a comment, a string, a symbol or blanks are passed over, and a column is
// counted only where it is wanted.
void Walk::read_code(int32_t ln, std::string_view text, const unsigned char* attr,
                     std::span<const Bracket> brackets, std::size_t b, int32_t indent,
                     bool ends_in_code) {
    const std::size_t n = text.size();
    // In a line of ASCII with no tab each byte is a column; else the columns
    // are counted from the last place counted. Whether it is such a line is
    // asked only when a column past b is wanted (never in most comments).
    int plain = -1;
    std::size_t counted = b;
    int32_t col = indent;
    const auto column = [&](std::size_t i) {
        if (i == b) return indent;
        if (plain < 0) plain = plain_ascii(text.substr(b)) ? 1 : 0;
        if (plain == 1) return indent + static_cast<int32_t>(i - b);
        col = advance(text, counted, i, col, tab_width);
        counted = i;
        return col;
    };
    std::size_t next = 0; // the next bracket, and its index (past the line when none is left)
    std::size_t bracket_at = brackets.empty() ? n : static_cast<std::size_t>(brackets[0].index);
    const auto pass_brackets = [&](std::size_t i) {
        while (bracket_at < i)
            bracket_at =
                ++next < brackets.size() ? static_cast<std::size_t>(brackets[next].index) : n;
    };
    const auto code = [&](std::size_t i) {
        return attr[i] != ATTR_COMMENT && attr[i] != ATTR_STRING;
    };
    std::size_t i = b;
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (attr[i] == ATTR_COMMENT) {
            in_element = false;
            i = run_end(attr, i + 1, n, ATTR_COMMENT);
            pass_brackets(i);
            continue;
        }
        if (attr[i] == ATTR_STRING) {
            if (!in_element) {
                begin_element(ln, column(i), text, static_cast<int32_t>(i));
                in_element = true;
            }
            prefix_only = false;
            i = run_end(attr, i + 1, n, ATTR_STRING);
            // The string ends the element when its closing quote is met.
            if (text[i - 1] == '"' && (i < n || ends_in_code)) in_element = false;
            pass_brackets(i);
            continue;
        }
        if (i == bracket_at) {
            const Bracket& k = brackets[next];
            const int32_t here = column(i);
            if (k.open) {
                if (!(in_element && prefix_only))
                    begin_element(ln, here, text, static_cast<int32_t>(i));
                Frame& f = stack.emplace_back();
                f.open_line = ln;
                f.open_col = here;
                f.opener = static_cast<char>(c);
                f.before = i > 0 ? text[i - 1] : 0;
                f.before2 = i > 1 ? text[i - 2] : 0;
            } else if (stack.size() > 1) {
                stack.pop_back();
            }
            in_element = false;
            pass_brackets(++i);
            continue;
        }
        if (is_blank(c)) {
            in_element = false;
            while (++i < n && is_blank(static_cast<unsigned char>(text[i])) && code(i)) {
            }
            continue;
        }
        if (!in_element) {
            begin_element(ln, column(i), text, static_cast<int32_t>(i));
            in_element = true;
            prefix_only = is_prefix(syntax, c);
        } else if (prefix_only && !is_prefix(syntax, c)) {
            prefix_only = false;
        }
        i++;
        // The rest of a symbol or number.
        if (!prefix_only)
            while (i < bracket_at && attr[i] < ATTR_COMMENT &&
                   !is_blank(static_cast<unsigned char>(text[i])))
                i++;
    }
}

int32_t Walk::line(int32_t ln, std::string_view text, const unsigned char* attr,
                   std::span<const Bracket> brackets, bool starts_in_code, bool ends_in_code,
                   bool wanted) {
    std::size_t b = 0;
    while (b < text.size() && is_blank(static_cast<unsigned char>(text[b])))
        b++;
    const int32_t old_indent = advance(text, 0, b, 0, tab_width);
    int32_t indent = old_indent;
    int32_t col = -1;
    if (starts_in_code && b < text.size() && wanted) {
        line_first_char = text[b];
        line_starts_symbol = std::strchr("([{'`,#\";|", text[b]) == nullptr;
        line_starts_keyword = text[b] == '&';
        if (text[b] == ';') {
            std::size_t semis = b;
            while (semis < text.size() && text[semis] == ';')
                semis++;
            if (semis - b == 1 && syntax != syntax_clojure)
                col = comment_column;
            else if (semis - b == 1)
                col = code_column(); // Clojure indents every comment as code
            else if (semis - b == 2)
                col = code_column();
        } else {
            col = code_column();
        }
        if (col >= 0) indent = col;
    }
    // Read the line into the stack, at its new columns.
    line_first_col = -1;
    if (!starts_in_code) {
        in_element = true;
        prefix_only = false;
        // Read from the line's start as code, its first character
        // begins the first sexp on it, as Emacs reads it.
        if (b < text.size() && std::strchr(")]};", text[b]) == nullptr) line_first_col = old_indent;
    }
    read_code(ln, text, attr, brackets, b, indent, ends_in_code);
    // A string or |symbol| may carry on into the next line.
    if (ends_in_code) in_element = false;
    return col;
}

std::vector<int32_t> indent_columns(std::span<const std::string_view> lines,
                                    const IndentStyles& styles, int tab_width, int32_t first,
                                    int32_t last, int32_t from) {
    last = std::min<int32_t>(last, static_cast<int32_t>(lines.size()));
    std::vector<int32_t> out(static_cast<std::size_t>(std::max(last - first, 0)), -1);
    Walk w{lines, styles, styles.syntax(), tab_width};
    LexPass pass;
    std::vector<Bracket> brackets;
    std::vector<unsigned char> attr;
    pass.brackets = &brackets;
    pass.start(styles.syntax(), initial_carry());
    for (int32_t ln = from; ln < last; ln++) {
        const std::string_view text = lines[static_cast<std::size_t>(ln)];
        const bool starts_in_code = in_code(pass.carry);
        attr.assign(text.size() + 1, 0);
        pass.line(text.data(), static_cast<int32_t>(text.size()), attr.data());
        const int32_t col = w.line(ln, text, attr.data(), {brackets.data(), brackets.size()},
                                   starts_in_code, in_code(pass.carry), ln >= first);
        if (ln >= first) out[static_cast<std::size_t>(ln - first)] = col;
    }
    return out;
}

namespace {

// Walks the lines from `first` lexed in `lexed`, their columns into `out`.
void walk_lexed(Walk& w, std::span<const std::string_view> lines, std::size_t first,
                const LexedLines& lexed, std::vector<int32_t>& out) {
    std::size_t at = 0, bracket = 0;
    for (std::size_t i = 0; i + 1 < lexed.in_code.size(); i++) {
        const std::size_t ln = first + i;
        out[ln] = w.line(static_cast<int32_t>(ln), lines[ln], lexed.attr.data() + at,
                         {lexed.brackets.data() + bracket, lexed.bracket_n[i]}, lexed.in_code[i],
                         lexed.in_code[i + 1], true);
        at += lines[ln].size() + 1;
        bracket += lexed.bracket_n[i];
    }
}

// The text is lexed and indented a stretch at a time, each stretch ending
// where no top-level form is open, so that its codes stay in the cache.
constexpr std::size_t stretch_bytes = 16 * 1024;

} // namespace

std::vector<int32_t> indent_text_columns(std::span<const std::string_view> lines, int syntax,
                                         int tab_width) {
    // A text that declares nothing is indented as it is lexed, a line at a time.
    if (!may_declare(syntax, lines))
        return indent_columns(lines, IndentStyles(syntax), tab_width, 0,
                              static_cast<int32_t>(lines.size()));
    // Each stretch is scanned for declarations and indented by the styles
    // known so far. A declaration applies to the whole text, so a stretch
    // that looked up a name declared further on is indented again at the
    // end, by the styles of the whole text: a stretch begins at the top
    // level, where a fresh walk stands as one that came from the start.
    IndentStyles styles(syntax);
    std::vector<int32_t> out(lines.size(), -1);
    LexedLines lexed;
    LexPass pass;
    std::vector<Bracket> brackets;
    pass.brackets = &brackets;
    pass.start(syntax, initial_carry());
    DeclarationScan scan{styles, {}, lexed};
    struct Stretch {
        std::size_t first;       // its first line
        LexCarry carry;          // the lexer before it
        std::size_t looked_up;   // where its names looked up begin in `looked_up`
        std::size_t declared_at; // where its declarations begin in `declared`
    };
    std::vector<Stretch> stretches;
    std::vector<uint32_t> looked_up; // the hashes of the names looked up, stretch by stretch
    std::vector<uint32_t> declared;  // and of those declared
    std::vector<std::string> names;
    scan.declared = &names;
    Walk w{lines, styles, syntax, tab_width};
    w.looked_up = &looked_up;
    for (std::size_t first = 0; first < lines.size();) {
        stretches.push_back({first, pass.carry, looked_up.size(), declared.size()});
        const std::size_t end =
            lex_chunk(lines, first, lines.size(), stretch_bytes, pass, true, lexed);
        scan.lines = lines.subspan(first, end - first);
        names.clear();
        scan.run();
        for (const std::string& name : names)
            declared.push_back(name_hash(name));
        walk_lexed(w, lines, first, lexed, out);
        first = end;
    }
    // From the last stretch back, the names declared after it: a bit for
    // each in `later`, and the hashes in order.
    std::vector<uint64_t> later(1024);
    std::vector<uint32_t> later_names;
    for (std::size_t k = stretches.size(); k-- > 0;) {
        const Stretch& st = stretches[k];
        const std::size_t looked_end =
            k + 1 < stretches.size() ? stretches[k + 1].looked_up : looked_up.size();
        const bool again = std::any_of(
            looked_up.begin() + static_cast<std::ptrdiff_t>(st.looked_up),
            looked_up.begin() + static_cast<std::ptrdiff_t>(looked_end), [&](uint32_t h) {
                return (later[(h >> 6) & 1023] >> (h & 63) & 1) != 0 &&
                       std::binary_search(later_names.begin(), later_names.end(), h);
            });
        const std::size_t end = k + 1 < stretches.size() ? stretches[k + 1].first : lines.size();
        if (again) {
            pass.start(syntax, st.carry);
            lex_chunk(lines, st.first, end, SIZE_MAX, pass, false, lexed);
            Walk fresh{lines, styles, syntax, tab_width};
            walk_lexed(fresh, lines, st.first, lexed, out);
        }
        const std::size_t declared_end =
            k + 1 < stretches.size() ? stretches[k + 1].declared_at : declared.size();
        for (std::size_t i = st.declared_at; i < declared_end; i++) {
            const uint32_t h = declared[i];
            later[(h >> 6) & 1023] |= uint64_t{1} << (h & 63);
            later_names.insert(std::upper_bound(later_names.begin(), later_names.end(), h), h);
        }
    }
    return out;
}

int32_t indent_column(std::span<const std::string_view> lines, const IndentStyles& styles,
                      int tab_width, int32_t line, int32_t from) {
    const std::vector<int32_t> one = indent_columns(lines, styles, tab_width, line, line + 1, from);
    return one.empty() ? -1 : one[0];
}

std::string indented_line(std::string_view line, int32_t column) {
    if (column < 0) return std::string(line);
    std::size_t b = 0;
    while (b < line.size() && is_blank(static_cast<unsigned char>(line[b])))
        b++;
    if (b == line.size()) return std::string(line);
    std::string out(static_cast<std::size_t>(column), ' ');
    out.append(line.substr(b));
    return out;
}
