#include "analysis/forms.h"

#include "analysis/analyse.h"
#include "analysis/dialect.h"
#include "analysis/lexer.h"
#include "analysis/nesting.h"
#include "analysis/syntax.h"
#include "store/history.h"
#include "store/lines.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr char no_form_after[] = "No form after the cursor.";
constexpr char no_form_before[] = "No form before the cursor.";
constexpr char not_in_list[] = "Not inside a list.";
constexpr char no_list_after[] = "No list after the cursor.";
constexpr char in_string_why[] = "Inside a string.";
constexpr char in_comment_why[] = "Inside a comment.";
constexpr char list_not_closed[] = "The list is not closed.";
constexpr char string_not_closed[] = "The string is not closed.";
constexpr char would_unbalance[] = "That would unbalance the brackets.";
constexpr char in_symbol_why[] = "Inside a symbol.";
constexpr char would_join_comment[] = "That would join code to a comment.";

enum TokKind : uint8_t { tok_open, tok_close, tok_string, tok_atom, tok_prefix, tok_comment };

// A token of one line: a bracket, a string (or the part of one in the line),
// a symbol, number or character literal, a reader prefix, or a comment.
struct Tok {
    int32_t from = 0;
    int32_t to = 0;
    TokKind kind = tok_atom;
    bool cont = false;         // a string or comment begun on an earlier line
    bool open_end = false;     // a string or comment that goes on into the next line
    bool line_comment = false; // a comment that runs to the line's end
    char ch = 0;               // a bracket's byte
    int32_t level = 0;         // a bracket's level
};

// The tokens of one line, lexed from the state where it begins.
struct LineToks {
    int32_t number = 0;
    const char* text = nullptr;
    int32_t len = 0;
    LexCarry start;
    LexCarry end;
    std::vector<Tok> toks;
    std::vector<Bracket> brackets;
};

bool blank_byte(unsigned char c, int syntax) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\v' ||
           (c == ',' && syntax == syntax_clojure);
}

bool before(DocPos a, DocPos b) {
    return a.number < b.number || (a.number == b.number && a.index < b.index);
}
bool same(DocPos a, DocPos b) {
    return a.number == b.number && a.index == b.index;
}
DocPos plus(DocPos p, int32_t n) {
    return DocPos{p.number, p.index + n};
}

// Splits a run of plain code bytes [i, j) into reader prefixes and a symbol.
void split_word(LineToks& lt, int32_t i, int32_t j, int syntax, bool opener_after) {
    const char* s = lt.text;
    int32_t k = i;
    while (k < j) {
        const char c = s[k];
        int32_t len = 0;
        if (c == '\'' || c == '`') {
            len = 1;
        } else if (c == ',' && syntax != syntax_clojure) {
            len = k + 1 < j && s[k + 1] == '@' ? 2 : 1;
        } else if (syntax == syntax_clojure && (c == '~' || c == '@' || c == '^')) {
            len = c == '~' && k + 1 < j && s[k + 1] == '@' ? 2 : 1;
        } else if (c == '#' && syntax != syntax_classic) {
            if (k + 1 < j && s[k + 1] == '\'') {
                len = 2;
            } else if ((k + 1 == j || s[k + 1] != '\\') && opener_after) {
                // #( #s( #u8( #"..." #?@( : the rest of the run stands before a datum.
                len = j - k;
            }
        }
        if (len == 0) break;
        lt.toks.push_back(Tok{k, k + len, tok_prefix});
        k += len;
    }
    if (k < j) lt.toks.push_back(Tok{k, j, tok_atom});
}

// Lexes line `number` from `start` into its tokens.
void tokenize(LineToks& lt, int32_t number, const LexCarry& start, int syntax) {
    const Line* line = line_at(number);
    lt.number = number;
    lt.text = line_text(line);
    lt.len = line_len(line);
    lt.start = start;
    lt.toks.clear();
    std::vector<unsigned char> attr(static_cast<std::size_t>(lt.len) + 1);
    LexPass pass;
    pass.start(syntax, start);
    pass.brackets = &lt.brackets;
    pass.line(lt.text, lt.len, attr.data());
    lt.end = pass.carry;
    const char* s = lt.text;
    const int32_t n = lt.len;
    const std::vector<Bracket>& br = lt.brackets;
    if (n == 0 && (carry_in_string(start) || carry_in_comment(start))) {
        // An empty line inside a string or comment still lies inside it.
        Tok t{0, 0, carry_in_string(start) ? tok_string : tok_comment};
        t.cont = t.open_end = t.line_comment = true;
        lt.toks.push_back(t);
        return;
    }
    std::size_t bi = 0;
    int32_t i = 0;
    while (i < n) {
        const unsigned char a = attr[static_cast<std::size_t>(i)];
        if (a == ATTR_COMMENT) {
            int32_t j = i;
            bool semi = false;
            while (j < n && attr[static_cast<std::size_t>(j)] == ATTR_COMMENT) {
                semi = semi || s[j] == ';';
                j++;
            }
            Tok t{i, j, tok_comment};
            t.cont = i == 0 && carry_in_comment(start);
            t.open_end = j == n && carry_in_comment(lt.end);
            t.line_comment = j == n && (semi || t.open_end);
            lt.toks.push_back(t);
            while (bi < br.size() && br[bi].index < j)
                bi++;
            i = j;
            continue;
        }
        if (bi < br.size() && br[bi].index == i) {
            Tok t{i, i + 1, br[bi].open ? tok_open : tok_close};
            t.ch = br[bi].ch;
            t.level = br[bi].level;
            lt.toks.push_back(t);
            bi++;
            i++;
            continue;
        }
        if (a == ATTR_STRING) {
            Tok t{i, i, tok_string};
            int32_t k = i + 1;
            bool escaped = false;
            if (i == 0 && carry_in_string(start)) {
                t.cont = true;
                k = 0;
                escaped = carry_escaped(start);
            }
            bool closed = false;
            for (; k < n; k++) {
                if (escaped) {
                    escaped = false;
                } else if (s[k] == '\\') {
                    escaped = true;
                } else if (s[k] == '"') {
                    closed = true;
                    k++;
                    break;
                }
            }
            t.to = std::min(k, n);
            t.open_end = !closed;
            lt.toks.push_back(t);
            i = t.to;
            continue;
        }
        if (blank_byte(static_cast<unsigned char>(s[i]), syntax)) {
            i++;
            continue;
        }
        int32_t j = i;
        while (j < n) {
            const unsigned char b = attr[static_cast<std::size_t>(j)];
            if (b == ATTR_COMMENT || b == ATTR_STRING) break;
            if (bi < br.size() && br[bi].index == j) break;
            const char c = s[j];
            if (blank_byte(static_cast<unsigned char>(c), syntax)) break;
            if (c == '\\' && syntax != syntax_classic) {
                j = std::min(n, j + 2);
            } else if (c == '?' && syntax == syntax_elisp &&
                       (j == i ||
                        std::string_view("'`,@#").find(s[j - 1]) != std::string_view::npos)) {
                // A character literal takes the byte after it, a blank or bracket too.
                j = j + 1 < n && s[j + 1] != '\\' ? j + 2 : j + 1;
            } else if (c == '#' && syntax == syntax_scheme && j + 1 < n && s[j + 1] == '{') {
                // So does a #{ }# symbol.
                const char* end = static_cast<const char*>(
                    memmem(s + j + 2, static_cast<std::size_t>(n - j - 2), "}#", 2));
                j = end != nullptr ? static_cast<int32_t>(end - s) + 2 : n;
            } else if (c == '|' && (syntax == syntax_cl || syntax == syntax_scheme)) {
                // A |symbol| holds blanks of its own.
                j++;
                while (j < n && s[j] != '|')
                    j += s[j] == '\\' ? 2 : 1;
                j = std::min(n, j + 1);
            } else {
                j++;
            }
        }
        while (bi < br.size() && br[bi].index < j)
            bi++;
        const bool opener_after = j < n && ((bi < br.size() && br[bi].index == j && br[bi].open) ||
                                            attr[static_cast<std::size_t>(j)] == ATTR_STRING);
        split_word(lt, i, j, syntax, opener_after);
        i = j;
    }
}

