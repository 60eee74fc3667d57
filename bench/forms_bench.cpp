// The structural commands cost what the forms they cross cost: each is
// measured on a form of a thousand lines in the middle of a 100 MB
// document, and on a small form beside it.
#include "analysis/forms.h"
#include "analysis/syntax.h"
#include "corpus.h"
#include "shell/startup.h"
#include "store/lines.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int32_t big_lines = 1000;

// The line where the big form begins, in the document open_big makes.
int32_t big_first = 0;

// 50 MB of definitions, a definition of a thousand lines, 50 MB more.
void open_big() {
    static const std::string doc = [] {
        std::string half = bench_corpus::make_corpus(50u << 20);
        std::string big = "(defun big (a b)\n";
        for (int32_t i = 0; i < big_lines - 2; i++)
            big += "  (setq x (list a b \"s (\" ?\\( 'q)) ; step\n";
        big += "  nil)\n\n(small a b)\n\n";
        return half + big + half;
    }();
    bench_corpus::open_document(doc, ".el");
    big_first = 0;
    for (int32_t n = 1; line_at(n) != nullptr; n++) {
        const Line* l = line_at(n);
        if (line_len(l) == 16 && std::string(line_text(l), 16) == "(defun big (a b)") {
            big_first = n;
            break;
        }
    }
}

template <typename F> void run(benchmark::State& state, F f) {
    open_big();
    for (auto _ : state)
        benchmark::DoNotOptimize(f());
    reset_editor();
}

void BM_OverTheBigForm(benchmark::State& state) {
    run(state, [] { return move_over_form(DocPos{big_first, 0}, syntax_elisp).to.number; });
}
BENCHMARK(BM_OverTheBigForm)->Unit(benchmark::kMicrosecond);

void BM_BackOverTheBigForm(benchmark::State& state) {
    run(state, [] {
        return move_back_form(DocPos{big_first + big_lines - 1, 6}, syntax_elisp).to.number;
    });
}
BENCHMARK(BM_BackOverTheBigForm)->Unit(benchmark::kMicrosecond);

void BM_OutOfTheBigFormFromItsEnd(benchmark::State& state) {
    run(state, [] {
        return move_out_of_list(DocPos{big_first + big_lines - 1, 2}, syntax_elisp).to.number;
    });
}
BENCHMARK(BM_OutOfTheBigFormFromItsEnd)->Unit(benchmark::kMicrosecond);

void BM_PlanEachEdit(benchmark::State& state) {
    const auto edit = static_cast<FormEdit>(state.range(0));
    // In the big form's last line but one, where each command has its forms.
    run(state, [edit] {
        return plan_form_edit(edit, DocPos{big_first + big_lines - 2, 2}, syntax_elisp)
            .edits.size();
    });
}
BENCHMARK(BM_PlanEachEdit)->DenseRange(0, 8)->Unit(benchmark::kMicrosecond);

void BM_SlurpTheBigFormIntoTheSmallOne(benchmark::State& state) {
    run(state, [] {
        return plan_form_edit(FormEdit::slurp_backward, DocPos{big_first + big_lines + 1, 1},
                              syntax_elisp)
            .edits.size();
    });
}
BENCHMARK(BM_SlurpTheBigFormIntoTheSmallOne)->Unit(benchmark::kMicrosecond);

void BM_TypeACloserInTheSmallForm(benchmark::State& state) {
    run(state, [] {
        return plan_type_closer(DocPos{big_first + big_lines + 1, 8}, syntax_elisp).edits.size();
    });
}
BENCHMARK(BM_TypeACloserInTheSmallForm)->Unit(benchmark::kMicrosecond);

} // namespace
