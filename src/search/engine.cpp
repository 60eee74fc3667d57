#include "search/engine.h"

#include "search/match.h"
#include "store/lines.h"

#include <algorithm>
#include <cstring>

namespace {

// ---- The document's lines, as the store gives them ----

struct DocLine {
    const Line* line = nullptr;
    int32_t number = 0;
    const char* text() const { return line_text(line); }
    int32_t len() const { return line_len(line); }
    const char* end() const { return line_text(line) + line_len(line); }
    bool next() {
        line = next_line(line);
        number++;
        return line != nullptr;
    }
    bool prev() {
        line = prev_line(line);
        number--;
        return line != nullptr;
    }
};

int32_t doc_lines() {
    return cur_store().line_count;
}
DocLine doc_line(int32_t n) {
    return DocLine{line_at(n), n};
}

// ---- Runs of lines whose texts lie one after the other ----

// Lines as loaded lie in the file's block, each text ended by one NUL and
// the next beginning after it: such a run is scanned for the anchor in one
// pass over its bytes instead of line by line. A run holds one line of any
// length, or lines of at most its limit in all: the first run of a scan is
// small, so a match near the start is found without gathering many lines,
// and each next one is twice as large, up to run_bytes.
constexpr int32_t run_bytes = 1 << 20;
constexpr int32_t first_run_bytes = 4 << 10;

struct Run {
    DocLine first;
    DocLine last;
    const char* begin;
    const char* end;
};

// The run that begins with `l` (forwards) or ends with it (backwards), no
// further than line `stop`, of at most `limit` bytes; the limit doubles for
// the next run.
Run run_from(DocLine l, int32_t stop, bool backward, int32_t& limit) {
    Run r{l, l, l.text(), l.end()};
    for (;;) {
        DocLine n = backward ? r.first : r.last;
        if (backward ? n.number <= stop : n.number >= stop) break;
        if (!(backward ? n.prev() : n.next())) break;
        const char* b = n.text();
        const char* e = n.end();
        if (backward ? e + 1 != r.begin : b != r.end + 1) break;
        if ((backward ? r.end - b : e - r.begin) > limit) break;
        if (backward) {
            r.first = n;
            r.begin = b;
        } else {
            r.last = n;
            r.end = e;
        }
    }
    limit = std::min(limit * 2, run_bytes);
    return r;
}

// The next occurrences in a run of a pattern's anchor, a letter in both
// cases.
struct AnchorScan {
    NextByte one;
    NextByte other;
    bool two;
    const unsigned char* base;
    int32_t size;
    AnchorScan(const SearchPattern& p, const Run& r)
        : one{static_cast<unsigned char>(p.anchor)}, other{static_cast<unsigned char>(p.anchor ^
                                                                                      0x20)},
          two((p.anchor | 0x20) >= 'a' && (p.anchor | 0x20) <= 'z'),
          base(reinterpret_cast<const unsigned char*>(r.begin)),
          size(static_cast<int32_t>(r.end - r.begin)) {}
    // The offset of the next one at or after `from`, or size.
    int32_t next(int32_t from) {
        const int32_t a = one.from(base, from, size);
        return two ? std::min(a, other.from(base, from, size)) : a;
    }
};

// Whether a match in the line can take the line break after it.
bool breaks_after(const SearchPattern& p, const DocLine& l) {
    return !p.line_break || l.number < doc_lines();
}

bool line_first(const SearchPattern& p, const SymbolBytes& s, const DocLine& l, int32_t from,
                int32_t to, LineMatch& m) {
    return breaks_after(p, l) && first_match(p, s, l.text(), l.len(), from, to, m);
}

bool line_last(const SearchPattern& p, const SymbolBytes& s, const DocLine& l, int32_t from,
               int32_t to, LineMatch& m) {
    return breaks_after(p, l) && last_match(p, s, l.text(), l.len(), from, to, m);
}

// The offset in the run from which its next line begins, or the run's size
// after its last line; `l` becomes that line.
int32_t after_line(const Run& r, DocLine& l) {
    if (l.number == r.last.number) return static_cast<int32_t>(r.end - r.begin);
    l.next();
    return static_cast<int32_t>(l.text() - r.begin);
}

// Tries the run's lines that may hold a match, first to last; `take` is told
// of each line with a match and returns true to stop there. A text is looked
// for in the run's bytes at once; a pattern is tried on the lines that hold
// its anchor, or on every line when it has none.
template <class Take>
bool try_run(const SearchPattern& p, const SymbolBytes& s, const Run& r, Take&& take) {
    LineMatch m;
    DocLine l = r.first;
    const auto size = static_cast<int32_t>(r.end - r.begin);
    if (p.kind == SearchPattern::regex && p.anchor < 0) {
        for (;; l.next()) {
            if (line_first(p, s, l, 0, l.len(), m) && take(l, m)) return true;
            if (l.number == r.last.number) return false;
        }
    }
    AnchorScan scan(p, r);
    for (int32_t at = 0; at < size;) {
        at = p.kind == SearchPattern::regex ? scan.next(at) : find_occurrence(p, r.begin, size, at);
        if (at < 0 || at >= size) break;
        const char* hit = r.begin + at;
        while (l.end() < hit)
            l.next();
        if (line_first(p, s, l, 0, l.len(), m) && take(l, m)) return true;
        at = after_line(r, l);
    }
    return false;
}

// The first match in the whole lines from `a` to `b`.
bool scan_forward(const SearchPattern& p, const SymbolBytes& s, int32_t a, int32_t b,
                  SearchHit& hit) {
    if (a > b) return false;
    int32_t limit = first_run_bytes;
    for (DocLine l = doc_line(a); l.line != nullptr && l.number <= b;) {
        const Run r = run_from(l, b, false, limit);
        const bool found = try_run(p, s, r, [&](const DocLine& at, const LineMatch& m) {
            hit.line = at.number;
            hit.match = m;
            return true;
        });
        if (found) return true;
        l = r.last;
        l.next();
    }
    return false;
}

// The last match in the whole lines from `b` down to `a`.
bool scan_backward(const SearchPattern& p, const SymbolBytes& s, int32_t a, int32_t b,
                   SearchHit& hit) {
    if (a > b) return false;
    int32_t limit = first_run_bytes;
    for (DocLine l = doc_line(b); l.line != nullptr && l.number >= a;) {
        const Run r = run_from(l, a, true, limit);
        DocLine last;
        try_run(p, s, r, [&](const DocLine& at, const LineMatch&) {
            last = at;
            return false;
        });
        if (last.line != nullptr) {
            hit.line = last.number;
            return line_last(p, s, last, 0, last.len(), hit.match);
        }
        l = r.first;
        l.prev();
    }
    return false;
}

} // namespace

