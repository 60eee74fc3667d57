// The dialect lexers, and the one entry that lexes a line in any syntax.
//
// Each dialect is a table of byte classes. Runs of plain bytes (words,
// blanks) and brackets are coded 16 bytes at a time, the brackets' depths
// from a running sum; a block of parentheses alone above every level of
// another kind needs no look at the kinds, other blocks check each closer
// against the kind of the level it closes. Every other class byte (quotes,
// comments, escapes, "#" and the like) is rare and is handled one at a time;
// strings and block comments are coded in the scan that finds their end.
#include "analysis/dialect.h"

#include "analysis/doc_analysis.h"
#include "analysis/kinds.h"
#include "analysis/lexer.h"
#include "analysis/scan.h"
#include "analysis/syntax.h"

#include <algorithm>
#include <cstring>
#include <utility>

char opener_of(char closer) {
    switch (closer) {
    case ')':
        return '(';
    case ']':
        return '[';
    case '}':
        return '{';
    default:
        return '\0';
    }
}

namespace {

// Byte classes. Those below cls_open never end a run of plain code.
enum Cls : unsigned char {
    cls_word,   // a constituent of a symbol or number
    cls_prefix, // ' ` , @ and the like: stand before a datum
    cls_sep,    // separates tokens but counts as code (Clojure's comma)
    cls_blank,  // space, tab, form feed, carriage return
    cls_open,
    cls_close,
    cls_quote,  // "
    cls_semi,   // ; to the end of the line
    cls_escape, // \ : the next byte is taken as it is
    cls_hash,   // # : #\x, #| |#, #; and #_ where the dialect has them
    cls_bar,    // | : |symbol|
    cls_query,  // ? : Emacs Lisp character literals
};

enum Mode : unsigned char {
    in_code,
    in_string,
    in_string_escape,
    in_bar,
    in_bar_escape,
    in_bang,  // a #! ... !# comment
    in_brace, // a #{ ... }# symbol
};

struct Dialect {
    unsigned char cls[256] = {};
    bool hash_chars = false;     // #\x
    bool block_comments = false; // #| ... |#, nested
    char datum_comment = 0;      // the byte after # that discards the next datum
    bool bang_comments = false;  // #! ... !#, but for a #!name directive
    bool brace_symbols = false;  // #{ ... }#
};

constexpr Dialect make_dialect(const char* opens, const char* closes, const char* prefixes,
                               bool hash, bool bars, bool query) {
    Dialect d;
    for (const char* p = prefixes; *p; p++)
        d.cls[static_cast<unsigned char>(*p)] = cls_prefix;
    for (unsigned char c : {' ', '\t', '\f', '\r'})
        d.cls[c] = cls_blank;
    for (const char* p = opens; *p; p++)
        d.cls[static_cast<unsigned char>(*p)] = cls_open;
    for (const char* p = closes; *p; p++)
        d.cls[static_cast<unsigned char>(*p)] = cls_close;
    d.cls[static_cast<unsigned char>('"')] = cls_quote;
    d.cls[static_cast<unsigned char>(';')] = cls_semi;
    d.cls[static_cast<unsigned char>('\\')] = cls_escape;
    if (hash) d.cls[static_cast<unsigned char>('#')] = cls_hash;
    if (bars) d.cls[static_cast<unsigned char>('|')] = cls_bar;
    if (query) d.cls[static_cast<unsigned char>('?')] = cls_query;
    return d;
}

constexpr Dialect elisp_table() {
    return make_dialect("([", ")]", "'`,@#", false, false, true);
}
constexpr Dialect cl_table() {
    Dialect d = make_dialect("(", ")", "'`,@", true, true, false);
    d.hash_chars = true;
    d.block_comments = true;
    return d;
}
constexpr Dialect scheme_table() {
    Dialect d = make_dialect("([", ")]", "'`,@", true, true, false);
    d.hash_chars = true;
    d.block_comments = true;
    d.datum_comment = ';';
    d.bang_comments = true;
    d.brace_symbols = true;
    return d;
}
constexpr Dialect clojure_table() {
    Dialect d = make_dialect("([{", ")]}", "'`@^~", true, false, false);
    d.cls[static_cast<unsigned char>(',')] = cls_sep;
    d.datum_comment = '_';
    return d;
}

constexpr Dialect dialects[syntax_count] = {Dialect{}, elisp_table(), cl_table(), scheme_table(),
                                            clojure_table()};

#ifdef TESSALY_SSE2
// The fast scan for blanks knows them by their bytes.
constexpr bool blanks_are_space_tab_ff_cr() {
    for (const Dialect& d : dialects)
        for (int c = 0; c < 256; c++)
            if (&d != &dialects[0] &&
                (d.cls[c] == cls_blank) != (c == ' ' || c == '\t' || c == '\f' || c == '\r'))
                return false;
    return true;
}
static_assert(blanks_are_space_tab_ff_cr());

// The bytes of a dialect of one class, or with cls_other every byte whose
// class ends a run of plain code and is no bracket.
constexpr unsigned char cls_other = 255;
struct ClassBytes {
    unsigned char bytes[16] = {};
    int count = 0;
};

constexpr ClassBytes class_bytes(const Dialect& d, unsigned char k) {
    ClassBytes b;
    for (int c = 0; c < 256; c++)
        if ((k == cls_other ? d.cls[c] > cls_close : d.cls[c] == k) && b.count < 16)
            b.bytes[b.count++] = static_cast<unsigned char>(c);
    return b;
}

template <int S, unsigned char K, std::size_t... I>
inline __m128i hits_of(__m128i v, std::index_sequence<I...>) {
    constexpr ClassBytes bytes = class_bytes(dialects[S], K);
    return (_mm_setzero_si128() | ... |
            _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(bytes.bytes[I]))));
}

