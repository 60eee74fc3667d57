#include "analysis/nesting.h"

#include "analysis/analyse.h"
#include "analysis/codes.h"
#include "analysis/doc_analysis.h"
#include "store/lines.h"

#include <algorithm>

std::string problem_text(const Problem& p) {
    const std::string ch(1, p.ch);
    switch (p.kind) {
    case problem_surplus:
        return "surplus closer '" + ch + "'";
    case problem_wrong:
        return "wrong closer '" + ch + "' for '" + std::string(1, p.other) + "'";
    case problem_unclosed:
        return "'" + ch + "' is not closed";
    default:
        return "";
    }
}

ProblemFinder::ProblemFinder(DocAnalysis& da, int syntax) {
    pass.start(da, syntax, initial_carry());
    pass.brackets = &brackets;
}

void ProblemFinder::line(const char* text, int32_t n) {
    number++;
    attr.resize(static_cast<std::size_t>(n) + 1);
    pass.line(text, n, attr.data());
    for (const Bracket& b : brackets) {
        if (b.open) {
            if (open.empty()) outer = Problem{problem_unclosed, number, b.index, b.ch, 0};
            open.push_back(b.ch);
            continue;
        }
        if (open.empty()) {
            ready.push_back(Problem{problem_surplus, number, b.index, b.ch, 0});
            continue;
        }
        const char opener = open.back();
        open.pop_back();
        if (opener_of(b.ch) != opener)
            held.push_back(Problem{problem_wrong, number, b.index, b.ch, opener});
        if (open.empty() && !held.empty()) {
            // The outermost form is closed: what was found in it is in order.
            ready.insert(ready.end(), held.begin(), held.end());
            held.clear();
        }
    }
}

void ProblemFinder::finish() {
    if (!open.empty()) ready.push_back(outer);
    ready.insert(ready.end(), held.begin(), held.end());
    held.clear();
    open.clear();
}

Problem find_problem(DocAnalysis& da, const DocStore& d, Line* first, int syntax, int32_t number,
                     int32_t index) {
    ProblemFinder finder(da, syntax);
    auto after = [&](const Problem& p) {
        return p.number > number || (p.number == number && p.index > index);
    };
    auto found = [&](Problem& out) {
        for (const Problem& p : finder.ready)
            if (after(p)) {
                out = p;
                return true;
            }
        finder.ready.clear();
        return false;
    };
    Problem p;
    for (Line* line = first; line != nullptr; line = next_line(d, line)) {
        finder.line(line_text(d, line), line_len(d, line));
        if (found(p)) return p;
    }
    finder.finish();
    found(p);
    return p;
}

namespace {

// The brackets of one line lexed from its own state; with `upto`, only
// those of about its first `upto` bytes, as the whole line has them; with
// `from`, those before byte `from` may be left out: a long line is lexed
// from the point the analysis keeps before it. Returns the bytes lexed;
// *begun (when given) is where the lexing began.
int32_t line_brackets(DocAnalysis& da, const DocStore& d, Line* line, int syntax,
                      std::vector<Bracket>& out, std::vector<unsigned char>& attr,
                      int32_t upto = INT32_MAX, int32_t from = 0, int32_t* begun = nullptr) {
    LexPass pass;
    const LexCarry state = start_state(da, d, line_number(d, line));
    pass.start(da, syntax, state);
    pass.brackets = &out;
    const int32_t end = codes_end(d, line, upto);
    attr.resize(static_cast<std::size_t>(end) + 1);
    const LexPoint* point =
        from > 0 ? kept_point(da, d, line_number(d, line), state, syntax, from) : nullptr;
    if (begun != nullptr) *begun = point != nullptr ? point->at : 0;
    pass.line_from(line_text(d, line), end, attr.data(), point, nullptr);
    return end;
}

// Walks the brackets back from the one before brackets[i] (those of `line`),
// across earlier lines, until `take` accepts one, which is then `found`.
// False when line 1 is passed first.
template <typename Take>
bool walk_back(DocAnalysis& da, const DocStore& d, Line* line, int32_t number, int syntax,
               std::vector<Bracket>& brackets, std::vector<unsigned char>& attr, std::size_t i,
               Take take, BracketAt& found) {
    for (;;) {
        while (i > 0) {
            const Bracket& b = brackets[--i];
            if (take(b)) {
                found = BracketAt{number, b.index};
                return true;
            }
        }
        line = prev_line(d, line);
        number--;
        if (number < 1 || line == nullptr) return false;
        line_brackets(da, d, line, syntax, brackets, attr);
        i = brackets.size();
    }
}

} // namespace