bool find_match(const SearchPattern& p, const SymbolBytes& symbols, TextPos from, bool wrap,
                SearchHit& hit) {
    const int32_t count = doc_lines();
    if (count < 1) return false;
    const int32_t n = std::clamp(from.line, 1, count);
    const DocLine start = doc_line(n);
    const int32_t i = from.line > count ? start.len() : std::clamp(from.index, 0, start.len());
    hit = SearchHit{};
    hit.line = n;
    if (!p.options.backward) {
        if (line_first(p, symbols, start, i, start.len(), hit.match)) return true;
        if (scan_forward(p, symbols, n + 1, count, hit)) return true;
        if (!wrap) return false;
        hit.wrapped = true;
        if (scan_forward(p, symbols, 1, n - 1, hit)) return true;
        hit.line = n;
        return i > 0 && line_first(p, symbols, start, 0, i - 1, hit.match);
    }
    if (i > 0 && line_last(p, symbols, start, 0, i - 1, hit.match)) return true;
    if (scan_backward(p, symbols, 1, n - 1, hit)) return true;
    if (!wrap) return false;
    hit.wrapped = true;
    if (scan_backward(p, symbols, n + 1, count, hit)) return true;
    hit.line = n;
    return line_last(p, symbols, start, i, start.len(), hit.match);
}
