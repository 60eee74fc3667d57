#include "analysis/lexer.h"

#include "analysis/doc_analysis.h"
#include "analysis/scan.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "store/kept_codes.h"
#include "store/lines.h"

namespace {

// What a byte means in code, derived from the delimiter table.
enum CodeClass : unsigned char { plain, space, open, close, string_start, comment_start };

// The byte a one-character delimiter matches, or -1 for an empty entry,
// which matches nothing. The entries, in the order they are tested: comment
// end (in a comment), string end (in a string), open, close, string start,
// comment start, comment end (in code).
constexpr int delimiter(int entry) {
    constexpr const char* delimiters[7] = {"", "\"", "(", ")", "\"", ";", ""};
    const char* d = delimiters[entry];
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
    constexpr int end = delimiter(0);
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
                   int& blank, bool fast) {
    constexpr int end = delimiter(1);
    if (fast && end >= 0) {
        // Runs of string text up to the next quote or backslash at a time.
        while (i < n) {
            if (st.escape) {
                st.escape = 0;
                attr[i++] = ATTR_STRING;
                continue;
            }
            const int32_t j =
                scan::find_either(s, i, n, static_cast<unsigned char>(end), '\\', fast);
            std::memset(attr + i, ATTR_STRING, static_cast<std::size_t>(j - i));
            if (j == n) return n;
            attr[j] = ATTR_STRING;
            i = j + 1;
            if (s[j] == '\\') {
                st.escape = 1;
            } else {
                st.in_string = 0;
                blank = 0;
                return i;
            }
        }
        return i;
    }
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

#ifdef TESSALY_SSE2
// The fast scan below knows the classes by their bytes: it must see the same
// ones as the table.
constexpr bool classes_are(const char* bytes, CodeClass k) {
    int count = 0;
    for (int c = 0; c < 256; c++)
        if (code_classes.code[c] == k) count++;
    int listed = 0;
    for (const char* p = bytes; *p; p++, listed++)
        if (code_classes.code[static_cast<unsigned char>(*p)] != k) return false;
    return count == listed;
}
static_assert(classes_are(" ", space) && classes_are("(", open) && classes_are(")", close) &&
              classes_are("\"", string_start) && classes_are(";", comment_start));

// lex_code 16 bytes at a time: the depth at every parenthesis of a block is
// the running sum of +1 for openers and -1 for closers.
int32_t lex_code_fast(const unsigned char* s, int32_t i, int32_t n, unsigned char* attr,
                      LexState& st, int& blank) {
    const __m128i open_v = _mm_set1_epi8('('), close_v = _mm_set1_epi8(')');
    const __m128i quote_v = _mm_set1_epi8('"'), semi_v = _mm_set1_epi8(';');
    const __m128i space_v = _mm_set1_epi8(' ');
    int32_t depth = st.depth;
    int nonblank = 0;
    while (i < n) {
        const scan::Block b = scan::block_at(i, n);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + b.at));
        const unsigned stop = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
                                  _mm_cmpeq_epi8(v, quote_v), _mm_cmpeq_epi8(v, semi_v)))) &
                              (0xFFFFu << b.skip);
        // The lanes coded here: from i up to the first stop.
        const int32_t end = stop != 0 ? __builtin_ctz(stop) : 16;
        const __m128i own = scan::lanes_from(b.skip);
        const __m128i keep = _mm_and_si128(own, scan::lanes_below(end));
        const __m128i o = _mm_and_si128(_mm_cmpeq_epi8(v, open_v), keep);  // -1 at an opener
        const __m128i c = _mm_and_si128(_mm_cmpeq_epi8(v, close_v), keep); // -1 at a closer
        const scan::BracketCodes bc = scan::bracket_codes(o, c, depth);
        // Lanes before i keep their codes; those past a stop are coded again later.
        scan::store_from(attr + b.at, b.skip, bc.code);
        depth += bc.change;
        const unsigned blanks =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, space_v)));
        nonblank |= (~blanks & ((1u << end) - 1) & (0xFFFFu << b.skip)) != 0;
        i = b.at + end;
        if (stop != 0) break;
    }
    st.depth = depth;
    if (nonblank) blank = 0;
    return i;
}
#endif

// Codes plain code from index i up to the next string or comment start (or
// the end); returns the index where it stopped. Written without branches on
// the common bytes, since words and parentheses alternate unpredictably.
int32_t lex_code(const unsigned char* s, int32_t i, int32_t n, unsigned char* attr, LexState& st,
                 int& blank, bool fast) {
#ifdef TESSALY_SSE2
    if (fast && n >= 16) return lex_code_fast(s, i, n, attr, st, blank);
#else
    (void)fast;
#endif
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

int lex_line(const char* text, int32_t n, unsigned char* attr, LexState& st, bool fast) {
    int blank = 1;
    lex_span(text, 0, n, attr, st, blank, fast);
    return blank;
}

void lex_span(const char* text, int32_t i, int32_t n, unsigned char* attr, LexState& st, int& blank,
              bool fast) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* cls = code_classes.code;
    while (i < n) {
        if (st.comment != 0) {
            i = lex_comment(s, i, n, attr, st);
        } else if (st.in_string) {
            i = lex_string(s, i, n, attr, st, blank, fast);
        } else if ((i = lex_code(s, i, n, attr, st, blank, fast)) < n) {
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
}

int32_t analyse_lines(const DocAnalysis& da, DocStore& d, Line* first, int32_t start_depth,
                      int32_t max_lines) {
    LexState st;
    st.depth = start_depth;
    const LexerOptions& options = da.lexer;
    const bool spans = options.comment_spans != 0, fast = options.fast != 0;
    int32_t done = 0;
    // The codes go to scratch: a line makes them again when it is drawn.
    std::vector<unsigned char> codes;
    for (Line* line = first; line != nullptr; line = next_line(d, line)) {
        const int32_t line_start = st.depth;
        set_held_state(d, line, carry_of(st));
        codes.resize(static_cast<std::size_t>(line_len(d, line)) + 1);
        line->no_code = static_cast<uint8_t>(
            lex_line(line_text(d, line), line_len(d, line), codes.data(), st, fast));
        line->live_no_code = line->no_code;
        line->marked = 0;
        kept_drop(d, line);
        line->moves = line->live_moves = line_start != st.depth;
        done++;
        if (max_lines < 0 || (max_lines > 0 && done >= max_lines)) return done;
        if (!spans) st.comment = 0;
    }
    return 0;
}