// All ones in the lanes of the 16 bytes whose class is K (or cls_other).
template <int S, unsigned char K> inline __m128i byte_hits(__m128i v) {
    constexpr int count = class_bytes(dialects[S], K).count;
    static_assert(count < 16, "too many bytes to test one by one");
    return hits_of<S, K>(v, std::make_index_sequence<count>());
}

// The opener each closer byte closes; 0 for every other byte.
struct CloserTable {
    unsigned char opens[256] = {};
    constexpr CloserTable() {
        opens[static_cast<unsigned char>(')')] = '(';
        opens[static_cast<unsigned char>(']')] = '[';
        opens[static_cast<unsigned char>('}')] = '{';
    }
};
constexpr CloserTable closer_table;
#endif

inline unsigned char depth_code(int32_t d) {
    return d < 1 ? ATTR_UNBALANCED : static_cast<unsigned char>(d & 127);
}

// The letters of Emacs Lisp's modifier prefixes: \C-, \M-, \S-, \H-, \s-, \A-.
inline bool is_modifier(unsigned char c) {
    return c == 'C' || c == 'M' || c == 'S' || c == 'H' || c == 's' || c == 'A';
}

// The lexing of one line of a dialect.
struct LineLexer {
    const Dialect& t;
    const unsigned char* s;
    int32_t n;
    unsigned char* attr;
    LexCarry& st;
    std::vector<unsigned char>& kinds; // kinds[d]: opener of open level d, 1..depth
    std::vector<int32_t>& others;      // the open levels whose opener is no '(', upwards
    std::vector<Bracket>* out;
    int32_t low;               // the lowest depth (at least 0) reached in the line
    int blank = 1;             // no code so far
    bool in_atom = false;      // inside a token of a datum being discarded
    int syntax = 0;            // the dialect of t
    int32_t limit = INT32_MAX; // the runs of code stop at the first point from here on
    bool fast = true;          // the scans take 16 bytes at a time where they can
    bool far = false;          // a look at the rest of the line decided something

    bool skipping() const { return st.skip != 0; }
    // Where a scan from i for the end of a string or comment pauses: at the
    // limit, when it lies ahead in the line.
    int32_t scan_end(int32_t i) const { return limit > i && limit < n ? limit : n; }

    void opener(int32_t i) {
        const int32_t d = ++st.depth;
        if (d >= 1) {
            if (static_cast<std::size_t>(d) >= kinds.size()) kinds.resize(2 * kinds.size() + 16);
            kinds[d] = s[i];
            if (s[i] != '(') others.push_back(d);
        }
        attr[i] = skipping() ? ATTR_COMMENT : depth_code(d);
        if (out) out->push_back(Bracket{i, d, static_cast<char>(s[i]), true, false, 0});
    }

