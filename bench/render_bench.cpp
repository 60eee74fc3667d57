// Drawing a full text window of a coloured LISP document on the cell screen.
#include "analysis/lexer.h"
#include "console/console.h"
#include "corpus.h"
#include "screen/colours.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/startup.h"
#include "store/lines.h"
#include "support/fresh_editor.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Each copy of the line closes all its parentheses but the one before let, so every copy starts
// one level deeper than the copy above it.
void build_document(int lines) {
    bench_corpus::fresh_editor();
    std::string text = "  (let ((x (car items)) (y \"a string\")) ; trailing comment with words";
    for (int i = 0; i < lines; i++)
        append_line(text.data(), static_cast<int32_t>(text.size()));
    // Done once here, so the timed loops of both benchmarks leave the analysis of the appended
    // lines out.
    analyse_lines(line_at(1), 0, 0);
    setup_screen();
}

void BM_RedrawWindow(benchmark::State& state) {
    build_document(100);
    for (auto _ : state) {
        redraw_rows();
        benchmark::DoNotOptimize(console::con.cells.data());
    }
    // Counts text rows rather than redraws, so the reported rate is rows per second; text_rows is
    // read before reset_editor.
    state.SetItemsProcessed(state.iterations() * cur_view().text_rows);
    reset_editor();
}
BENCHMARK(BM_RedrawWindow);

void BM_RefreshView(benchmark::State& state) {
    build_document(100);
    for (auto _ : state) {
        refresh_view();
        benchmark::DoNotOptimize(console::con.cells.data());
    }
    reset_editor();
}
BENCHMARK(BM_RefreshView);

} // namespace
