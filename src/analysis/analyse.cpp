#include "analysis/analyse.h"

#include "analysis/codes.h"
#include "analysis/dialect.h"
#include "analysis/kinds.h"
#include "analysis/lexer.h"
#include "analysis/syntax.h"
#include "store/alloc.h"
#include "store/kept_codes.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

LexCarry end_carry;

namespace {

// The first line whose analysis is out of date (0: none). Its own state at
// the start is right; the lines after it are lexed again until the state
// agrees with the one a line kept, but not before line stale_until, the last
// line a change touched.
int32_t stale_from = 0;
int32_t stale_until = 0;
// Line stale_from, when the last pass stopped there (else found from a hint).
Line* stale_line = nullptr;

// The first line the analysis of the document as shown has not reached yet
// (0: it has reached the end), the lexer's state where that line begins, and
// the line itself while no change since it was found can have freed it.
int32_t front = 0;
LexCarry front_carry;
Line* front_line = nullptr;

// The codes of the line being lexed; the lines make theirs again when drawn.
std::vector<unsigned char> scratch;

unsigned char* scratch_for(const Line* line) {
    scratch.resize(static_cast<std::size_t>(line->len) + 1);
    return scratch.data();
}

// Line `number`, walked to from the nearest of the hint and the list's ends.
Line* line_at(int32_t number, Line* hint, int32_t hint_number) {
    Line* l = line_head->next;
    int32_t at = 1;
    if (hint != nullptr && std::abs(hint_number - number) < number - 1) {
        l = hint;
        at = hint_number;
    }
    if (line_count - number < std::abs(at - number)) {
        l = line_tail;
        at = line_count;
    }
    for (; l != nullptr && at > number; at--)
        l = l->prev;
    for (; l != nullptr && at < number; at++)
        l = l->next;
    return l;
}

// Lexes one line in the current syntax. Dialects: fresh codes, so its marks
// go, and live_no_code; classic: its state only.
void lex_again(LexPass& pass, Line* line) {
    const int blank = pass.line(line->text, line->len, scratch_for(line));
    if (pass.syntax == syntax_classic) return;
    line->live_no_code = static_cast<uint8_t>(blank);
    line->marked = 0;
    kept_drop(line);
}

// In classic syntax a line shows the codes of its last whole analysis until
// the next one: before its state changes, a line that was analysed keeps the
// codes it shows as its own (none when memory ran out: it then shows codes
// made from its new state).
void hold_shown(const LexPass& pass, Line* line) {
    if (pass.syntax != syntax_classic || line->own_codes || line->lex_start.kinds == 0) return;
    auto* block = static_cast<unsigned char*>(mem_alloc(static_cast<std::size_t>(line->len) + 1));
    if (block == nullptr) return;
    line_codes(line, syntax_classic, block);
    kept_give(line, block);
}

// Analyses one line as a pass over the whole document does, in every
// syntax: its state at the start, its codes and its flags.
void analyse_line(LexPass& pass, Line* line) {
    line->lex_start = pass.carry;
    const int32_t start = pass.carry.depth;
    const int blank = pass.line(line->text, line->len, scratch_for(line));
    line->no_code = line->live_no_code = static_cast<uint8_t>(blank);
    line->marked = 0;
    kept_drop(line);
    line->depth_drop = start - pass.carry.depth;
}

} // namespace

int32_t analyse_document(Line* first, int32_t max_lines) {
    if (max_lines == 0) {
        start_analysis(first, INT32_MAX);
        return 0;
    }
    LexPass pass;
    pass.start(current_syntax, initial_carry());
    int32_t done = 0;
    for (Line* line = first; line != nullptr; line = line->next) {
        analyse_line(pass, line);
        done++;
        if (max_lines < 0 || done >= max_lines) return done;
    }
    end_carry = pass.carry;
    return 0;
}

void start_analysis(Line* first, int32_t through) {
    stale_from = stale_until = 0;
    stale_line = nullptr;
    kept_drop_all(); // every line gets fresh codes
    // Every line's state is written again, so the old kind nodes can go.
    kinds_reset();
    front = first != nullptr ? 1 : 0;
    front_line = first;
    front_carry = initial_carry();
    advance_analysis(through, 0, nullptr, 0);
}

int32_t analysis_front() {
    return front;
}

