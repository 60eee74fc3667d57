#include "analysis/analyse.h"

#include "analysis/codes.h"
#include "analysis/doc_analysis.h"
#include "store/alloc.h"
#include "store/kept_codes.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Counts a pass as done when it ends, whichever way.
struct Wrote {
    AnalysisState& a;
    ~Wrote() { a.serial++; }
};

// The memo's entry for line n, or null when it holds none good now.
const StateMemo* memo_of(const DocAnalysis& da, const DocStore& d, int32_t n) {
    const StateMemo& m = da.state.memo[n % state_memo_size];
    return m.number == n && m.lines == d.line_serial && m.analysis == da.state.serial &&
                   m.syntax == da.syntax
               ? &m
               : nullptr;
}

constexpr int32_t point_spacing = 1 << 16; // the bytes between a long line's points, or so

// Watches a lexing of a long line from the point it starts at: keeps the
// points it passes, and stops at one past the edited bytes that agrees
// with the point that stood there before.
struct PointKeeper final : PointWatch {
    const std::vector<LexPoint>& old; // the points before the edit
    std::size_t next_old;             // the first old one not yet passed
    int32_t changed_to;
    std::vector<LexPoint>& fresh;
    bool agreed = false;

    PointKeeper(const std::vector<LexPoint>& old_, std::size_t next_old_, int32_t changed_to_,
                std::vector<LexPoint>& fresh_, int32_t from)
        : old(old_), next_old(next_old_), changed_to(changed_to_), fresh(fresh_) {
        aim(from);
    }

    // The next point wanted after `at`: the next old one, or one spacing on.
    void aim(int32_t at) {
        next = at > INT32_MAX - point_spacing ? INT32_MAX : at + point_spacing;
        if (next_old < old.size()) next = std::min(next, old[next_old].at);
    }

    bool at(const LexPoint& p) override {
        while (next_old < old.size() && old[next_old].at < p.at)
            next_old++;
        if (next_old < old.size() && old[next_old] == p && p.at > changed_to) {
            agreed = true;
            return false;
        }
        while (next_old < old.size() && old[next_old].at <= p.at)
            next_old++;
        fresh.push_back(p);
        aim(p.at);
        return true;
    }
};

unsigned char* scratch_for(const DocStore& d, AnalysisState& a, const Line* line) {
    a.scratch.resize(static_cast<std::size_t>(line_len(d, line)) + 1);
    return a.scratch.data();
}

int lex(const DocStore& d, AnalysisState& a, LexPass& pass, const Line* line) {
    return pass.line(line_text(d, line), line_len(d, line), scratch_for(d, a, line));
}

// Lexes line `number`, of point_spacing bytes or more, as lex
// does, from the kept point before its edited bytes when the line keeps
// points; keeps its points afresh. Only the codes from that point on are made.
int lex_long(DocAnalysis& da, const DocStore& d, LexPass& pass, Line* line, int32_t number) {
    LongLine& ll = da.state.doc_pass.long_line;
    const bool kept = ll.number == number && ll.lines == d.line_serial &&
                      ll.syntax == pass.syntax && ll.generation == da.kinds.generation &&
                      ll.start == pass.carry;
    std::vector<LexPoint> old;
    std::size_t from = 0; // the points before it still hold
    std::size_t next_old = 0;
    if (kept) {
        old.swap(ll.points);
        while (from < old.size() && old[from].at < ll.changed_from && !old[from].far)
            from++;
        next_old = from;
        while (next_old < old.size() && old[next_old].at <= ll.changed_to)
            next_old++;
    }
    std::vector<LexPoint> fresh(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(from));
    const LexPoint* start = from > 0 ? &old[from - 1] : nullptr;
    const LexCarry begin = pass.carry;
    PointKeeper keeper(old, next_old, kept ? ll.changed_to : INT32_MAX, fresh,
                       start != nullptr ? start->at : 0);
    int blank = pass.line_from(line_text(d, line), line_len(d, line),
                               scratch_for(d, da.state, line), start, &keeper);
    if (keeper.agreed) {
        fresh.insert(fresh.end(), old.begin() + static_cast<std::ptrdiff_t>(keeper.next_old),
                     old.end());
        pass.start(da, pass.syntax, ll.end);
        blank = ll.end_blank;
    }
    ll.number = number;
    ll.lines = d.line_serial;
    ll.syntax = pass.syntax;
    ll.generation = da.kinds.generation;
    ll.start = begin;
    ll.points.swap(fresh);
    ll.end = pass.carry;
    ll.end_blank = blank;
    ll.changed_from = INT32_MAX;
    ll.changed_to = -1;
    return blank;
}