void load(LineToks& lt, int32_t number, int syntax) {
    tokenize(lt, number, start_state(number), syntax);
}

// The next token after token k, on later lines as well; false at the end.
bool next_tok(LineToks& lt, std::size_t& k, int syntax) {
    k++;
    while (k >= lt.toks.size()) {
        if (line_at(lt.number + 1) == nullptr) return false;
        const LexCarry carry = lt.end;
        tokenize(lt, lt.number + 1, carry, syntax);
        k = 0;
    }
    return true;
}

// The same, over comments.
bool next_code_tok(LineToks& lt, std::size_t& k, int syntax) {
    while (next_tok(lt, k, syntax))
        if (lt.toks[k].kind != tok_comment) return true;
    return false;
}

// Token k when it is code, else the next code token (k == size: the first
// one on the lines after); false at the end.
bool first_code_tok(LineToks& lt, std::size_t& k, int syntax) {
    if (k < lt.toks.size() && lt.toks[k].kind != tok_comment) return true;
    if (k >= lt.toks.size()) k = lt.toks.size() - 1; // wraps for none: next_tok steps to 0
    return next_code_tok(lt, k, syntax);
}

// The token before token k (k == size: before the line's end), on earlier
// lines as well, over comments; false at the start.
bool prev_code_tok(LineToks& lt, std::size_t& k, int syntax) {
    for (;;) {
        while (k > 0) {
            k--;
            if (lt.toks[k].kind != tok_comment) return true;
        }
        if (lt.number <= 1) return false;
        load(lt, lt.number - 1, syntax);
        k = lt.toks.size();
    }
}

// A position within its line's bytes, or number 0 when there is no such line.
DocPos clamp(DocPos p) {
    const Line* line = line_at(p.number);
    if (line == nullptr) return DocPos{};
    return DocPos{p.number, std::clamp(p.index, 0, line_len(line))};
}

// Clamps p to its line and loads the line; false when there is no such line.
bool open_line(DocPos& p, int syntax, LineToks& lt) {
    p = clamp(p);
    if (p.number == 0) return false;
    load(lt, p.number, syntax);
    return true;
}

// Whether position idx lies inside token t (not at its edges; a line
// comment or an unclosed string takes in the line's end).
bool inside(const Tok& t, int32_t idx, int32_t len) {
    if (!(t.from < idx || (t.cont && idx == t.from))) return false;
    if (idx < t.to) return true;
    return idx == t.to && idx == len && (t.open_end || t.line_comment);
}

// The first token that ends after idx, or the one idx stands inside.
std::size_t token_at(const LineToks& lt, int32_t idx) {
    std::size_t k = 0;
    while (k < lt.toks.size() && lt.toks[k].to <= idx && !inside(lt.toks[k], idx, lt.len))
        k++;
    return k;
}

// ---- Partners by the lexer's codes ----
//
// A bracket's code is its level mod 128, so the partner of a level below
// 128 is the nearest bracket the other way with that code, as long as no
// line on the way goes 128 levels deeper or holds a closer of the wrong
// kind (coded as unbalanced, yet closing its level). Lines are lexed
// without their bracket lists, which lets the lexer take runs of plain
// code and parentheses 16 bytes at a time. Where the codes could mislead,
// the exact search of the nesting analysis is asked instead.

bool closer_byte(char c) {
    return c == ')' || c == ']' || c == '}';
}
bool opener_byte(char c) {
    return c == '(' || c == '[' || c == '{';
}

