// Lines of UTF-8 text and tabs against plain ASCII: drawing a row of 2,000
// characters (from its start and scrolled sideways to its middle), a typed
// character, cursor motion in a short and a huge document, and a 1 MB paste.
#include "console/console.h"
#include "corpus.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "shell/edit.h"
#include "shell/loop.h"
#include "shell/startup.h"
#include "store/lines.h"
#include "support/fresh_editor.h"

#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Widths of characters outside ASCII need a UTF-8 character type.
[[maybe_unused]] const bool utf8_ctype = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;

// 2,000 characters: plain ASCII, or a mix of ASCII, a tab in every ten,
// lambdas, wide characters and an accent.
std::string row_text(bool utf8) {
    std::string s;
    const char* mix[] = {"(",        "\xCE\xBB", "x", "\t",           "\xE6\xBC\xA2",
                         "\xC3\xA9", "a",        " ", "\xE2\x80\xA6", ")"};
    for (int i = 0; i < 2000; i++)
        s += utf8 ? mix[i % 10] : (i % 10 == 3 ? " " : "x");
    return s;
}

using bench_corpus::open_document;

// state.range(0): 1 for the UTF-8 row; range(1): the window's first column.
void BM_DrawRow(benchmark::State& state) {
    open_document(row_text(state.range(0) != 0) + "\n");
    cur_view().left_col = Column{static_cast<int32_t>(state.range(1))};
    for (auto _ : state) {
        draw_row(1);
        benchmark::DoNotOptimize(console::con.cells.data());
    }
    reset_editor();
}
BENCHMARK(BM_DrawRow)->ArgNames({"utf8", "left"})->ArgsProduct({{0, 1}, {0, 1000}});

// A typed character and the Backspace that takes it away, in the middle of a
// 100-character line.
void BM_TypeInLine(benchmark::State& state) {
    std::string line = row_text(state.range(0) != 0).substr(0, 100);
    open_document(line + "\n");
    set_col(50 + 1);
    for (auto _ : state) {
        dispatch_key('x');
        delete_char(0);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    reset_editor();
}
BENCHMARK(BM_TypeInLine)->ArgName("utf8")->Arg(0)->Arg(1);

// Right then Left across a line of UTF-8 and tabs, in a document of
// state.range(0) lines.
void BM_CursorMotion(benchmark::State& state) {
    std::string doc;
    std::string line = row_text(true).substr(0, 60) + "\n";
    for (int64_t i = 0; i < state.range(0); i++)
        doc += line;
    open_document(doc);
    for (auto _ : state) {
        move_cursor(1, 0);
        move_cursor(-1, 0);
    }
    state.SetItemsProcessed(state.iterations() * 2);
    reset_editor();
}
BENCHMARK(BM_CursorMotion)->ArgName("lines")->Arg(1000)->Arg(1000000);

// A paste of 1 MB of lines with tabs and UTF-8 into an empty document.
void BM_Paste1MB(benchmark::State& state) {
    std::string text;
    for (int i = 0; text.size() < (1 << 20); i++)
        text += "\t(line " + std::to_string(i) + " \xCE\xBB \"text\")\n";
    for (auto _ : state) {
        state.PauseTiming();
        open_document("\n");
        console::push_paste(text);
        state.ResumeTiming();
        dispatch_key(console::getch());
        benchmark::DoNotOptimize(cur_store().line_count);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    reset_editor();
}
BENCHMARK(BM_Paste1MB)->Unit(benchmark::kMillisecond);

} // namespace
