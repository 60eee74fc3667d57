#include "search/pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstring>

struct CompiledPattern {
    pcre2_code* code = nullptr;
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    int32_t given_up = 0; // matches that reached a limit of PCRE2's
};

void CompiledPatternFree::operator()(CompiledPattern* p) const {
    pcre2_match_data_free(p->data);
    pcre2_match_context_free(p->context);
    pcre2_jit_stack_free(p->stack);
    pcre2_code_free(p->code);
    delete p;
}

namespace {

bool is_lower(int c) {
    return c >= 'a' && c <= 'z';
}
bool is_letter(int c) {
    return is_lower(c | 0x20);
}

// How often a byte stands in LISP source, roughly: the anchor is the
// needle's rarest byte, so the scan for it stops seldom.
int frequency(int c) {
    static constexpr const char common[] = " e)(tainsorlcd-u\"pmf;hg0y1b2wv:3k.45x'6798qj,z";
    const char* hit = c == 0 ? nullptr : std::strchr(common, c);
    if (hit != nullptr)
        return static_cast<int>(sizeof common - static_cast<std::size_t>(hit - common));
    if (c >= 'A' && c <= 'Z') return 2;
    return 1;
}

// The cost of looking for a byte as an anchor, a letter in both cases.
int anchor_cost(int c) {
    if (is_letter(c)) return frequency(c | 0x20) + frequency(c & ~0x20);
    return frequency(c);
}

// The 1-based column of the character at byte `offset` of a UTF-8 text.
int32_t column_at(std::string_view text, std::size_t offset) {
    int32_t column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); i++)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) column++;
    return column;
}

// The byte every match of a pattern holds, as PCRE2 found it: its first or
// its last fixed code unit, the rarer one. Letters are looked for in both
// cases (an inline (?i) may have made them caseless); a letter with a
// partner outside ASCII (K and the Kelvin sign, S and the long s) is no
// anchor, nor under U a byte above 127.
void choose_anchor(SearchPattern& p) {
    int best = -1;
    const auto consider = [&](uint32_t cu) {
        if (cu == 0 || cu > 0xFF) return;
        if ((cu | 0x20) == 'k' || (cu | 0x20) == 's' || (p.options.ignore_case && cu >= 0x80))
            return;
        const int c = static_cast<int>(cu);
        if (best < 0 || anchor_cost(c) < anchor_cost(best)) best = c;
    };
    uint32_t type = 0, unit = 0;
    pcre2_code* code = p.re->code;
    if (pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &type) == 0 && type == 1 &&
        pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODEUNIT, &unit) == 0)
        consider(unit);
    if (pcre2_pattern_info(code, PCRE2_INFO_LASTCODETYPE, &type) == 0 && type == 1 &&
        pcre2_pattern_info(code, PCRE2_INFO_LASTCODEUNIT, &unit) == 0)
        consider(unit);
    p.anchor = best;
}

// PCRE2's code for the text with these options, its match data and (when
// compiled to machine code) a stack for it; null with `error` filled in
// when PCRE2 will not take the text.
CompiledPattern* compile_pcre(std::string_view text, uint32_t flags, bool& jit,
                              PatternError& error) {
    int code = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), flags,
                                   &code, &offset, nullptr);
    if (re == nullptr) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(code, message, sizeof message);
        error.message = reinterpret_cast<const char*>(message);
        error.column = column_at(text, offset);
        return nullptr;
    }
    auto* c = new CompiledPattern;
    c->code = re;
    jit = pcre2_jit_compile(re, PCRE2_JIT_COMPLETE) == 0;
    c->data = pcre2_match_data_create_from_pattern(re, nullptr);
    c->context = pcre2_match_context_create(nullptr);
    if (jit) {
        // Room for patterns that backtrack deeply over long lines.
        c->stack = pcre2_jit_stack_create(32 * 1024, 8 * 1024 * 1024, nullptr);
        pcre2_jit_stack_assign(c->context, nullptr, c->stack);
    }
    return c;
}

// Whether a pattern ends with \n, its backslash no escaped one.
bool ends_with_line_break(std::string_view text) {
    if (text.size() < 2 || text.back() != 'n') return false;
    std::size_t slashes = 0;
    for (std::size_t i = text.size() - 1; i > 0 && text[i - 1] == '\\'; i--)
        slashes++;
    return slashes % 2 == 1;
}