void advance_analysis(int32_t through, int64_t budget, Line* hint, int32_t hint_number) {
    if (front == 0) return;
    Line* line = front_line != nullptr ? front_line : line_at(front, hint, hint_number);
    LexPass pass;
    pass.start(current_syntax, front_carry);
    int64_t bytes = 0;
    for (;;) {
        analyse_line(pass, line);
        bytes += line->len + 1;
        line = line->next;
        if (line == nullptr) {
            end_carry = pass.carry;
            front = 0;
            front_line = nullptr;
            return;
        }
        front++;
        if (front > through && bytes >= budget) break;
    }
    front_line = line;
    front_carry = pass.carry;
}

void finish_analysis(Line* hint, int32_t hint_number) {
    int32_t a, b;
    reanalyse(line_count, INT64_MAX, hint, hint_number, &a, &b);
    advance_analysis(INT32_MAX, 0, hint, hint_number);
}

void note_change(int32_t number, int32_t added) {
    if (front != 0) {
        // Nothing from the front on is analysed yet: the front reaches a
        // change there in its time.
        if (number <= front) front_line = nullptr;
        if (number >= front) return;
        // The lines after the change moved with it; what took the place of
        // the lines it removed is analysed again below, or lies past it.
        front = std::max(front + added, number + 1);
    }
    // The changed line keeps its state at the start when no lines came or
    // went; otherwise the line before is lexed again, which gives the first
    // line after it its state.
    int32_t from = added == 0 ? number : std::max(number - 1, 1);
    int32_t until = number + std::max(added, 0);
    if (stale_from != 0) {
        // The waiting lines after the change moved with it. A pass stopped
        // by its budget left new states before its stale_from and old ones
        // after: the pass from here lexes at least through that line.
        auto moved = [&](int32_t n) { return n > number ? std::max(n + added, number) : n; };
        if (stale_from >= number) stale_line = nullptr;
        until = std::max({until, moved(stale_until), moved(stale_from)});
        from = std::min(from, moved(stale_from));
    }
    if (from != stale_from) stale_line = nullptr;
    stale_from = from;
    stale_until = std::max(until, from);
    if (front != 0) stale_until = std::min(stale_until, front - 1);
}

bool reanalysis_pending() {
    return stale_from != 0;
}

void reanalyse(int32_t through, int64_t budget, Line* hint, int32_t hint_number,
               int32_t* first_done, int32_t* last_done) {
    *first_done = *last_done = 0;
    if (stale_from == 0) return;
    int32_t k = std::min(stale_from, line_count);
    Line* line = stale_line != nullptr ? stale_line : line_at(k, hint, hint_number);
    if (k == 1) line->lex_start = initial_carry();
    LexPass pass;
    pass.start(current_syntax, line->lex_start);
    *first_done = k;
    int64_t bytes = 0;
    for (;;) {
        lex_again(pass, line);
        bytes += line->len + 1;
        *last_done = k;
        Line* next = line->next;
        if (next == nullptr) {
            end_carry = pass.carry;
            break;
        }
        // The pass of the whole document takes it on from its front.
        if (k + 1 == front) {
            front_carry = pass.carry;
            front_line = next;
            break;
        }
        if (k >= stale_until && next->lex_start == pass.carry) break;
        if (!(next->lex_start == pass.carry)) hold_shown(pass, next);
        next->lex_start = pass.carry;
        line = next;
        k++;
        if (k > through && bytes >= budget) {
            stale_from = k;
            stale_line = line;
            return;
        }
    }
    stale_from = stale_until = 0;
    stale_line = nullptr;
}

void take_live_flags(Line* hint, int32_t hint_number) {
    finish_analysis(hint, hint_number);
    if (current_syntax == syntax_classic) return;
    for (Line* line = line_head->next; line != nullptr; line = line->next) {
        const int32_t end = line->next != nullptr ? line->next->lex_start.depth : end_carry.depth;
        line->no_code = line->live_no_code;
        line->depth_drop = line->lex_start.depth - end;
    }
}

void analyse_reset() {
    end_carry = LexCarry{};
    stale_from = stale_until = 0;
    stale_line = nullptr;
    front = 0;
    front_carry = LexCarry{};
    front_line = nullptr;
    kinds_reset();
    scratch.clear();
}