// Lexes line `number` on from the pass's state into attr; whether its
// codes read safely for levels below 128.
bool code_line(LexPass& pass, int32_t number, std::vector<unsigned char>& attr) {
    const Line* line = line_at(number);
    const char* text = line_text(line);
    const int32_t n = line_len(line);
    const int32_t depth = std::max(pass.carry.depth, 0);
    attr.resize(static_cast<std::size_t>(n) + 1);
    pass.line(text, n, attr.data());
    if (std::memchr(attr.data(), ATTR_UNBALANCED, static_cast<std::size_t>(n)) != nullptr)
        return false;
    // Only a line with openers enough can take a level past 127.
    if (depth + n < 128) return true;
    int32_t openers = 0;
    for (int32_t i = 0; i < n; i++)
        openers += opener_byte(text[i]);
    return depth + openers < 128;
}

// The closer of level `level` (that of the opener at `opener`) first met
// from `from` on.
bool closer_for(DocPos opener, DocPos from, int32_t level, int syntax, DocPos& out) {
    std::vector<unsigned char> attr;
    LexPass pass;
    pass.start(syntax, start_state(from.number));
    bool coded = level >= 1 && level < 128;
    for (int32_t n = from.number; coded && line_at(n) != nullptr; n++) {
        if (!code_line(pass, n, attr)) {
            coded = false;
            break;
        }
        const char* text = line_text(line_at(n));
        const int32_t len = line_len(line_at(n));
        for (int32_t i = n == from.number ? from.index : 0; i < len; i++)
            if (attr[static_cast<std::size_t>(i)] == level && closer_byte(text[i])) {
                out = DocPos{n, i};
                return true;
            }
    }
    if (coded) return false; // the end came first
    BracketAt partner;
    if (!find_partner(line_at(opener.number), opener.number, opener.index, syntax, partner))
        return false;
    out = DocPos{partner.number, partner.index};
    return true;
}

// The opener of level `level` nearest before (number, index). The lines are
// lexed forwards in runs that begin at a line keeping its state, the run
// before p first, then the one before that, and so on.
bool opener_for(int32_t number, int32_t index, int32_t level, int syntax, DocPos& out) {
    std::vector<unsigned char> attr;
    LexPass pass;
    bool coded = level >= 1 && level < 128;
    // The line itself first, from the state the analysis has for it.
    if (coded) {
        pass.start(syntax, start_state(number));
        coded = code_line(pass, number, attr);
        const char* text = line_text(line_at(number));
        for (int32_t i = index; coded && i-- > 0;)
            if (attr[static_cast<std::size_t>(i)] == level && opener_byte(text[i])) {
                out = DocPos{number, i};
                return true;
            }
    }
    for (int32_t n = number - 1; coded && n >= 1;) {
        int32_t h = n;
        while (h > 1 && held_state(line_at(h)) == nullptr)
            h--;
        pass.start(syntax, start_state(h));
        DocPos last; // the last opener of the level in the run
        for (int32_t k = h; k <= n; k++) {
            if (!code_line(pass, k, attr)) {
                coded = false;
                break;
            }
            const char* text = line_text(line_at(k));
            for (int32_t i = k == number ? index : line_len(line_at(k)); i-- > 0;)
                if (attr[static_cast<std::size_t>(i)] == level && opener_byte(text[i])) {
                    last = DocPos{k, i};
                    break;
                }
        }
        if (coded && last.number != 0) {
            out = last;
            return true;
        }
        n = h - 1;
    }
    if (coded) return false;
    BracketAt opener;
    if (!find_enclosing(line_at(number), number, index, syntax, opener)) return false;
    out = DocPos{opener.number, opener.index};
    return true;
}

// The end of the form that begins with token k (lt may move on to later lines).
bool form_end(LineToks& lt, std::size_t k, int syntax, DocPos& end, std::string& why) {
    for (;;) {
        const Tok t = lt.toks[k];
        switch (t.kind) {
        case tok_atom:
            end = DocPos{lt.number, t.to};
            return true;
        case tok_string: {
            if (!t.open_end) {
                end = DocPos{lt.number, t.to};
                return true;
            }
            std::size_t j = k;
            if (!next_tok(lt, j, syntax) || lt.toks[j].kind != tok_string || !lt.toks[j].cont) {
                why = string_not_closed;
                return false;
            }
            k = j;
            continue;
        }
        case tok_open: {
            DocPos closer;
            const DocPos at{lt.number, t.from};
            if (!closer_for(at, plus(at, 1), t.level, syntax, closer)) {
                why = list_not_closed;
                return false;
            }
            end = plus(closer, 1);
            return true;
        }
        case tok_prefix: {
            if (!next_code_tok(lt, k, syntax) || lt.toks[k].kind == tok_close) {
                why = "No form after the prefix.";
                return false;
            }
            continue;
        }
        default:
            why = no_form_after;
            return false;
        }
    }
}

// The first prefix of those that stand right before the form at p.
DocPos with_prefixes(DocPos p, int syntax) {
    LineToks lt;
    load(lt, p.number, syntax);
    std::size_t k = 0;
    while (k < lt.toks.size() && lt.toks[k].from != p.index)
        k++;
    while (k > 0 && lt.toks[k - 1].kind == tok_prefix && lt.toks[k - 1].to == lt.toks[k].from)
        k--;
    return k < lt.toks.size() ? DocPos{p.number, lt.toks[k].from} : p;
}

// Where the string whose part on line lt.number is token k begins.
bool string_start(LineToks& lt, std::size_t k, int syntax, DocPos& start) {
    while (lt.toks[k].cont) {
        if (lt.number <= 1) return false;
        load(lt, lt.number - 1, syntax);
        if (lt.toks.empty() || lt.toks.back().kind != tok_string) return false;
        k = lt.toks.size() - 1;
    }
    start = DocPos{lt.number, lt.toks[k].from};
    return true;
}

// The bytes of a span.
std::string text_of(FormSpan s) {
    std::string out(doc_distance(s.from, s.to), '\0');
    if (!doc_read(s.from, out.size(), out.data())) out.clear();
    return out;
}

