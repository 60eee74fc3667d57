// A keystroke costs work in proportion to its line: typing into a line of
// thousands of characters, and into a document of a million lines, where
// Enter and a joining Backspace redraw only the window.
#include "console/console.h"
#include "corpus.h"
#include "screen/cursor.h"
#include "shell/edit.h"
#include "shell/loop.h"
#include "shell/startup.h"
#include "store/lines.h"
#include "support/fresh_editor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using bench_corpus::open_document;

// One typed character and the Backspace that takes it away again, so the
// cursor and the line are back where they were.
void type_and_delete(benchmark::State& state) {
    for (auto _ : state) {
        dispatch_key('x');
        delete_char(0);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

void BM_TypeIntoLongLine(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    open_document(std::string(n, 'a') + "\n(next)\n");
    set_col(static_cast<int>(n / 2) + 1); // the window moves sideways to the middle
    type_and_delete(state);
    reset_editor();
}
BENCHMARK(BM_TypeIntoLongLine)->Arg(100)->Arg(5000)->Arg(50000);

std::string million_lines() {
    std::string doc;
    doc.reserve(12u << 20);
    for (int i = 0; i < 1000000; i++)
        doc += "  (setq x" + std::to_string(i % 1000) + ")\n";
    return doc;
}

void BM_TypeIntoMillionLineDocument(benchmark::State& state) {
    static const std::string doc = million_lines();
    open_document(doc);
    goto_bottom();
    set_col(5);
    type_and_delete(state);
    reset_editor();
}
BENCHMARK(BM_TypeIntoMillionLineDocument);

void BM_EnterAndJoinInMillionLineDocument(benchmark::State& state) {
    static const std::string doc = million_lines();
    open_document(doc);
    goto_bottom();
    set_col(5);
    for (auto _ : state) {
        break_line();   // the window is redrawn
        delete_char(0); // joins back, the window is redrawn
    }
    state.SetItemsProcessed(state.iterations() * 2);
    reset_editor();
}
BENCHMARK(BM_EnterAndJoinInMillionLineDocument);

} // namespace