// Lexes line `number` as lex does: a long line from its points.
int lex_numbered(DocAnalysis& da, const DocStore& d, LexPass& pass, Line* line, int32_t number) {
    if (line_len(d, line) < point_spacing) return lex(d, da.state, pass, line);
    return lex_long(da, d, pass, line, number);
}

// Lexes line `number` in the current syntax. Dialects: fresh codes, so its marks
// go, and the live flags; classic: its state only.
void lex_again(DocAnalysis& da, DocStore& d, LexPass& pass, Line* line, int32_t number) {
    const int32_t start = pass.carry.depth;
    const int blank = lex_numbered(da, d, pass, line, number);
    if (pass.syntax == syntax_classic) return;
    line->live_no_code = static_cast<uint8_t>(blank);
    line->live_moves = start != pass.carry.depth;
    line->marked = 0;
    kept_drop(d, line);
}

// In classic syntax a line shows the codes of its last whole analysis until
// the next one: before its state changes from `old`, a line that was
// analysed keeps the codes it shows as its own (none when memory ran out: it
// then shows codes made from its new state).
void hold_shown(DocAnalysis& da, DocStore& d, const LexPass& pass, Line* line,
                const LexCarry& old) {
    if (pass.syntax != syntax_classic || line->own_codes || old.kinds == 0) return;
    auto* block =
        static_cast<unsigned char*>(mem_alloc(static_cast<std::size_t>(line_len(d, line)) + 1));
    if (block == nullptr) return;
    line_codes_from(da, d, line, old, syntax_classic, block);
    kept_give(d, line, block);
}

// Analyses one line as a pass over the whole document does, in every
// syntax: its state at the start (where it keeps one), its codes and its flags.
void analyse_line(DocAnalysis& da, DocStore& d, LexPass& pass, Line* line, int32_t number) {
    set_held_state(d, line, pass.carry);
    const int32_t start = pass.carry.depth;
    const int blank = lex_numbered(da, d, pass, line, number);
    line->no_code = line->live_no_code = static_cast<uint8_t>(blank);
    line->moves = line->live_moves = start != pass.carry.depth;
    line->marked = 0;
    kept_drop(d, line);
}

} // namespace

LexCarry start_state(DocAnalysis& da, const DocStore& d, int32_t number) {
    AnalysisState& a = da.state;
    if (number < 1 || number > d.line_count || (a.front != 0 && number >= a.front))
        return LexCarry{};
    // Lexed on from the nearest line before that keeps an analysed state or
    // stands in the memo.
    Line* line = line_at(d, number);
    int32_t k = number;
    LexCarry from = initial_carry();
    for (;;) {
        if (const StateMemo* m = memo_of(da, d, k)) {
            if (k == number) return m->carry;
            from = m->carry;
            break;
        }
        const LexCarry* held = held_state(d, line);
        if (held != nullptr && held->kinds != 0) {
            from = *held;
            break;
        }
        if (k == 1) break; // line 1 begins in the initial state
        line = prev_line(d, line);
        k--;
    }
    LexPass& pass = a.state_pass;
    pass.start(da, da.syntax, from);
    for (; k < number; k++, line = next_line(d, line)) {
        lex(d, a, pass, line);
        remember_state(da, d, k + 1, pass.carry);
    }
    return pass.carry;
}

bool keep_state(DocAnalysis& da, DocStore& d, Line* line) {
    if (line->held) return true;
    const AnalysisState& a = da.state;
    const int32_t n = line_number(d, line);
    // The state must agree with what the lines after it keep: nothing before
    // it may wait to be analysed again.
    if ((a.stale_from != 0 && a.stale_from <= n) || (a.front != 0 && n >= a.front)) return true;
    return hold_state(d, line, start_state(da, d, n));
}

