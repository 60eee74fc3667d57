#include "analysis/lexer.h"

#include <cstring>

#include "store/lines.h"

// Comment end (in a comment), string end (in a string), open, close, string
// start, comment start, comment end (in code). An empty entry matches nothing.
const char* const lexer_delimiters[7] = {"", "\"", "(", ")", "\"", ";", ""};
int comment_spans = 0;

namespace {

// What a byte means in code, derived from the delimiter table.
enum CodeClass : unsigned char { plain, space, open, close, string_start, comment_start };

// The byte an entry matches, or -1 for an empty entry.
int delimiter(int entry) {
    const char* d = lexer_delimiters[entry];
    return d[0] == '\0' ? -1 : static_cast<unsigned char>(d[0]);
}

struct ClassTable {
    unsigned char code[256];
    ClassTable() {
        std::memset(code, plain, sizeof code);
        code[static_cast<unsigned char>(' ')] = space;
        // Filled last to first, so an earlier entry wins where two share a byte.
        const CodeClass roles[4] = {open, close, string_start, comment_start};
        for (int i = 3; i >= 0; i--) {
            int c = delimiter(2 + i);
            if (c >= 0) code[c] = roles[i];
        }
    }
};

const ClassTable& classes() {
    static const ClassTable table;
    return table;
}

// The code of a parenthesis at depth d: d mod 128 for d >= 1, 135 for d <= 0.
inline unsigned char paren_code(int32_t d) {
    return d < 1 ? ATTR_UNBALANCED : static_cast<unsigned char>(d % 128);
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
int32_t lex_string(const unsigned char* s, int32_t i, int32_t n, unsigned char* attr,
                   LexState& st, int& blank) {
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

} // namespace

int lex_line(const char* text, int32_t n, unsigned char* attr, LexState& st) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* cls = classes().code;
    int blank = 1;
    int32_t i = 0;
    while (i < n) {
        if (st.comment != 0) {
            i = lex_comment(s, i, n, attr, st);
            continue;
        }
        if (st.in_string) {
            i = lex_string(s, i, n, attr, st, blank);
            continue;
        }
        switch (cls[s[i]]) {
        case space:
            attr[i] = ATTR_PLAIN;
            break;
        case plain:
            attr[i] = ATTR_PLAIN;
            blank = 0;
            break;
        case open:
            attr[i] = paren_code(++st.depth);
            blank = 0;
            break;
        case close:
            attr[i] = paren_code(st.depth--);
            blank = 0;
            break;
        case string_start:
            attr[i] = ATTR_STRING;
            st.in_string = 1;
            blank = 0;
            break;
        case comment_start:
            attr[i] = ATTR_COMMENT;
            st.comment++;
            break;
        }
        i++;
    }
    return blank;
}

int32_t analyse_lines(Line* first, int32_t start_depth, int32_t max_lines) {
    LexState st;
    st.depth = start_depth;
    int32_t done = 0;
    for (Line* line = first; line != nullptr; line = line->next) {
        const int32_t line_start = st.depth;
        line->no_code = static_cast<int16_t>(lex_line(line->text, line->len, line->attr, st));
        line->depth_drop = line_start - st.depth;
        done++;
        if (max_lines < 0 || (max_lines > 0 && done >= max_lines)) return done;
        if (!comment_spans) st.comment = 0;
    }
    return 0;
}

void analysis_reset() { comment_spans = 0; }
