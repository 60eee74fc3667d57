// Undo and redo cost what the change cost: a step at the end of a
// million-line document against one in a short document, and the history a
// million typed characters take.
#include "console/console.h"
#include "screen/cursor.h"
#include "shell/loop.h"
#include "shell/startup.h"
#include "shell/undo.h"
#include "store/history.h"
#include "store/lines.h"
#include "support/fresh_editor.h"

#include "corpus.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using bench_corpus::open_document;

std::string lines(int n) {
    std::string doc;
    for (int i = 0; i < n; i++)
        doc += "  (setq x" + std::to_string(i % 1000) + ")\n";
    return doc;
}

// One typed character at the bottom of the document, then undo and redo.
void BM_UndoRedoAtTheEnd(benchmark::State& state) {
    open_document(lines(static_cast<int>(state.range(0))));
    goto_bottom();
    set_col(5);
    dispatch_key('x');
    for (auto _ : state) {
        undo_command();
        redo_command();
    }
    state.SetItemsProcessed(state.iterations() * 2);
    reset_editor();
}
BENCHMARK(BM_UndoRedoAtTheEnd)->Arg(100)->Arg(1000000);

// A million characters typed in one run; the history's size is reported.
void BM_HistoryOfAMillionTypedCharacters(benchmark::State& state) {
    for (auto _ : state) {
        open_document("\n");
        for (int i = 0; i < 1000000; i++) {
            if (i % 60 == 0) dispatch_key(13); // a new line before the right edge
            dispatch_key('a' + i % 26);
        }
        state.counters["history_MB"] = static_cast<double>(cur_store().history.bytes) / (1 << 20);
        reset_editor();
    }
}
BENCHMARK(BM_HistoryOfAMillionTypedCharacters)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