// Where p stands after the edits (positions of the text before them): at
// the start of what replaced a range it stood inside; after the bytes put
// in where it stood, when `push`, else before them.
DocPos map_pos(DocPos p, const std::vector<Replacement>& edits, bool push = false) {
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        const Replacement& r = *it;
        const bool insertion = same(r.from, r.to);
        if (before(p, r.from) || (same(p, r.from) && !(insertion && push))) continue;
        if (before(p, r.to)) {
            p = r.from;
            continue;
        }
        int32_t breaks = 0;
        int32_t last = 0;
        for (char c : r.bytes) {
            if (c == '\n') {
                breaks++;
                last = 0;
            } else {
                last++;
            }
        }
        if (p.number == r.to.number) {
            const int32_t at = breaks == 0 ? r.from.index + last : last;
            p = DocPos{r.from.number + breaks, at + (p.index - r.to.index)};
        } else {
            p.number += breaks - (r.to.number - r.from.number);
        }
    }
    return p;
}

Plan refusal(const std::string& why) {
    Plan plan;
    plan.refused = true;
    plan.why = why;
    return plan;
}

Plan plain_key() {
    Plan plan;
    plan.plain = true;
    return plan;
}

Plan finished(std::vector<Replacement> edits, DocPos cursor) {
    Plan plan;
    plan.edits = std::move(edits);
    plan.cursor = cursor;
    for (const Replacement& r : plan.edits)
        if (r.from.number != r.to.number || r.bytes.find('\n') != std::string::npos)
            plan.lines_change = true;
    return plan;
}

// p moved out of a symbol it stands inside: to its start, or its end.
DocPos out_of_atom(DocPos p, int syntax, bool to_end) {
    LineToks lt;
    load(lt, p.number, syntax);
    const std::size_t k = token_at(lt, p.index);
    if (k < lt.toks.size() && lt.toks[k].kind == tok_atom && inside(lt.toks[k], p.index, lt.len))
        return DocPos{p.number, to_end ? lt.toks[k].to : lt.toks[k].from};
    return p;
}

} // namespace

namespace {

// Where a symbol splits at idx, which lies inside it: not between a
// backslash and the byte it escapes (the split comes before the backslash),
// nor inside |bars| (before the whole symbol).
int32_t split_point(const LineToks& lt, const Tok& t, int32_t idx, int syntax) {
    const char* s = lt.text;
    // A character literal is not split.
    if ((syntax == syntax_elisp && s[t.from] == '?') ||
        (syntax != syntax_classic && t.to - t.from >= 2 && s[t.from] == '#' &&
         s[t.from + 1] == '\\'))
        return t.from;
    for (int32_t j = t.from; j < idx;) {
        if (s[j] == '\\' && syntax != syntax_classic) {
            if (j + 1 == idx) return j;
            j += 2;
        } else if (s[j] == '#' && syntax == syntax_scheme && j + 1 < t.to && s[j + 1] == '{') {
            return t.from;
        } else if (s[j] == '|' && (syntax == syntax_cl || syntax == syntax_scheme)) {
            int32_t k = j + 1;
            while (k < t.to && s[k] != '|')
                k += s[k] == '\\' ? 2 : 1;
            if (idx <= k) return t.from;
            j = k + 1;
        } else {
            j++;
        }
    }
    return idx;
}

// Clamps p to its line, loads the line and finds the token p stands
// inside (h; the size of the tokens for none). False, with the reason in
// f, when there is no such line or p lies inside a string or comment.
bool settle(DocPos& p, int syntax, LineToks& lt, std::size_t& h, FormFind& f, const char* none) {
    if (!open_line(p, syntax, lt)) {
        f.why = none;
        return false;
    }
    h = token_at(lt, p.index);
    if (h >= lt.toks.size() || !inside(lt.toks[h], p.index, lt.len)) {
        h = lt.toks.size();
        return true;
    }
    if (lt.toks[h].kind == tok_string) f.why = in_string_why;
    if (lt.toks[h].kind == tok_comment) f.why = in_comment_why;
    return f.why.empty();
}

} // namespace

FormFind form_after(DocPos p, int syntax) {
    FormFind f;
    LineToks lt;
    std::size_t h;
    if (!settle(p, syntax, lt, h, f, no_form_after)) return f;
    if (h < lt.toks.size() && lt.toks[h].kind == tok_atom) {
        f.found = true;
        const DocPos at{p.number, split_point(lt, lt.toks[h], p.index, syntax)};
        f.span = FormSpan{at, DocPos{p.number, lt.toks[h].to}};
        return f;
    }
    std::size_t k = token_at(lt, p.index);
    if (!first_code_tok(lt, k, syntax)) {
        f.why = no_form_after;
        return f;
    }
    const DocPos from{lt.number, lt.toks[k].from};
    if (lt.toks[k].kind == tok_close) {
        f.why = no_form_after;
        f.at_closer = true;
        f.span = FormSpan{from, plus(from, 1)};
        return f;
    }
    DocPos end;
    if (!form_end(lt, k, syntax, end, f.why)) return f;
    f.found = true;
    f.span = FormSpan{from, end};
    return f;
}

FormFind form_before(DocPos p, int syntax) {
    FormFind f;
    LineToks lt;
    std::size_t h;
    if (!settle(p, syntax, lt, h, f, no_form_before)) return f;
    if (h < lt.toks.size() && lt.toks[h].kind == tok_atom) {
        const DocPos at{p.number, split_point(lt, lt.toks[h], p.index, syntax)};
        if (at.index > lt.toks[h].from) {
            f.found = true;
            f.span = FormSpan{with_prefixes(DocPos{p.number, lt.toks[h].from}, syntax), at};
            return f;
        }
        p = at; // nothing of the symbol before p: the form before it
    }
    // The tokens before p (a prefix p stands inside among them).
    std::size_t k = 0;
    while (k < lt.toks.size() && lt.toks[k].from < p.index)
        k++;
    if (!prev_code_tok(lt, k, syntax)) {
        f.why = no_form_before;
        return f;
    }
    const Tok t = lt.toks[k];
    const DocPos end{lt.number, t.to};
    DocPos start{lt.number, t.from};
    switch (t.kind) {
    case tok_open:
        f.why = no_form_before;
        f.at_opener = true;
        f.span = FormSpan{start, plus(start, 1)};
        return f;
    case tok_close:
        // The opener before it of the level it closes.
        if (t.level < 1 || !opener_for(lt.number, t.from, t.level, syntax, start)) {
            f.why = list_not_closed;
            return f;
        }
        break;
    case tok_string:
        if (!string_start(lt, k, syntax, start)) {
            f.why = string_not_closed;
            return f;
        }
        break;
    default:
        break;
    }
    f.found = true;
    f.span = FormSpan{with_prefixes(start, syntax), end};
    return f;
}