    // A closer; false when it ends the form a discarded datum stands in,
    // which ends the discarding (the closer is then coded as code).
    void closer(int32_t i) {
        const int32_t d = st.depth;
        const char closes = d >= 1 ? static_cast<char>(kinds[d]) : '\0';
        const bool bad = closes == '\0' || opener_of(static_cast<char>(s[i])) != closes;
        attr[i] = skipping() ? ATTR_COMMENT : bad ? ATTR_UNBALANCED : depth_code(d);
        if (out) out->push_back(Bracket{i, d, static_cast<char>(s[i]), false, bad, closes});
        st.depth = d - 1;
        if (!others.empty() && others.back() > st.depth) others.pop_back();
        low = std::min(low, std::max(st.depth, 0));
    }

    // Plain code from i up to the first byte of another class; brackets
    // are taken on the way. Returns where it stopped.
    int32_t code_run(int32_t i) {
        const unsigned char* cls = t.cls;
        // Leading blanks, while the line may still hold no code; what follows
        // them is code unless it is a string, comment or other special byte,
        // which decides for itself.
#ifdef TESSALY_SSE2
        if (fast && n >= 16) {
            switch (syntax) {
            case syntax_elisp:
                return code_blocks<syntax_elisp>(i);
            case syntax_cl:
                return code_blocks<syntax_cl>(i);
            case syntax_scheme:
                return code_blocks<syntax_scheme>(i);
            case syntax_clojure:
                return code_blocks<syntax_clojure>(i);
            default:
                break;
            }
        }
#endif
        if (blank) {
            while (i < n && cls[s[i]] == cls_blank)
                attr[i++] = ATTR_PLAIN;
            if (i < n && cls[s[i]] < cls_quote) blank = 0;
        }
        const int32_t stop = std::min(n, limit);
        while (i < stop) {
            unsigned char k = cls_word;
            while (i < stop && (k = cls[s[i]]) < cls_open)
                attr[i++] = ATTR_PLAIN;
            if (i == stop) break;
            if (k == cls_open) {
                opener(i++);
            } else if (k == cls_close) {
                closer(i++);
            } else {
                break;
            }
        }
        return i;
    }

#ifdef TESSALY_SSE2
    // The plain-code loop of code_run 16 bytes at a time, up to the first
    // stop that is no bracket. The depth at every bracket of a block is the
    // running sum of +1 for openers and -1 for closers, and the codes come
    // from it all at once; only the kinds of the levels are kept bracket by
    // bracket, without a branch on what each bracket is.
    template <int S> int32_t code_blocks(int32_t i) {
        alignas(16) signed char rel_at[16];
        int32_t depth = st.depth;
        int32_t lowest = low;
        while (i < n) {
            const scan::Block b = scan::block_at(i, n);
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + b.at));
            const __m128i opens = byte_hits<S, cls_open>(v);
            const __m128i closes = byte_hits<S, cls_close>(v);
            const unsigned other =
                static_cast<unsigned>(_mm_movemask_epi8(byte_hits<S, cls_other>(v))) &
                (0xFFFFu << b.skip);
            // The lanes coded here: from i up to the first other stop, or
            // to the limit when it comes first.
            int32_t end = other != 0 ? __builtin_ctz(other) : 16;
            if (limit > i && limit - b.at < end) end = limit - b.at;
            if (blank) {
                // Code before the stop ends the leading blanks; a stop that
                // comes first decides for itself.
                const __m128i blanks =
                    _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')),
                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('\t'))),
                                 _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\f')),
                                              _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
                const unsigned code_bytes =
                    ~static_cast<unsigned>(_mm_movemask_epi8(blanks)) & (0xFFFFu << b.skip);
                if ((code_bytes & ((1u << end) - 1)) != 0) blank = 0;
            }
            const __m128i own = scan::lanes_from(b.skip);
            const __m128i keep = _mm_and_si128(own, scan::lanes_below(end));
            const __m128i o = _mm_and_si128(opens, keep);  // -1 at an opener
            const __m128i c = _mm_and_si128(closes, keep); // -1 at a closer
            const unsigned brackets = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(o, c)));
            // Lanes before i keep their codes; those past a stop are coded again later.
            if (brackets == 0) {
                scan::store_from(attr + b.at, b.skip, _mm_setzero_si128());
            } else {
                const scan::BracketCodes bc = scan::bracket_codes(o, c, depth);
                scan::store_from(attr + b.at, b.skip, bc.code);
                // The block reaches at most 16 levels above the depth.
                if (static_cast<int64_t>(depth) + 17 > static_cast<int64_t>(kinds.size()))
                    kinds.resize(2 * kinds.size() + 32);
                unsigned char* kind = kinds.data();
                const int32_t bottom = depth + bc.low; // the lowest depth in the block
                bool parens = out == nullptr && bottom >= (others.empty() ? 0 : others.back());
                if constexpr (class_bytes(dialects[S], cls_open).count > 1) {
                    const __m128i paren = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('(')),
                                                       _mm_cmpeq_epi8(v, _mm_set1_epi8(')')));
                    parens = parens &&
                             _mm_movemask_epi8(_mm_andnot_si128(paren, _mm_or_si128(o, c))) == 0;
                }
                if (parens) {
                    // Only parentheses, none closing a level of another kind:
                    // no closer is of the wrong kind, and every level the
                    // block opens again is a '('.
                    const int32_t from = std::max(bottom + 1, 1);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(kind + from), _mm_set1_epi8('('));
                } else {
                    _mm_store_si128(reinterpret_cast<__m128i*>(rel_at), bc.rel);
                    const unsigned open_bits = static_cast<unsigned>(_mm_movemask_epi8(o));
                    unsigned bad = 0;
                    for (unsigned m = brackets; m != 0; m &= m - 1) {
                        const int lane = __builtin_ctz(m);
                        const int32_t j = b.at + lane;
                        const unsigned char ch = s[j];
                        const int32_t lvl = depth + rel_at[lane];
                        const bool open = (open_bits >> lane) & 1;
                        // Levels below 1 have no kind; slot 0 takes what is written there.
                        const int32_t slot = lvl > 0 ? lvl : 0;
                        const unsigned char was = kind[slot];
                        kind[slot] = open ? ch : was;
                        const unsigned char closed = lvl > 0 ? was : 0;
                        const bool wrong = !open && closed != closer_table.opens[ch];
                        bad |= static_cast<unsigned>(wrong) << lane;
                        if (out)
                            out->push_back(Bracket{j, lvl, static_cast<char>(ch), open, wrong,
                                                   open ? '\0' : static_cast<char>(closed)});
                    }
                    for (; bad != 0; bad &= bad - 1)
                        attr[b.at + __builtin_ctz(bad)] = ATTR_UNBALANCED;
                    // The levels above the bottom were all opened in the block.
                    while (!others.empty() && others.back() > bottom)
                        others.pop_back();
                    for (int32_t d = std::max(bottom + 1, 1); d <= depth + bc.change; d++)
                        if (kind[d] != '(') others.push_back(d);
                }
                lowest = std::min(lowest, std::max(bottom, 0));
                depth += bc.change;
            }
            i = b.at + end;
            if (other != 0 || i >= limit) break;
        }
        st.depth = depth;
        low = lowest;
        return i;
    }
