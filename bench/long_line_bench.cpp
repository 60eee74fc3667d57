// A key and its Backspace at the start, the middle and the end of a line of
// 100 MB, in the classic syntax and in Emacs Lisp, with the analysis, the
// draw of the window and the undo record: each should cost what the same
// pair costs in a short line (the /0 row of each).
#include "console/console.h"
#include "corpus.h"
#include "screen/cursor.h"
#include "shell/edit.h"
#include "shell/loop.h"
#include "shell/startup.h"
#include "store/lines.h"
#include "support/fresh_editor.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr int backspace = 8;

// Forms on one line, about `bytes` of them; a short line when bytes is 0.
const std::string& one_line(std::size_t bytes) {
    static std::string line;
    static std::size_t made = 0;
    if (made != bytes || line.empty()) {
        line.clear();
        const std::string form = "(setq x \"a b\" y 'c) ; d\n";
        const std::string code = "(setq x \"a b\" y 'c) ";
        if (bytes == 0) {
            line = code + code + code;
        } else {
            line.reserve(bytes + code.size());
            while (line.size() < bytes)
                line += code;
        }
        line += "\n(next)\n";
        made = bytes;
    }
    return line;
}

// Args: the line's megabytes (0: a line of 60 bytes), where the cursor
// stands (0 start, 1 middle, 2 end) and the syntax (0 classic, 1 Emacs Lisp).
void BM_KeyInLongLine(benchmark::State& state) {
    const auto bytes = static_cast<std::size_t>(state.range(0)) << 20;
    const std::string& doc = one_line(bytes);
    const int32_t len = static_cast<int32_t>(doc.size() - 8); // without "\n(next)\n"
    bench_corpus::open_document(doc, state.range(2) != 0 ? ".el" : ".lsp");
    const int32_t col = state.range(1) == 0 ? 1 : state.range(1) == 1 ? len / 2 + 1 : len + 1;
    set_col(col);
    for (auto _ : state) {
        dispatch_key('x');
        dispatch_key(backspace);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    reset_editor();
}
BENCHMARK(BM_KeyInLongLine)
    ->ArgsProduct({{0, 100}, {0, 1, 2}, {0, 1}})
    ->ArgNames({"MB", "at", "elisp"});

} // namespace
