// What Tab and Enter cost in 1, 10 and 100 MB of Debian's Emacs Lisp
// (skipped when the sources are not installed), keys sent in a burst as a
// typist's run of them arrives: the command with its indentation, the
// analysis after it, and the drawing once the burst is done. Each figure
// should stay the same as the document grows. Also the first indenting key
// of a 100 MB document, which reads the text's own declarations.
#include "analysis/analyse.h"
#include "analysis/syntax.h"
#include "console/console.h"
#include "corpus.h"
#include "debian_sources.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/loop.h"
#include "store/lines.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

constexpr int tab = 9, enter = 13, home = 71, ctrl_u = 21;
constexpr int burst = 64;

// A megabyte of the sources, up to the start of a top-level form, repeated
// to `mb` megabytes: the cursor's form is the same in every size.
std::string sources_of(int64_t mb) {
    const std::string& all = debian_sources::sources(syntax_elisp);
    const std::size_t cut = all.find("\n(", std::min<std::size_t>(all.size(), 1 << 20));
    if (cut == std::string::npos) return "";
    const std::string_view chunk(all.data(), cut + 1);
    std::string text;
    for (int64_t i = 0; i < mb; i++)
        text += chunk;
    return text;
}

int64_t open_mb = 0;

// The editor on `mb` megabytes of the sources, analysed, the cursor on a
// line of code inside a form near the middle (one that begins with an
// opener, inside two levels at least). False when there are no sources.
bool open_sources(int64_t mb) {
    if (open_mb != mb) {
        const std::string text = sources_of(mb);
        if (text.empty()) return false;
        bench_corpus::open_document(text, ".el");
        open_mb = mb;
    }
    // The middle megabyte, and its middle.
    const int64_t per_mb = cur_store().line_count / open_mb;
    int32_t n = static_cast<int32_t>(per_mb * (open_mb / 2) + per_mb / 2);
    for (;; n++) {
        const LexCarry c = start_state(n);
        const Line* line = line_at(n);
        const std::string_view text(line_text(line), static_cast<std::size_t>(line_len(line)));
        const std::size_t b = text.find_first_not_of(" \t");
        if (c.depth >= 2 && c.mode == 0 && c.block == 0 && b != std::string_view::npos &&
            text[b] == '(')
            break;
    }
    open_at(n, 1);
    return true;
}

// Runs the keys as the command loop takes a burst of them: queued at once,
// each dispatched while the others wait, the rows drawn once at the end.
void run_burst(std::initializer_list<int> keys) {
    for (int i = 0; i < burst; i++)
        for (int k : keys)
            k >= 0 ? console::push_keys({k}) : console::push_keys({0, -k});
    while (console::key_waiting())
        dispatch_key(console::getch());
    draw_waiting_rows();
}

// The keys of `run` (an extended key as its negated scan code) in bursts,
// from the line's end when `at_end`.
void keys(benchmark::State& state, std::initializer_list<int> run, bool at_end = false) {
    if (!open_sources(state.range(0))) {
        state.SkipWithError("sources not installed");
        return;
    }
    run_burst({tab}); // the styles are read and the line is at its column
    if (at_end) cursor_to_eol();
    for (auto _ : state)
        run_burst(run);
    state.SetItemsProcessed(state.iterations() * burst * static_cast<int64_t>(run.size()));
}

// Tab on a line at its column: the column is found, nothing changes.
void BM_Tab(benchmark::State& state) {
    keys(state, {tab});
}
// A blank typed at the start of the line, and Tab taking it back (3 keys).
void BM_HomeBlankTab(benchmark::State& state) {
    keys(state, {-home, ' ', tab});
}
// Enter at the end of the line, the cursor on the new line at its column,
// then Ctrl-U taking it back (2 keys).
void BM_EnterAndUndo(benchmark::State& state) {
    keys(state, {enter, ctrl_u}, true);
}
// Tab on each of 256 lines going down from the cursor's, then on each going
// back up (Down or Up and Tab: 2 keys each), over the forms of those lines.
void BM_TabOnEachLine(benchmark::State& state) {
    if (!open_sources(state.range(0))) {
        state.SkipWithError("sources not installed");
        return;
    }
    constexpr int down = 80, up = 72, lines = 256;
    const auto pass = [&] {
        for (int dir : {down, up}) {
            for (int i = 0; i < lines; i++)
                console::push_keys({0, dir, tab});
            while (console::key_waiting())
                dispatch_key(console::getch());
        }
        draw_waiting_rows();
    };
    pass(); // the lines go to their columns
    for (auto _ : state)
        pass();
    state.SetItemsProcessed(state.iterations() * 4 * lines);
}
BENCHMARK(BM_Tab)->Arg(1)->Arg(10)->Arg(100)->ArgName("MB");
BENCHMARK(BM_TabOnEachLine)->Arg(1)->Arg(10)->Arg(100)->ArgName("MB");
BENCHMARK(BM_HomeBlankTab)->Arg(1)->Arg(10)->Arg(100)->ArgName("MB");
BENCHMARK(BM_EnterAndUndo)->Arg(1)->Arg(10)->Arg(100)->ArgName("MB");

// The first indenting key of a freshly opened 100 MB document: the text's
// own declarations are read from the whole of it once.
void BM_FirstTab100MB(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        open_mb = 0;
        const bool opened = open_sources(100);
        state.ResumeTiming();
        if (!opened) {
            state.SkipWithError("sources not installed");
            return;
        }
        dispatch_key(tab);
    }
    open_mb = 0;
}
BENCHMARK(BM_FirstTab100MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