bool find_partner(DocAnalysis& da, const DocStore& d, Line* line, int32_t number, int32_t index,
                  int syntax, BracketAt& partner) {
    std::vector<Bracket> brackets;
    std::vector<unsigned char>& attr = da.state.bracket_scratch;
    // Of a long line the bytes up to the bracket are lexed first (from the
    // point kept before it), and further, twice as far each time, while its
    // partner is not found.
    int32_t begun = 0;
    int32_t lexed = line_brackets(da, d, line, syntax, brackets, attr, index + 1, index, &begun);
    const auto find_me = [&] {
        std::size_t k = 0;
        while (k < brackets.size() && brackets[k].index != index)
            k++;
        return k;
    };
    std::size_t at = find_me();
    if (at == brackets.size()) return false;
    const Bracket me = brackets[at];
    if (me.level < 1 || (!me.open && me.closes == '\0')) return false;
    int32_t span = 1 << 16;
    const auto widen = [&] { span = span > INT32_MAX / 2 ? INT32_MAX : span * 2; };
    if (me.open) {
        // The first closer of the level this one opens.
        std::size_t i = at + 1;
        for (;;) {
            for (; i < brackets.size(); i++)
                if (!brackets[i].open && brackets[i].level == me.level) {
                    partner = BracketAt{number, brackets[i].index};
                    return true;
                }
            if (lexed < line_len(d, line)) {
                const int32_t reach = index > INT32_MAX - span ? INT32_MAX : index + span;
                widen();
                brackets.clear();
                lexed = line_brackets(da, d, line, syntax, brackets, attr, reach, index);
                i = find_me() + 1;
                continue;
            }
            line = next_line(d, line);
            number++;
            if (line == nullptr) return false;
            lexed = line_brackets(da, d, line, syntax, brackets, attr);
            i = 0;
        }
    }
    // The nearest opener before it that opened the level it closes: the
    // bytes of a long line before it are lexed from points further back,
    // twice as far each time, while it is not found there.
    const auto take = [&](const Bracket& b) { return b.open && b.level == me.level; };
    while (begun > 0) {
        for (std::size_t i = at; i > 0;)
            if (take(brackets[--i])) {
                partner = BracketAt{number, brackets[i].index};
                return true;
            }
        brackets.clear();
        line_brackets(da, d, line, syntax, brackets, attr, index + 1, std::max(index - span, 0),
                      &begun);
        widen();
        at = find_me();
    }
    return walk_back(da, d, line, number, syntax, brackets, attr, at, take, partner);
}

bool find_enclosing(DocAnalysis& da, const DocStore& d, Line* line, int32_t number, int32_t index,
                    int syntax, BracketAt& opener) {
    std::vector<Bracket> brackets;
    std::vector<unsigned char>& attr = da.state.bracket_scratch;
    line_brackets(da, d, line, syntax, brackets, attr);
    std::size_t i = 0;
    while (i < brackets.size() && brackets[i].index < index)
        i++;
    // Closed forms between the opener and the start point are stepped over.
    int32_t closed = 0;
    auto encloses = [&](const Bracket& b) {
        if (b.level < 1) return false;
        if (!b.open) {
            closed++;
            return false;
        }
        if (closed == 0) return true;
        closed--;
        return false;
    };
    return walk_back(da, d, line, number, syntax, brackets, attr, i, encloses, opener);
}