void remember_state(DocAnalysis& da, const DocStore& d, int32_t number, const LexCarry& state) {
    da.state.memo[number % state_memo_size] =
        StateMemo{number, da.syntax, d.line_serial, da.state.serial, state};
}

int32_t analyse_document(DocAnalysis& da, DocStore& d, int32_t max_lines) {
    if (max_lines == 0) {
        start_analysis(da, d, INT32_MAX);
        return 0;
    }
    Wrote wrote{da.state};
    LexPass& pass = da.state.doc_pass;
    pass.start(da, da.syntax, initial_carry());
    int32_t done = 0;
    for (Line* line = line_at(d, 1); line != nullptr; line = next_line(d, line)) {
        analyse_line(da, d, pass, line, done + 1);
        done++;
        if (max_lines < 0 || done >= max_lines) return done;
    }
    da.state.end_carry = pass.carry;
    return 0;
}

void start_analysis(DocAnalysis& da, DocStore& d, int32_t through) {
    AnalysisState& a = da.state;
    a.serial++;
    a.stale_from = a.stale_until = 0;
    a.stale_carry_set = false;
    kept_drop_all(d); // every line gets fresh codes
    // Every line's state is written again, so the old kind nodes can go.
    da.kinds.clear();
    a.front = d.line_count > 0 ? 1 : 0;
    a.front_carry = initial_carry();
    advance_analysis(da, d, through, 0);
}

int32_t analysis_front(const DocAnalysis& da) {
    return da.state.front;
}

void advance_analysis(DocAnalysis& da, DocStore& d, int32_t through, int64_t budget) {
    AnalysisState& a = da.state;
    if (a.front == 0) return;
    Wrote wrote{a};
    Line* line = line_at(d, a.front);
    LexPass& pass = a.doc_pass;
    pass.start(da, da.syntax, a.front_carry);
    int64_t bytes = 0;
    for (;;) {
        analyse_line(da, d, pass, line, a.front);
        bytes += line_len(d, line) + 1;
        line = next_line(d, line);
        if (line == nullptr) {
            a.end_carry = pass.carry;
            a.front = 0;
            return;
        }
        a.front++;
        if (a.front > through && bytes >= budget) break;
    }
    a.front_carry = pass.carry;
}

void finish_analysis(DocAnalysis& da, DocStore& d) {
    int32_t a, b;
    reanalyse(da, d, d.line_count, INT64_MAX, &a, &b);
    advance_analysis(da, d, INT32_MAX, 0);
}

void note_change(DocAnalysis& da, int32_t number, int32_t added) {
    AnalysisState& a = da.state;
    a.serial++;
    if (a.front != 0) {
        // Nothing from the front on is analysed yet: the front reaches a
        // change there in its time.
        if (number >= a.front) return;
        // The lines after the change moved with it; what took the place of
        // the lines it removed is analysed again below, or lies past it.
        a.front = std::max(a.front + added, number + 1);
    }
    // The changed line keeps its state at the start when no lines came or
    // went; otherwise the line before is lexed again, which gives the first
    // line after it its state.
    int32_t from = added == 0 ? number : std::max(number - 1, 1);
    int32_t until = number + std::max(added, 0);
    if (a.stale_from != 0) {
        // The waiting lines after the change moved with it. A pass stopped
        // by its budget left new states before its stale_from and old ones
        // after: the pass from here lexes at least through that line.
        auto moved = [&](int32_t n) { return n > number ? std::max(n + added, number) : n; };
        until = std::max({until, moved(a.stale_until), moved(a.stale_from)});
        from = std::min(from, moved(a.stale_from));
        if (from != moved(a.stale_from) || a.stale_from >= number) a.stale_carry_set = false;
    }
    a.stale_from = from;
    a.stale_until = std::max(until, from);
    if (a.front != 0) a.stale_until = std::min(a.stale_until, a.front - 1);
}

bool reanalysis_pending(const DocAnalysis& da) {
    return da.state.stale_from != 0;
}