#endif

    // Quoted text, a string or a |symbol|, from i to its closing `quote`
    // (backslash escapes in it); the mode is plain or escape for it. Returns
    // the index after it; sets `closed` when the quote was reached.
    int32_t quoted_run(int32_t i, unsigned char code, unsigned char quote, bool& closed) {
        const unsigned char plain = quote == '"' ? in_string : in_bar;
        closed = false;
        if (i < n && st.mode != plain) {
            attr[i++] = code; // the byte after a backslash that ended the run before
            st.mode = plain;
        }
        while (i < n) {
            if (i >= limit) return i; // a point: the mode says all there is
            const int32_t to = scan_end(i);
            const int32_t j = scan::code_to_either(s, attr, i, to, quote, '\\', code, fast);
            if (j == to) {
                i = j;
                continue;
            }
            const int32_t end = j + 1;
            if (s[j] == quote) {
                st.mode = in_code;
                closed = true;
                return end;
            }
            // A backslash: the byte after it is taken as it is.
            if (end == n) {
                st.mode = static_cast<unsigned char>(plain + 1);
                return n;
            }
            attr[end] = code;
            i = end + 1;
        }
        return i;
    }

    // String text from i to its closing quote; returns the index after it.
    int32_t string_run(int32_t i, unsigned char code) {
        bool closed;
        i = quoted_run(i, code, '"', closed);
        if (closed && !skipping()) blank = 0;
        if (closed && skipping() && st.depth == st.skip_depth) datum_done();
        return i;
    }

    // The inside of a |symbol| from i to its closing bar.
    int32_t bar_run(int32_t i, unsigned char code) {
        if (code != ATTR_COMMENT) blank = 0;
        bool closed;
        i = quoted_run(i, code, '|', closed);
        if (closed) in_atom = true;
        return i;
    }

    // The inside of a block comment from i to the |# that closes the
    // outermost one.
    int32_t block_run(int32_t i) {
        while (i < n && i < limit) {
            // Bytes that are neither half of a |# or a #| are passed in runs.
            const int32_t to = scan_end(i);
            i = scan::code_to_either(s, attr, i, to, '|', '#', ATTR_COMMENT, fast);
            if (i == to) continue;
            const unsigned char c = s[i];
            if (i + 1 < n && c == '|' && s[i + 1] == '#') {
                attr[i + 1] = ATTR_COMMENT;
                i += 2;
                if (--st.block == 0) return i;
            } else if (i + 1 < n && c == '#' && s[i + 1] == '|') {
                attr[i + 1] = ATTR_COMMENT;
                i += 2;
                if (st.block < UINT16_MAX) st.block++;
            } else {
                i++;
            }
        }
        return i;
    }

    // Codes the bytes from i as `code` up to the first `end` and '#' after
    // it, those two included; returns the index after them (closed set), or
    // n when the line ends first.
    int32_t to_closer(int32_t i, unsigned char end, unsigned char code, bool& closed) {
        closed = false;
        while (i < n) {
            const int32_t j = scan::code_to_either(s, attr, i, n, end, end, code, fast);
            if (j + 1 >= n) return n;
            i = j + 1;
            if (s[i] == '#') {
                attr[i] = code;
                closed = true;
                return i + 1;
            }
        }
        return i;
    }

    // The inside of a #! comment from i to the !# that closes it.
    int32_t bang_run(int32_t i) {
        bool closed;
        i = to_closer(i, '!', ATTR_COMMENT, closed);
        if (closed) st.mode = in_code;
        return i;
    }

    // The inside of a #{ }# symbol from i to the }# that closes it.
    int32_t brace_run(int32_t i, unsigned char code) {
        if (code != ATTR_COMMENT) blank = 0;
        bool closed;
        i = to_closer(i, '}', code, closed);
        if (closed) {
            st.mode = in_code;
            in_atom = true;
        }
        return i;
    }

    // "#!" at i: a directive such as #!fold-case is a token; the script line
    // of a Scheme other than Guile (Racket's, Chicken's) is a comment to the
    // line's end; anything else begins a comment up to the next "!#".
    int32_t bang(int32_t i, unsigned char code) {
        int32_t j = i + 2;
        const auto name_byte = [](unsigned char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '-' || c == '/' || c == '+' || c == '_' || c == '.';
        };
        if (j < n && ((s[j] >= 'a' && s[j] <= 'z') || (s[j] >= 'A' && s[j] <= 'Z'))) {
            while (j < n && name_byte(s[j]))
                j++;
            const unsigned char k = j < n ? t.cls[s[j]] : static_cast<unsigned char>(cls_blank);
            if (k == cls_blank || k == cls_open || k == cls_close || k == cls_quote ||
                k == cls_semi)
                return token(i, j - i, code);
        }
        far = true;
        if (script_line_is_comment(reinterpret_cast<const char*>(s + i), n - i)) {
            std::memset(attr + i, ATTR_COMMENT, static_cast<std::size_t>(n - i));
            return n;
        }
        attr[i] = attr[i + 1] = ATTR_COMMENT;
        st.mode = in_bang;
        return bang_run(i + 2);
    }

    // Codes `count` bytes from i (fewer at the line's end) as one token.
    int32_t token(int32_t i, int32_t count, unsigned char code) {
        const int32_t end = std::min(n, i + count);
        std::memset(attr + i, code, static_cast<std::size_t>(end - i));
        if (code != ATTR_COMMENT) blank = 0;
        in_atom = true;
        return end;
    }

    // A character literal of Emacs Lisp from its "?": ?x, ?\x, ?\C-x,
    // ?\M-\(, ?\^x. Returns the index after it.
    int32_t query_literal(int32_t i, unsigned char code) {
        int32_t j = i + 1;
        if (j < n && s[j] == '\\') {
            j++;
            for (;;) {
                if (j + 1 < n && is_modifier(s[j]) && s[j + 1] == '-') {
                    j += 2;
                } else if (j < n && s[j] == '^') {
                    j++;
                } else {
                    break;
                }
                if (j < n && s[j] == '\\') {
                    j++;
                } else {
                    break;
                }
            }
        }
        return token(i, j + 1 - i, code);
    }

    // Whether the byte before i ends a token, so a "?" there begins one.
    bool token_start(int32_t i) const {
        if (i == 0) return true;
        const unsigned char k = t.cls[s[i - 1]];
        return k == cls_prefix || k == cls_sep || k == cls_blank || k == cls_open ||
               k == cls_close || k == cls_quote;
    }

    // A discarded datum is complete: one fewer to discard.
    void datum_done() {
        in_atom = false;
        st.skip--;
        if (st.skip == 0) st.skip_depth = 0;
    }

    // "#;" or "#_" at i: the next datum is discarded.
    void start_discard(int32_t i) {
        if (st.skip == 0) {
            st.skip_depth = st.depth;
            st.skip = 1;
        } else if (st.depth == st.skip_depth && st.skip < UINT8_MAX) {
            st.skip++;
        }
        attr[i] = attr[i + 1] = ATTR_COMMENT;
        in_atom = false;
    }

    // A byte of another class than plain code or brackets, at i, in code.
    // Returns the index after what it began.
    int32_t special(int32_t i) {
        const unsigned char c = s[i];
        const unsigned char code = skipping() ? ATTR_COMMENT : ATTR_PLAIN;
        switch (t.cls[c]) {
        case cls_quote:
            attr[i] = skipping() ? ATTR_COMMENT : ATTR_STRING;
            if (!skipping()) blank = 0;
            st.mode = in_string;
            return i + 1;
        case cls_semi:
            std::memset(attr + i, ATTR_COMMENT, static_cast<std::size_t>(n - i));
            return n;
        case cls_escape:
            return token(i, 2, code);
        case cls_query:
            return token_start(i) ? query_literal(i, code) : token(i, 1, code);
        case cls_bar:
            attr[i] = code;
            st.mode = in_bar;
            return bar_run(i + 1, code);
        case cls_hash:
            if (i + 1 < n) {
                const unsigned char next = s[i + 1];
                if (next == '\\' && t.hash_chars) return token(i, 3, code);
                if (next == '|' && t.block_comments) {
                    attr[i] = attr[i + 1] = ATTR_COMMENT;
                    st.block = 1;
                    return i + 2;
                }
                if (next == '!' && t.bang_comments) return bang(i, code);
                if (next == '{' && t.brace_symbols) {
                    attr[i] = attr[i + 1] = code;
                    st.mode = in_brace;
                    return brace_run(i + 2, code);
                }
                if (next == static_cast<unsigned char>(t.datum_comment) && next != 0) {
                    if (in_atom && skipping() && st.depth == st.skip_depth) datum_done();
                    start_discard(i);
                    return i + 2;
                }
            }
            // A "#" that stands before a datum (#', #(, #t) is no datum itself.
            attr[i] = code;
            if (code != ATTR_COMMENT) blank = 0;
            return i + 1;
        default:
            return token(i, 1, code);
        }
    }

    // Code while a datum is being discarded, one byte at a time: the datum
    // ends with its token, its string or its closing bracket. Returns where
    // it stopped: at the line's end, when nothing is left to discard, or at
    // a string, |symbol| or block comment.
    int32_t discard_run(int32_t i) {
        while (i < n && skipping() && st.mode == in_code && st.block == 0) {
            const unsigned char k = t.cls[s[i]];
            const bool at_level = st.depth == st.skip_depth;
            if (k == cls_word) {
                attr[i++] = ATTR_COMMENT;
                in_atom = true;
                continue;
            }
            // Any other byte ends a token in progress.
            if (in_atom && at_level) {
                datum_done();
                continue;
            }
            in_atom = false;
            if (k == cls_open) {
                opener(i++);
            } else if (k == cls_close) {
                if (st.depth <= st.skip_depth) {
                    // The closer of the form around the discarded datum.
                    st.skip = 0;
                    st.skip_depth = 0;
                    return i;
                }
                closer(i++);
                if (st.depth == st.skip_depth) datum_done();
            } else if (k < cls_open) {
                attr[i++] = ATTR_COMMENT;
            } else {
                i = special(i);
            }
        }
        return i;
    }

    // Lexes from i to the line's end; at the first point from `limit` on
    // (where the state says all there is) stop(i) is asked, which may set
    // the limit again: false stops the lexing there, and run returns false.
    template <class Stop> bool run(int32_t i, Stop&& stop) {
        while (i < n) {
            if (i >= limit && !stop(i)) return false;
            if (st.block != 0) {
                i = block_run(i);
            } else if (st.mode != in_code) {
                const unsigned char code = skipping() ? ATTR_COMMENT : ATTR_PLAIN;
                switch (st.mode) {
                case in_string:
                case in_string_escape:
                    i = string_run(i, skipping() ? ATTR_COMMENT : ATTR_STRING);
                    break;
                case in_bar:
                case in_bar_escape:
                    i = bar_run(i, code);
                    break;
                case in_bang:
                    i = bang_run(i);
                    break;
                default:
                    i = brace_run(i, code);
                    break;
                }
            } else if (skipping()) {
                i = discard_run(i);
            } else {
                i = code_run(i);
                // The run stops at a byte of another class, or at the limit.
                if (i < n && t.cls[s[i]] > cls_close) i = special(i);
            }
        }
        // A backslash that ends a line escapes the line end itself.
        if (st.mode == in_string_escape) st.mode = in_string;
        if (st.mode == in_bar_escape) st.mode = in_bar;
        // The line's end ends a token.
        if (in_atom && skipping() && st.depth == st.skip_depth && st.mode == in_code) datum_done();
        return true;
    }
};