namespace {

// The opener of the list around p (clamped), and the depth at p; `exact`
// when p lies in a comment, where the brackets of a datum being discarded
// count but are coded as comment, so the list is had by the exact search.
bool opener_around(DocPos& p, int syntax, ListFind& l, int32_t& depth, bool& exact) {
    LineToks lt;
    if (!open_line(p, syntax, lt)) {
        l.why = not_in_list;
        return false;
    }
    // The depth at p, from the state where its line begins: at depth 0 no
    // list is looked for, so nothing is walked back to the document's start.
    depth = lt.start.depth;
    for (const Bracket& b : lt.brackets)
        if (b.index < p.index) depth = b.open ? b.level : b.level - 1;
    const std::size_t h = token_at(lt, p.index);
    exact =
        h < lt.toks.size() && lt.toks[h].kind == tok_comment && inside(lt.toks[h], p.index, lt.len);
    BracketAt opener;
    if (depth <= 0 || (exact ? !find_enclosing(line_at(p.number), p.number, p.index, syntax, opener)
                             : !opener_for(p.number, p.index, depth, syntax, l.opener))) {
        l.why = not_in_list;
        return false;
    }
    if (exact) l.opener = DocPos{opener.number, opener.index};
    return true;
}

} // namespace

ListFind enclosing_list(DocPos p, int syntax) {
    ListFind l;
    int32_t depth = 0;
    bool exact = false;
    if (!opener_around(p, syntax, l, depth, exact)) return l;
    // The list's closer is the first of its level from p on.
    BracketAt closer;
    if (exact ? !find_partner(line_at(l.opener.number), l.opener.number, l.opener.index, syntax,
                              closer)
              : !closer_for(l.opener, p, depth, syntax, l.closer)) {
        l.why = list_not_closed;
        return l;
    }
    if (exact) l.closer = DocPos{closer.number, closer.index};
    l.found = true;
    l.from = with_prefixes(l.opener, syntax);
    return l;
}

ListFind next_list(DocPos p, int syntax) {
    ListFind l;
    LineToks lt;
    if (!open_line(p, syntax, lt)) {
        l.why = no_list_after;
        return l;
    }
    std::size_t k = token_at(lt, p.index);
    if (k < lt.toks.size() && lt.toks[k].kind == tok_string &&
        inside(lt.toks[k], p.index, lt.len)) {
        l.why = in_string_why;
        return l;
    }
    if (!first_code_tok(lt, k, syntax)) {
        l.why = no_list_after;
        return l;
    }
    for (;;) {
        const Tok& t = lt.toks[k];
        if (t.kind == tok_close) break;
        if (t.kind == tok_open) {
            l.found = true;
            l.opener = DocPos{lt.number, t.from};
            l.from = with_prefixes(l.opener, syntax);
            return l;
        }
        if (!next_code_tok(lt, k, syntax)) break;
    }
    l.why = no_list_after;
    return l;
}

Motion move_over_form(DocPos p, int syntax) {
    const FormFind f = form_after(p, syntax);
    if (f.found) return Motion{f.span.to, ""};
    if (f.at_closer) return Motion{f.span.to, ""};
    return Motion{DocPos{}, f.why};
}

Motion move_back_form(DocPos p, int syntax) {
    const FormFind f = form_before(p, syntax);
    if (f.found) return Motion{f.span.from, ""};
    if (f.at_opener) return Motion{with_prefixes(f.span.from, syntax), ""};
    return Motion{DocPos{}, f.why};
}

Motion move_out_of_list(DocPos p, int syntax) {
    ListFind l;
    int32_t depth = 0;
    bool exact = false;
    if (!opener_around(p, syntax, l, depth, exact)) return Motion{DocPos{}, l.why};
    return Motion{l.opener, ""};
}

Motion move_into_list(DocPos p, int syntax) {
    const ListFind l = next_list(p, syntax);
    if (!l.found) return Motion{DocPos{}, l.why};
    return Motion{plus(l.opener, 1), ""};
}