void reanalyse(DocAnalysis& da, DocStore& d, int32_t through, int64_t budget, int32_t* first_done,
               int32_t* last_done) {
    *first_done = *last_done = 0;
    AnalysisState& a = da.state;
    if (a.stale_from == 0) return;
    Wrote wrote{a};
    int32_t k = std::min(a.stale_from, d.line_count);
    Line* line = line_at(d, k);
    LexCarry carry =
        k == 1 ? initial_carry() : (a.stale_carry_set ? a.stale_carry : start_state(da, d, k));
    set_held_state(d, line, carry);
    LexPass& pass = a.doc_pass;
    pass.start(da, da.syntax, carry);
    // The state each line began with before this pass, known from the first
    // line after the changed ones that keeps one: the lines after those hold
    // the text they were analysed with.
    LexPass& old = a.old_pass;
    bool old_known = a.stale_carry_set && a.stale_old_known;
    if (old_known) old.start(da, da.syntax, a.stale_old);
    *first_done = k;
    int64_t bytes = 0;
    for (;;) {
        if (old_known) lex(d, a, old, line);
        lex_again(da, d, pass, line, k);
        bytes += line_len(d, line) + 1;
        *last_done = k;
        Line* next = next_line(d, line);
        if (next == nullptr) {
            a.end_carry = pass.carry;
            break;
        }
        // The pass of the whole document takes it on from its front.
        if (k + 1 == a.front) {
            a.front_carry = pass.carry;
            break;
        }
        if (k >= a.stale_until) {
            const LexCarry* held = held_state(d, next);
            if (held != nullptr) {
                old_known = held->kinds != 0;
                if (old_known) old.start(da, pass.syntax, *held);
            }
            if (old_known && old.carry == pass.carry) break;
            if (old_known) hold_shown(da, d, pass, next, old.carry);
        }
        set_held_state(d, next, pass.carry);
        line = next;
        k++;
        if (k > through && bytes >= budget) {
            a.stale_from = k;
            a.stale_carry = pass.carry;
            a.stale_carry_set = true;
            a.stale_old = old.carry;
            a.stale_old_known = old_known;
            return;
        }
    }
    a.stale_from = a.stale_until = 0;
    a.stale_carry_set = false;
}

void take_live_flags(DocAnalysis& da, DocStore& d) {
    finish_analysis(da, d);
    if (da.syntax == syntax_classic) return;
    for (Line* line = line_at(d, 1); line != nullptr; line = next_line(d, line)) {
        line->no_code = line->live_no_code;
        line->moves = line->live_moves;
    }
}

const LexPoint* kept_point(const DocAnalysis& da, const DocStore& d, int32_t number,
                           const LexCarry& start, int syntax, int32_t before) {
    const LongLine& ll = da.state.doc_pass.long_line;
    if (ll.number != number || ll.lines != d.line_serial || ll.syntax != syntax ||
        ll.generation != da.kinds.generation || !(ll.start == start))
        return nullptr;
    auto after = std::upper_bound(ll.points.begin(), ll.points.end(), before,
                                  [](int32_t b, const LexPoint& p) { return b < p.at; });
    return after == ll.points.begin() ? nullptr : &*(after - 1);
}

void note_edits(DocAnalysis& da, const DocChange& change) {
    if (change.changes == 1 && change.line_index >= 0)
        note_line_edit(da, change.number, change.line_index, change.line_removed,
                       change.line_inserted, change.serial_before, change.serial_after);
    note_change(da, change.number, change.added);
}

void note_line_edit(DocAnalysis& da, int32_t number, int32_t at, int32_t removed, int32_t inserted,
                    uint64_t before, uint64_t after) {
    LongLine& ll = da.state.doc_pass.long_line;
    if (ll.number != number || ll.lines != before) return;
    // A place in the text as it was, where it stands now; a place in the
    // removed bytes goes to the end of the inserted ones.
    const auto moved = [&](int32_t i) {
        return i < at ? i : i >= at + removed ? i - removed + inserted : at + inserted;
    };
    std::size_t kept = 0;
    for (LexPoint& p : ll.points)
        if (p.at < at || p.at >= at + removed) {
            p.at = moved(p.at);
            ll.points[kept++] = p;
        }
    ll.points.resize(kept);
    if (ll.changed_from > ll.changed_to) {
        ll.changed_from = at;
        ll.changed_to = at + inserted;
    } else {
        ll.changed_from = std::min(ll.changed_from, at);
        ll.changed_to = std::max(moved(ll.changed_to), at + inserted);
    }
    ll.lines = after;
}