// The classic lexer on the carried state: its state holds the depth, the
// string and escape flags and the comment level.
// Every byte is a point where it can take the line up again.
void set_carry(LexCarry& c, const LexState& st) {
    c.depth = st.depth;
    c.mode = st.in_string ? (st.escape ? in_string_escape : in_string) : in_code;
    c.block = static_cast<uint16_t>(st.comment);
}

int classic_line(const char* text, int32_t n, unsigned char* attr, LexCarry& c,
                 std::vector<Bracket>* out, const LexerOptions& options, const LexPoint* from,
                 PointWatch* watch) {
    if (from != nullptr) c = from->carry;
    LexState st;
    st.depth = c.depth;
    st.in_string = c.mode == in_string || c.mode == in_string_escape;
    st.escape = c.mode == in_string_escape;
    st.comment = c.block;
    const int32_t start_depth = c.depth;
    const int32_t first = from != nullptr ? from->at : 0;
    int blank = from != nullptr ? from->blank : 1;
    for (int32_t i = first;;) {
        const int32_t stop = watch != nullptr ? std::clamp(watch->next, i + 1, n) : n;
        lex_span(text, i, stop, attr, st, blank, options.fast != 0);
        i = stop;
        if (i >= n) break;
        set_carry(c, st);
        if (!watch->at(LexPoint{i, c, static_cast<uint8_t>(blank), false, false})) return -1;
    }
    if (!options.comment_spans) st.comment = 0;
    set_carry(c, st);
    if (out) {
        // Every parenthesis outside comments and strings is one.
        int32_t d = start_depth;
        for (int32_t i = first; i < n; i++) {
            if (attr[i] == ATTR_COMMENT || attr[i] == ATTR_STRING) continue;
            if (text[i] == '(') {
                d++;
                out->push_back(Bracket{i, d, '(', true, false, 0});
            } else if (text[i] == ')') {
                out->push_back(Bracket{i, d, ')', false, d < 1, d < 1 ? '\0' : '('});
                d--;
            }
        }
    }
    return blank;
}

} // namespace