Plan plan_form_edit(FormEdit edit, DocPos p, int syntax) {
    p = clamp(p);
    if (p.number == 0) return refusal(no_form_after);
    switch (edit) {
    case FormEdit::kill: {
        const FormFind f = form_after(p, syntax);
        if (!f.found) return refusal(f.why);
        std::vector<Replacement> e{{f.span.from, f.span.to, ""}};
        return finished(e, map_pos(p, e));
    }
    case FormEdit::wrap: {
        const FormFind f = form_after(out_of_atom(p, syntax, false), syntax);
        if (!f.found) return refusal(f.why);
        std::vector<Replacement> e{{f.span.from, f.span.from, "("}, {f.span.to, f.span.to, ")"}};
        return finished(e, plus(f.span.from, 1));
    }
    case FormEdit::raise: {
        const DocPos at = out_of_atom(p, syntax, false);
        const ListFind l = enclosing_list(at, syntax);
        if (!l.found) return refusal(l.why);
        const FormFind f = form_after(at, syntax);
        if (!f.found) return refusal(f.why);
        std::vector<Replacement> e{{l.from, plus(l.closer, 1), text_of(f.span)}};
        return finished(e, l.from);
    }
    case FormEdit::transpose: {
        const DocPos at = out_of_atom(p, syntax, true);
        const FormFind a = form_before(at, syntax);
        if (!a.found) return refusal(a.why);
        const FormFind b = form_after(at, syntax);
        if (!b.found) return refusal(b.why);
        std::vector<Replacement> e{{a.span.from, a.span.to, text_of(b.span)},
                                   {b.span.from, b.span.to, text_of(a.span)}};
        return finished(e, map_pos(b.span.to, e));
    }
    default:
        break;
    }
    const ListFind l = enclosing_list(p, syntax);
    if (!l.found) return refusal(l.why);
    const DocPos after_opener = plus(l.opener, 1);
    const DocPos after_closer = plus(l.closer, 1);
    const std::string opener = text_of(FormSpan{l.from, after_opener});
    const std::string closer = text_of(FormSpan{l.closer, after_closer});
    std::vector<Replacement> e;
    bool push = false;
    switch (edit) {
    case FormEdit::splice:
        e = {{l.from, after_opener, ""}, {l.closer, after_closer, ""}};
        break;
    case FormEdit::slurp_forward: {
        const FormFind f = form_after(after_closer, syntax);
        if (!f.found)
            return refusal(f.at_closer || f.why == no_form_after ? "No form after the list."
                                                                 : f.why);
        e = {{l.closer, after_closer, ""}, {f.span.to, f.span.to, closer}};
        break;
    }
    case FormEdit::slurp_backward: {
        const FormFind f = form_before(l.from, syntax);
        if (!f.found)
            return refusal(f.at_opener || f.why == no_form_before ? "No form before the list."
                                                                  : f.why);
        e = {{f.span.from, f.span.from, opener}, {l.from, after_opener, ""}};
        break;
    }
    case FormEdit::barf_forward: {
        const FormFind last = form_before(l.closer, syntax);
        if (!last.found) return refusal(last.at_opener ? "The list is empty." : last.why);
        const FormFind prev = form_before(last.span.from, syntax);
        if (!prev.found && !prev.at_opener) return refusal(prev.why);
        const DocPos at = prev.found ? prev.span.to : after_opener;
        e = {{at, at, closer}, {l.closer, after_closer, ""}};
        break;
    }
    case FormEdit::barf_backward: {
        const FormFind first = form_after(after_opener, syntax);
        if (!first.found) return refusal(first.at_closer ? "The list is empty." : first.why);
        const FormFind next = form_after(first.span.to, syntax);
        if (!next.found && !next.at_closer) return refusal(next.why);
        const DocPos at = next.found ? next.span.from : l.closer;
        e = {{l.from, after_opener, ""}, {at, at, opener}};
        push = true;
        break;
    }
    default:
        break;
    }
    return finished(e, map_pos(p, e, push));
}

namespace {

// The state of the line around p for a typed key.
struct KeyAt {
    LineToks lt;
    int32_t idx = 0;
    std::size_t k = 0; // the token idx stands inside or before
    bool in_string = false;
    bool in_comment = false;
};

KeyAt key_at(DocPos p, int syntax) {
    KeyAt at;
    load(at.lt, p.number, syntax);
    at.idx = p.index;
    at.k = token_at(at.lt, p.index);
    if (at.k < at.lt.toks.size() && inside(at.lt.toks[at.k], p.index, at.lt.len)) {
        at.in_string = at.lt.toks[at.k].kind == tok_string;
        at.in_comment = at.lt.toks[at.k].kind == tok_comment;
    }
    return at;
}

// Whether the byte before idx is a backslash that escapes what comes next,
// counted from `from` on (escaped: the first byte there is escaped).
bool escape_pending(const char* s, int32_t from, int32_t idx, bool escaped) {
    for (int32_t i = from; i < idx; i++) {
        if (escaped) {
            escaped = false;
        } else if (s[i] == '\\') {
            escaped = true;
        }
    }
    return escaped;
}

// Whether a bracket or quote typed at idx in code would be read as part of
// a character literal or escape: after a backslash, or after an Emacs Lisp "?".
bool literal_pending(const KeyAt& at, int syntax) {
    const char* s = at.lt.text;
    const int32_t i = at.idx;
    if (i == 0 || syntax == syntax_classic) return false;
    if (s[i - 1] == '\\') {
        int32_t run = 0;
        for (int32_t j = i - 1; j >= 0 && s[j] == '\\'; j--)
            run++;
        if (run % 2 == 1) return true;
    }
    if (syntax == syntax_elisp && s[i - 1] == '?') {
        return i == 1 || blank_byte(static_cast<unsigned char>(s[i - 2]), syntax) ||
               std::string_view("()[]'`,\"").find(s[i - 2]) != std::string_view::npos;
    }
    return false;
}

// Whether p stands where a symbol may not be split: inside |bars|, a #{ }#
// symbol, a character literal or an escape.
bool splits_symbol(const KeyAt& at, int syntax) {
    if (at.k >= at.lt.toks.size()) return false;
    const Tok& t = at.lt.toks[at.k];
    return t.kind == tok_atom && inside(t, at.idx, at.lt.len) &&
           split_point(at.lt, t, at.idx, syntax) != at.idx;
}

// Whether replacing [from, to) of line `number` by `put` leaves its
// brackets as they were (but for those put in) and the state after it the
// same, so nothing else changes its reading: a quote put before a "?" could
// make it a character literal that takes in the closer after it.
bool keeps_structure(int32_t number, int32_t from, int32_t to, int syntax,
                     const std::string& put = "") {
    const Line* line = line_at(number);
    std::string text(line_text(line), static_cast<std::size_t>(line_len(line)));
    const LexCarry start = start_state(number);
    auto lex = [&](const std::string& t, std::vector<Bracket>& br) {
        std::vector<unsigned char> attr(t.size() + 1);
        LexPass pass;
        pass.start(syntax, start);
        pass.brackets = &br;
        pass.line(t.data(), static_cast<int32_t>(t.size()), attr.data());
        return pass.carry;
    };
    std::vector<Bracket> old_br, new_br;
    const LexCarry old_end = lex(text, old_br);
    text.replace(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from), put);
    const LexCarry new_end = lex(text, new_br);
    const auto in_put = [&](const Bracket& b) {
        return b.index >= from && b.index < from + static_cast<int32_t>(put.size());
    };
    new_br.erase(std::remove_if(new_br.begin(), new_br.end(), in_put), new_br.end());
    if (!(old_end == new_end) || old_br.size() != new_br.size()) return false;
    for (std::size_t i = 0; i < old_br.size(); i++) {
        const Bracket& a = old_br[i];
        const Bracket& b = new_br[i];
        if (a.ch != b.ch || a.open != b.open || a.level != b.level || a.bad != b.bad) return false;
    }
    return true;
}

