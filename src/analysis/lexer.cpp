#include "analysis/lexer.h"

#include <cstring>

#include "store/lines.h"

// Comment end (in a comment), string end (in a string), open, close, string
// start, comment start, comment end (in code). An empty entry matches nothing.
constexpr const char* lexer_delimiters[7] = {"", "\"", "(", ")", "\"", ";", ""};
int comment_spans = 0;

namespace {

// What a byte means in code, derived from the delimiter table.
enum CodeClass : unsigned char { plain, space, open, close, string_start, comment_start };

// The byte an entry matches, or -1 for an empty entry.
constexpr int delimiter(int entry) {
    const char* d = lexer_delimiters[entry];
    return d[0] == '\0' ? -1 : static_cast<unsigned char>(d[0]);
}

struct ClassTable {
    unsigned char code[256] = {};
    constexpr ClassTable() {
        code[static_cast<unsigned char>(' ')] = space;
        // Filled last to first, so an earlier entry wins where two share a byte.
        const CodeClass roles[4] = {open, close, string_start, comment_start};
        for (int i = 3; i >= 0; i--) {
            int c = delimiter(2 + i);
            if (c >= 0) code[c] = roles[i];
        }
    }
};

// The class of every byte in code, fixed when the program is built.
constexpr ClassTable code_classes;

// The code of a parenthesis at depth d: d mod 128 for d >= 1, 135 for d <= 0.
inline unsigned char paren_code(int32_t d) {
    return d < 1 ? ATTR_UNBALANCED : static_cast<unsigned char>(d & 127);
}

// Codes the rest of a comment from index i; returns the index after it.
int32_t lex_comment(const unsigned char* s, int32_t i, int32_t n, unsigned char* attr,
                    LexState& st) {
    const int end = delimiter(0);
    if (end < 0) {
        std::memset(attr + i, ATTR_COMMENT, static_cast<std::size_t>(n - i));
        return n;
    }
    while (i < n && st.comment != 0) {
        attr[i] = ATTR_COMMENT;
        if (s[i++] == end) st.comment--;
    }
    return i;
}

// Codes string text from index i up to and including its closing quote;
// returns the index after it. Sets blank to 0 when the string closes.
int32_t lex_string(const unsigned char* s, int32_t i, int32_t n, unsigned char* attr, LexState& st,
                   int& blank) {
    const int end = delimiter(1);
    while (i < n) {
        const unsigned char c = s[i];
        attr[i++] = ATTR_STRING;
        if (st.escape) {
            st.escape = 0;
        } else if (c == end) {
            st.in_string = 0;
            blank = 0;
            return i;
        } else if (c == '\\') {
            st.escape = 1;
        }
    }
    return i;
}

// Codes plain code from index i up to the next string or comment start (or
// the end); returns the index where it stopped. Written without branches on
// the common bytes, since words and parentheses alternate unpredictably.
int32_t lex_code(const unsigned char* s, int32_t i, int32_t n, unsigned char* attr, LexState& st,
                 int& blank) {
    const unsigned char* cls = code_classes.code;
    int32_t depth = st.depth;
    int nonblank = 0;
    for (; i < n; i++) {
        const unsigned char k = cls[s[i]];
        if (k >= string_start) break;
        const int32_t is_open = k == open;
        const int32_t is_close = k == close;
        depth += is_open;
        // All ones for a parenthesis, else 0 (ATTR_PLAIN).
        const unsigned mask = 0u - static_cast<unsigned>(is_open | is_close);
        attr[i] = static_cast<unsigned char>(paren_code(depth) & mask);
        depth -= is_close;
        nonblank |= k != space;
    }
    st.depth = depth;
    if (nonblank) blank = 0;
    return i;
}

// The state kept with a line: depth, string and escape flags, comment level.
LexCarry carry_of(const LexState& st) {
    LexCarry c;
    c.depth = st.depth;
    c.kinds = 1; // analysed, with no bracket kinds (the classic lexer has one)
    c.mode = static_cast<uint8_t>(st.in_string ? (st.escape ? 2 : 1) : 0);
    c.block = static_cast<uint16_t>(st.comment);
    return c;
}

} // namespace

int lex_line(const char* text, int32_t n, unsigned char* attr, LexState& st) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* cls = code_classes.code;
    int blank = 1;
    int32_t i = 0;
    while (i < n) {
        if (st.comment != 0) {
            i = lex_comment(s, i, n, attr, st);
        } else if (st.in_string) {
            i = lex_string(s, i, n, attr, st, blank);
        } else if ((i = lex_code(s, i, n, attr, st, blank)) < n) {
            // lex_code stopped on a string or comment start.
            if (cls[s[i]] == string_start) {
                attr[i] = ATTR_STRING;
                st.in_string = 1;
                blank = 0;
            } else {
                attr[i] = ATTR_COMMENT;
                st.comment++;
            }
            i++;
        }
    }
    return blank;
}

int32_t analyse_lines(Line* first, int32_t start_depth, int32_t max_lines) {
    LexState st;
    st.depth = start_depth;
    int32_t done = 0;
    for (Line* line = first; line != nullptr; line = line->next) {
        const int32_t line_start = st.depth;
        line->lex_start = carry_of(st);
        line->no_code = static_cast<int16_t>(lex_line(line->text, line->len, line->attr, st));
        line->live_no_code = line->no_code;
        line->depth_drop = line_start - st.depth;
        done++;
        if (max_lines < 0 || (max_lines > 0 && done >= max_lines)) return done;
        if (!comment_spans) st.comment = 0;
    }
    return 0;
}

void analysis_reset() {
    comment_spans = 0;
}