LexCarry initial_carry() {
    LexCarry c;
    c.kinds = kind_root;
    return c;
}

bool carry_in_string(const LexCarry& c) {
    return c.mode == in_string || c.mode == in_string_escape;
}

bool carry_escaped(const LexCarry& c) {
    return c.mode == in_string_escape;
}

bool carry_in_comment(const LexCarry& c) {
    return c.block != 0 || c.mode == in_bang || c.skip != 0;
}

void LexPass::start(DocAnalysis& da, int syntax_, const LexCarry& from) {
    analysis = &da;
    syntax = syntax_;
    carry = from;
    // The kinds of the open levels, from the innermost down.
    const int32_t depth = std::max(carry.depth, 0);
    open_kinds.assign(static_cast<std::size_t>(depth) + 16, 0);
    if (carry.kinds == 0) carry.kinds = kind_root;
    level_nodes.assign(static_cast<std::size_t>(depth) + 1, 0);
    const KindTable& kinds = da.kinds;
    uint32_t node = carry.kinds;
    for (int32_t d = depth; d >= 1; d--) {
        open_kinds[static_cast<std::size_t>(d)] = kinds.top(node);
        level_nodes[static_cast<std::size_t>(d)] = node;
        node = kinds.parent(node);
    }
    level_nodes[0] = node;
    other_levels.clear();
    for (int32_t d = 1; d <= depth; d++)
        if (open_kinds[static_cast<std::size_t>(d)] != '(') other_levels.push_back(d);
}