// A plain deletion of [from, to) on one line, refused when it would change
// how brackets pair.
Plan checked_delete(int32_t number, int32_t from, int32_t to, int syntax) {
    if (!keeps_structure(number, from, to, syntax)) return refusal(would_unbalance);
    return plain_key();
}

// Whether joining line `number` with the next would put code after a line comment.
bool join_takes_code(int32_t number, int syntax) {
    if (line_at(number + 1) == nullptr) return false;
    LineToks a;
    load(a, number, syntax);
    if (a.toks.empty() || !a.toks.back().line_comment || a.toks.back().open_end) return false;
    LineToks b;
    tokenize(b, number + 1, a.end, syntax);
    for (const Tok& t : b.toks)
        if (t.kind != tok_comment) return true;
    return false;
}

Plan removal(DocPos p, int32_t from, int32_t to, int32_t cursor) {
    std::vector<Replacement> e{{DocPos{p.number, from}, DocPos{p.number, to}, ""}};
    return finished(e, DocPos{p.number, cursor});
}

Plan step_to(DocPos p, int32_t index) {
    return finished({}, DocPos{p.number, index});
}

} // namespace

Plan plan_type_opener(DocPos p, char opener, int syntax) {
    p = clamp(p);
    if (p.number == 0) return plain_key();
    const KeyAt at = key_at(p, syntax);
    if (at.in_string || at.in_comment || literal_pending(at, syntax)) return plain_key();
    if (splits_symbol(at, syntax)) return refusal(in_symbol_why);
    const char closer = opener == '(' ? ')' : opener == '[' ? ']' : '}';
    const std::string pair{opener, closer};
    if (!keeps_structure(p.number, p.index, p.index, syntax, pair)) return refusal(would_unbalance);
    std::vector<Replacement> e{{p, p, pair}};
    return finished(e, plus(p, 1));
}

Plan plan_type_closer(DocPos p, int syntax) {
    p = clamp(p);
    if (p.number == 0) return plain_key();
    const KeyAt at = key_at(p, syntax);
    if (at.in_string || at.in_comment || literal_pending(at, syntax)) return plain_key();
    if (splits_symbol(at, syntax)) return refusal(in_symbol_why);
    const ListFind l = enclosing_list(p, syntax);
    if (!l.found) return refusal(l.why);
    // The blanks before the closer, back to the last code before it (and
    // not past p), across line ends but not into a line comment.
    DocPos q = l.closer;
    for (;;) {
        LineToks lt;
        load(lt, q.number, syntax);
        int32_t lower = q.number == p.number ? p.index : 0;
        for (const Tok& t : lt.toks)
            if (t.from < q.index) lower = std::max(lower, t.to);
        int32_t i = q.index;
        while (i > lower && (lt.text[i - 1] == ' ' || lt.text[i - 1] == '\t'))
            i--;
        q.index = i;
        if (i > 0 || q.number <= p.number) break;
        LineToks prev;
        load(prev, q.number - 1, syntax);
        if (!prev.toks.empty() && prev.toks.back().kind == tok_comment &&
            prev.toks.back().to == prev.len)
            break;
        q = DocPos{q.number - 1, prev.len};
    }
    std::vector<Replacement> e;
    if (before(q, l.closer)) e.push_back(Replacement{q, l.closer, ""});
    const DocPos cursor = map_pos(plus(l.closer, 1), e);
    return finished(e, cursor);
}

Plan plan_type_quote(DocPos p, int syntax) {
    p = clamp(p);
    if (p.number == 0) return plain_key();
    const KeyAt at = key_at(p, syntax);
    if (at.in_comment) return plain_key();
    if (at.in_string) {
        const Tok& t = at.lt.toks[at.k];
        const bool escaped0 = t.cont && carry_escaped(at.lt.start);
        if (escape_pending(at.lt.text, t.cont ? 0 : t.from + 1, at.idx, escaped0))
            return plain_key();
        if (!t.open_end && at.idx == t.to - 1) return step_to(p, at.idx + 1);
        if (!keeps_structure(p.number, p.index, p.index, syntax, "\\\""))
            return refusal(would_unbalance);
        std::vector<Replacement> e{{p, p, "\\\""}};
        return finished(e, plus(p, 2));
    }
    if (literal_pending(at, syntax)) return plain_key();
    if (splits_symbol(at, syntax)) return refusal(in_symbol_why);
    if (!keeps_structure(p.number, p.index, p.index, syntax, "\"\""))
        return refusal(would_unbalance);
    std::vector<Replacement> e{{p, p, "\"\""}};
    return finished(e, plus(p, 1));
}