bool compile_through_pcre(std::string_view text, SearchPattern& p, PatternError& error) {
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (p.options.ignore_case) flags |= PCRE2_CASELESS;
    p.kind = p.options.regex ? SearchPattern::regex : SearchPattern::literal;
    if (p.kind == SearchPattern::literal) flags |= PCRE2_LITERAL;
    if (p.kind == SearchPattern::regex && ends_with_line_break(text)) {
        // What comes before the \n must match up to the line's end.
        text.remove_suffix(2);
        p.line_break = true;
        flags |= PCRE2_ENDANCHORED;
    }
    p.re.reset(compile_pcre(text, p.kind == SearchPattern::regex ? flags | PCRE2_UCP : flags, p.jit,
                            error));
    if (!p.re) return false;
    if (p.kind == SearchPattern::regex) {
        bool jit = false;
        p.ascii_re.reset(compile_pcre(text, flags, jit, error));
        uint32_t groups = 0;
        pcre2_pattern_info(p.re->code, PCRE2_INFO_CAPTURECOUNT, &groups);
        p.groups = static_cast<int32_t>(groups);
        choose_anchor(p);
    }
    return true;
}

// Whether the len bytes are ASCII alone.
bool ascii_bytes(const unsigned char* t, int32_t len) {
    uint64_t any = 0;
    int32_t i = 0;
    for (; i + 8 <= len; i += 8) {
        uint64_t w;
        std::memcpy(&w, t + i, 8);
        any |= w;
    }
    for (; i < len; i++)
        any |= t[i];
    return (any & 0x8080808080808080u) == 0;
}

// Whether the match [start, end) stands as whole symbols: an edge that is a
// symbol byte has no symbol byte beside it outside the match.
bool whole_symbol(const SymbolBytes& symbols, const unsigned char* t, int32_t len, int32_t start,
                  int32_t end) {
    if (start == end) return false;
    if (symbols.in[t[start]] && start > 0 && symbols.in[t[start - 1]]) return false;
    if (symbols.in[t[end - 1]] && end < len && symbols.in[t[end]]) return false;
    return true;
}

// The next start to try after a match that began at i: the next character.
int32_t next_start(const unsigned char* t, int32_t len, int32_t i) {
    i++;
    while (i < len && (t[i] & 0xC0) == 0x80)
        i++;
    return i;
}

// The first match of a compiled pattern starting at or after `from`.
bool pcre_match(CompiledPattern& re, const unsigned char* t, int32_t len, int32_t from,
                LineMatch& m) {
    const int rc = pcre2_match(re.code, t, static_cast<PCRE2_SIZE>(len),
                               static_cast<PCRE2_SIZE>(from), 0, re.data, re.context);
    // A limit reached is taken as no match, and counted.
    if (rc < 0 && rc != PCRE2_ERROR_NOMATCH) re.given_up++;
    if (rc <= 0) return false;
    const PCRE2_SIZE* v = pcre2_get_ovector_pointer(re.data);
    m.start = static_cast<int32_t>(v[0]);
    m.end = static_cast<int32_t>(v[1]);
    for (int g = 0; g < max_groups; g++) {
        const bool set = g < rc && v[2 * g] != PCRE2_UNSET;
        m.group_start[g] = set ? static_cast<int32_t>(v[2 * g]) : -1;
        m.group_end[g] = set ? static_cast<int32_t>(v[2 * g + 1]) : -1;
    }
    return true;
}

// The first occurrence of the needle starting at or after `from`.
int32_t exact_occurrence(const SearchPattern& p, const char* text, int32_t len, int32_t from) {
    const auto k = static_cast<int32_t>(p.needle.size());
    if (from > len - k) return -1;
    const void* hit =
        memmem(text + from, static_cast<std::size_t>(len - from), p.needle.data(), p.needle.size());
    return hit ? static_cast<int32_t>(static_cast<const char*>(hit) - text) : -1;
}

// The code that matches in a line: for a line of ASCII bytes alone the one
// with ASCII's classes, where there is one (null for a text as it stands).
CompiledPattern* line_code(const SearchPattern& p, const unsigned char* t, int32_t len) {
    if (p.ascii_re && ascii_bytes(t, len)) return p.ascii_re.get();
    return p.re.get();
}

