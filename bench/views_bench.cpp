// What a key costs with two views on the 1 MB corpus (Emacs Lisp): the other
// view shows the same place, or line 1, far from the edits. Beside the same
// keys with one view in keystroke_bench.cpp.
#include "analysis/syntax.h"
#include "console/console.h"
#include "corpus.h"
#include "screen/view.h"
#include "shell/editor.h"
#include "shell/loop.h"
#include "shell/nesting.h"
#include "shell/startup.h"
#include "store/lines.h"
#include "support/fresh_editor.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int ctrl_o = 15, enter = 13, backspace = 8;

// Two views on the corpus, the keys in the upper one at the middle; the
// lower one at the same place (near) or at line 1.
void open_two_views(bool near) {
    static const bench_corpus::Corpus corpus(std::size_t{1} << 20);
    console::use_memory();
    reset_editor();
    cur_shell().exit_throws = 1;
    cur_editor().forced_syntax = syntax_elisp;
    start_editor(corpus.path.c_str());
    bring_analysis_up_to_date();
    if (!near) open_at(1, 1);
    console::push_keys({'2'});
    dispatch_key(ctrl_o);
    open_at(cur_store().line_count / 2, 5);
    if (near) {
        console::push_keys({'o'});
        dispatch_key(ctrl_o);
        open_at(cur_store().line_count / 2, 5);
        console::push_keys({'o'});
        dispatch_key(ctrl_o);
    }
}

void BM_TwoViewsTypeAndBackspace(benchmark::State& state) {
    open_two_views(state.range(0) != 0);
    for (auto _ : state) {
        dispatch_key('x');
        dispatch_key(backspace);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TwoViewsTypeAndBackspace)->ArgName("near")->Arg(0)->Arg(1);

void BM_TwoViewsEnterAndJoin(benchmark::State& state) {
    open_two_views(state.range(0) != 0);
    for (auto _ : state) {
        dispatch_key(enter);
        dispatch_key(backspace);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TwoViewsEnterAndJoin)->ArgName("near")->Arg(0)->Arg(1);

} // namespace