Plan plan_backspace(DocPos p, int syntax) {
    p = clamp(p);
    if (p.number == 0) return plain_key();
    if (p.index == 0) {
        if (p.number > 1 && join_takes_code(p.number - 1, syntax))
            return refusal(would_join_comment);
        return plain_key();
    }
    const KeyAt at = key_at(p, syntax);
    const std::vector<Tok>& toks = at.lt.toks;
    const int32_t i = at.idx;
    const char* s = at.lt.text;
    if (at.in_string) {
        const Tok& t = toks[at.k];
        if (!t.cont && i == t.from + 1) {
            // Right after the opening quote: an empty string goes whole.
            if (!t.open_end && t.to == i + 1) return removal(p, i - 1, i + 1, i - 1);
            return step_to(p, i - 1);
        }
        const int32_t from = t.cont ? 0 : t.from + 1;
        const bool escaped0 = t.cont && carry_escaped(at.lt.start);
        if (escape_pending(s, from, i, escaped0))
            return removal(p, i - 1, std::min(i + 1, at.lt.len), i - 1);
        if (i - 1 > from && escape_pending(s, from, i - 1, escaped0))
            return removal(p, i - 2, i, i - 2);
        return plain_key();
    }
    if (at.in_comment) {
        if (static_cast<unsigned char>(s[i - 1]) >= 0x80) return plain_key();
        return checked_delete(p.number, i - 1, i, syntax);
    }
    // The token that ends at p, if any.
    std::size_t k = 0;
    while (k < toks.size() && toks[k].to < i)
        k++;
    if (k < toks.size() && toks[k].to == i) {
        const Tok& t = toks[k];
        if (t.kind == tok_open) {
            if (k + 1 < toks.size() && toks[k + 1].kind == tok_close && toks[k + 1].from == i &&
                opener_of(toks[k + 1].ch) == t.ch)
                return removal(p, i - 1, i + 1, i - 1);
            return step_to(p, i - 1);
        }
        if (t.kind == tok_close) return step_to(p, i - 1);
        if (t.kind == tok_string && !t.open_end) {
            if (!t.cont && t.to - t.from == 2) return removal(p, i - 2, i, i - 2);
            return step_to(p, i - 1);
        }
    }
    if (static_cast<unsigned char>(s[i - 1]) >= 0x80) return plain_key();
    return checked_delete(p.number, i - 1, i, syntax);
}

Plan plan_delete(DocPos p, int syntax) {
    p = clamp(p);
    if (p.number == 0) return plain_key();
    const KeyAt at = key_at(p, syntax);
    const int32_t i = at.idx;
    if (i >= at.lt.len) {
        if (join_takes_code(p.number, syntax)) return refusal(would_join_comment);
        return plain_key();
    }
    const std::vector<Tok>& toks = at.lt.toks;
    const char* s = at.lt.text;
    if (at.in_string) {
        const Tok& t = toks[at.k];
        const int32_t from = t.cont ? 0 : t.from + 1;
        const bool escaped0 = t.cont && carry_escaped(at.lt.start);
        if (escape_pending(s, from, i, escaped0)) return removal(p, i - 1, i + 1, i - 1);
        if (!t.open_end && i == t.to - 1) {
            // On the closing quote: an empty string goes whole.
            if (!t.cont && i == t.from + 1) return removal(p, i - 1, i + 1, i - 1);
            return step_to(p, i + 1);
        }
        if (s[i] == '\\') return removal(p, i, std::min(i + 2, at.lt.len), i);
        return plain_key();
    }
    if (at.in_comment) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) return plain_key();
        return checked_delete(p.number, i, i + 1, syntax);
    }
    if (at.k < toks.size() && toks[at.k].from == i) {
        const Tok& t = toks[at.k];
        const std::size_t k = at.k;
        if (t.kind == tok_open) {
            if (k + 1 < toks.size() && toks[k + 1].kind == tok_close && toks[k + 1].from == i + 1 &&
                opener_of(toks[k + 1].ch) == t.ch)
                return removal(p, i, i + 2, i);
            return step_to(p, i + 1);
        }
        if (t.kind == tok_close) {
            if (k > 0 && toks[k - 1].kind == tok_open && toks[k - 1].to == i &&
                opener_of(t.ch) == toks[k - 1].ch)
                return removal(p, i - 1, i + 1, i - 1);
            return step_to(p, i + 1);
        }
        if (t.kind == tok_string && !t.cont) {
            if (!t.open_end && t.to - t.from == 2) return removal(p, i, i + 2, i);
            return step_to(p, i + 1);
        }
    }
    if (static_cast<unsigned char>(s[i]) >= 0x80) return plain_key();
    return checked_delete(p.number, i, i + 1, syntax);
}

int apply_plan(const Plan& plan, bool keep_open) {
    if (plan.refused || plan.plain || plan.edits.empty()) return DOC_DONE;
    history_close_step();
    DocChange& change = cur_store().change;
    // The analysis is told of each operation on its own: a change far from
    // the first one is no part of the lines a re-analysis from the first
    // would reach. The view is left the whole change to redraw.
    DocChange whole = change; // with what was changed before, not yet told
    doc_change_clear();
    int rc = DOC_DONE;
    std::size_t done = 0;
    for (std::size_t i = plan.edits.size(); i-- > 0; done++) {
        const Replacement& r = plan.edits[i];
        rc = doc_edit(r.from, doc_distance(r.from, r.to), r.bytes.data(), r.bytes.size());
        if (rc != DOC_DONE) break;
        if (change.number != 0) {
            note_edits(change);
            whole.number =
                whole.number == 0 ? change.number : std::min(whole.number, change.number);
            whole.added += change.added;
            whole.structure |= change.structure;
            if (whole.changes == 0) {
                whole.line_index = change.line_index;
                whole.line_removed = change.line_removed;
                whole.line_inserted = change.line_inserted;
                whole.serial_before = change.serial_before;
                whole.serial_after = change.serial_after;
            }
            whole.changes += change.changes;
            doc_change_clear();
        }
    }
    if (rc != DOC_DONE && done > 0) {
        // Those already made are taken back: the plan is all or nothing.
        history_close_step();
        DocPos where;
        history_undo(where);
        note_edits(change);
        doc_change_clear();
        whole.added = 0;
    }
    change = whole;
    if (!keep_open || rc != DOC_DONE) history_close_step();
    return rc;
}