// The first match starting from `from` to `to` in a line, through `re`.
bool match_from(const SearchPattern& p, CompiledPattern* re, const SymbolBytes& symbols,
                const unsigned char* t, int32_t len, int32_t from, int32_t to, LineMatch& m) {
    to = std::min(to, len);
    for (int32_t i = std::max(from, 0); i <= to;) {
        if (re != nullptr) {
            if (!pcre_match(*re, t, len, i, m)) return false;
        } else {
            const int32_t at = exact_occurrence(p, reinterpret_cast<const char*>(t), len, i);
            if (at < 0) return false;
            m = LineMatch{};
            m.start = m.group_start[0] = at;
            m.end = m.group_end[0] = at + static_cast<int32_t>(p.needle.size());
        }
        if (m.start > to) return false;
        if (!p.options.whole_symbol || whole_symbol(symbols, t, len, m.start, m.end)) return true;
        i = next_start(t, len, m.start);
    }
    return false;
}

// The last match starting from `from` to `to` in a line, through `re`.
bool last_from(const SearchPattern& p, CompiledPattern* re, const SymbolBytes& symbols,
               const unsigned char* t, int32_t len, int32_t from, int32_t to, LineMatch& m) {
    bool any = false;
    LineMatch next;
    for (int32_t i = from; match_from(p, re, symbols, t, len, i, to, next);) {
        m = next;
        any = true;
        if (next.start >= len) break;
        i = next_start(t, len, next.start);
    }
    return any;
}

} // namespace

bool compile_search(std::string_view text, const SearchOptions& options, SearchPattern& out,
                    PatternError& error) {
    out = SearchPattern{};
    out.options = options;
    if (text.empty()) {
        error = PatternError{"Nothing to search for", 1};
        return false;
    }
    if (options.regex || options.ignore_case) return compile_through_pcre(text, out, error);
    out.needle = text;
    return true;
}

int32_t find_occurrence(const SearchPattern& p, const char* text, int32_t len, int32_t from) {
    if (p.kind == SearchPattern::exact) return exact_occurrence(p, text, len, from);
    LineMatch m;
    return pcre_match(*p.re, reinterpret_cast<const unsigned char*>(text), len, from, m) ? m.start
                                                                                         : -1;
}

bool first_match(const SearchPattern& p, const SymbolBytes& symbols, const char* text, int32_t len,
                 int32_t from, int32_t to, LineMatch& m) {
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    return match_from(p, line_code(p, t, len), symbols, t, len, from, to, m);
}

bool last_match(const SearchPattern& p, const SymbolBytes& symbols, const char* text, int32_t len,
                int32_t from, int32_t to, LineMatch& m) {
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    CompiledPattern* re = line_code(p, t, len);
    from = std::max(from, 0);
    // Windows of starts from the end, each twice the one before, so a long
    // line full of matches is not gone through from its start.
    int32_t hi = std::min(to, len);
    for (int32_t span = 4096; hi >= from; span = std::min(span, INT32_MAX / 4) * 2) {
        int32_t lo = std::max(from, hi - span + 1);
        while (lo > from && (t[lo] & 0xC0) == 0x80)
            lo--;
        if (last_from(p, re, symbols, t, len, lo, hi, m)) return true;
        hi = lo - 1;
    }
    return false;
}

int32_t matches_given_up(const SearchPattern& p) {
    return (p.re ? p.re->given_up : 0) + (p.ascii_re ? p.ascii_re->given_up : 0);
}

std::string expand_replacement(const SearchPattern& p, std::string_view replacement,
                               const char* text, const LineMatch& m) {
    if (!p.options.regex) return std::string(replacement);
    std::string out;
    for (std::size_t i = 0; i < replacement.size(); i++) {
        const char c = replacement[i];
        const char d = i + 1 < replacement.size() ? replacement[i + 1] : '\0';
        if (c != '\\' || i + 1 == replacement.size()) {
            out += c;
        } else if (d >= '0' && d <= '9') {
            const int g = d - '0';
            if (m.group_start[g] >= 0)
                out.append(text + m.group_start[g],
                           static_cast<std::size_t>(m.group_end[g] - m.group_start[g]));
            if (g == 0 && p.line_break) out += '\n';
            i++;
        } else if (d == 'n' || d == '\\') {
            out += d == 'n' ? '\n' : '\\';
            i++;
        } else {
            out += c;
        }
    }
    return out;
}

std::string replacement_error(const SearchPattern& p, std::string_view replacement) {
    if (!p.options.regex) return "";
    for (std::size_t i = 0; i + 1 < replacement.size(); i++) {
        if (replacement[i] != '\\') continue;
        const char d = replacement[++i];
        if (d >= '1' && d <= '9' && d - '0' > p.groups)
            return std::string("The pattern has no group ") + d;
    }
    return "";
}