int LexPass::line(const char* text, int32_t n, unsigned char* attr) {
    return line_from(text, n, attr, nullptr, nullptr);
}

void LexPass::settle_kinds(int32_t low, int32_t base) {
    // The kind node of the lowest level reached since `base`, then up through
    // what was opened since and is still open.
    if (low == base && carry.depth <= base) return; // no level changed
    const int32_t depth = std::max(carry.depth, low);
    if (static_cast<std::size_t>(depth) >= level_nodes.size())
        level_nodes.resize(static_cast<std::size_t>(depth) * 2 + 16);
    KindTable& kinds = analysis->kinds;
    uint32_t node = level_nodes[static_cast<std::size_t>(low)];
    for (int32_t d = low + 1; d <= depth; d++) {
        node = kinds.push(node, open_kinds[static_cast<std::size_t>(d)]);
        level_nodes[static_cast<std::size_t>(d)] = node;
    }
    carry.kinds = node;
}

int LexPass::line_from(const char* text, int32_t n, unsigned char* attr, const LexPoint* from,
                       PointWatch* watch) {
    if (brackets) brackets->clear();
    const LexerOptions& options = analysis->lexer;
    if (syntax == syntax_classic)
        return classic_line(text, n, attr, carry, brackets, options, from, watch);
    if (n == 0) {
        // An empty line holds no code and changes nothing but that a
        // backslash at the end of the line before has escaped that line end.
        if (carry.mode == in_string_escape) carry.mode = in_string;
        if (carry.mode == in_bar_escape) carry.mode = in_bar;
        return 1;
    }
    if (from != nullptr) start(*analysis, syntax, from->carry);
    int32_t base = std::max(carry.depth, 0);
    LineLexer lx{dialects[syntax],
                 reinterpret_cast<const unsigned char*>(text),
                 n,
                 attr,
                 carry,
                 open_kinds,
                 other_levels,
                 brackets,
                 base};
    lx.syntax = syntax;
    lx.fast = options.fast != 0;
    if (from != nullptr) {
        lx.blank = from->blank;
        lx.in_atom = from->in_atom;
        lx.far = from->far;
    }
    if (watch != nullptr) lx.limit = watch->next;
    const bool whole = lx.run(from != nullptr ? from->at : 0, [&](int32_t i) {
        settle_kinds(lx.low, base);
        base = lx.low = std::max(carry.depth, 0);
        const LexPoint p{i, carry, static_cast<uint8_t>(lx.blank), lx.in_atom, lx.far};
        const bool go_on = watch->at(p);
        lx.limit = watch->next;
        return go_on;
    });
    if (!whole) return -1;
    settle_kinds(lx.low, base);
    return lx.blank;
}

SymbolBytes symbol_bytes(int syntax) {
    SymbolBytes b;
    if (syntax <= syntax_classic || syntax >= syntax_count) {
        for (int c = 0; c < 256; c++)
            b.in[c] = true;
        for (unsigned char c : {' ', '\t', '\f', '\r', '\v', '(', ')', '"', ';', '\'', '`', ','})
            b.in[c] = false;
        return b;
    }
    for (int c = 0; c < 256; c++)
        b.in[c] = dialects[syntax].cls[c] == cls_word;
    return b;
}
