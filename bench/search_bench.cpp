// Searching a million-line document for strings it does not hold.
#include "analysis/lexer.h"
#include "analysis/syntax.h"
#include "console/console.h"
#include "screen/colours.h"
#include "screen/rows.h"
#include "search/engine.h"
#include "search/match.h"
#include "search/pattern.h"
#include "shell/find.h"
#include "shell/startup.h"
#include "store/document.h"
#include "store/history.h"
#include "store/lines.h"
#include "support/fresh_editor.h"

#include "corpus.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

namespace {

constexpr int32_t million = 1000000;

// The first million lines of the generated corpus, loaded and on screen.
void build_document() {
    bench_corpus::fresh_editor();
    const std::string text = bench_corpus::make_corpus(64u << 20);
    std::size_t p = 0;
    while (cur_store().line_count < million && p < text.size()) {
        std::size_t nl = text.find('\n', p);
        if (nl == std::string::npos) nl = text.size();
        append_line(text.data() + p, static_cast<int32_t>(nl - p));
        p = nl + 1;
    }
    setup_screen();
}

int64_t document_bytes() {
    int64_t n = 0;
    for (const Line* l = line_at(1); l != nullptr; l = next_line(l))
        n += line_len(l) + 1;
    return n;
}

// One long line of upper-case false starts for a lower-case pattern: the scan
// stays linear in the line's length.
void BM_MatchFalseStarts(benchmark::State& state) {
    const std::string text(static_cast<std::size_t>(state.range(0)), 'D');
    std::string pattern = "defunx";
    lower_pattern(pattern);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            match_lowered(text.data(), static_cast<int32_t>(text.size()), pattern));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MatchFalseStarts)->Arg(1 << 10)->Arg(1 << 16);

// Ctrl-Q F as the user gives it: the prompt, the scan and the notice.
void BM_FindCommandMissing(benchmark::State& state) {
    build_document();
    for (auto _ : state) {
        console::push_text("(Cons Nil)\rU\r ");
        find_command();
    }
    reset_editor();
}
BENCHMARK(BM_FindCommandMissing)->Unit(benchmark::kMillisecond);

// The engine alone over the same document, for the same text in either
// case: what the command adds is the difference.
void BM_EngineOwnLinesMissing(benchmark::State& state) {
    build_document();
    SearchPattern p;
    PatternError error;
    compile_search("(Cons Nil)", SearchOptions{.ignore_case = true}, p, error);
    const SymbolBytes symbols = symbol_bytes(syntax_cl);
    for (auto _ : state) {
        SearchHit hit;
        benchmark::DoNotOptimize(find_match(p, symbols, TextPos{1, 0}, true, hit));
    }
    reset_editor();
}
BENCHMARK(BM_EngineOwnLinesMissing)->Unit(benchmark::kMillisecond);

// Ctrl-Q V over the whole document for a string that is not there.
void BM_MarkAllMissing(benchmark::State& state) {
    build_document();
    for (auto _ : state) {
        console::push_text("(cons nil)\r");
        mark_all();
    }
    reset_editor();
}
BENCHMARK(BM_MarkAllMissing)->Unit(benchmark::kMillisecond);

// Ctrl-Q V over one 10 MB line that is a match at every byte.
void BM_MarkAllDenseLine(benchmark::State& state) {
    bench_corpus::fresh_editor();
    const std::string text(10u << 20, 'x');
    append_line(text.data(), static_cast<int32_t>(text.size()));
    setup_screen();
    for (auto _ : state) {
        console::push_text("X\r");
        mark_all();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
    reset_editor();
}
BENCHMARK(BM_MarkAllDenseLine)->Unit(benchmark::kMillisecond);

// The engine over a 100 MB document as a file loads it (its lines in one
// block), for texts and patterns it does not hold: the whole document is
// read from line 1 to the end, or backwards from the last line.
void load_big_document() {
    static const bench_corpus::Corpus big(100u << 20);
    bench_corpus::fresh_editor();
    clear_document();
    load_file(big.path);
}

void BM_EngineMissing(benchmark::State& state, const char* text, SearchOptions options) {
    load_big_document();
    DocStore& d = cur_store(); // the editor load_big_document made
    const int64_t bytes = document_bytes();
    SearchPattern p;
    PatternError error;
    if (!compile_search(text, options, p, error)) {
        state.SkipWithError(error.message.c_str());
        return;
    }
    const SymbolBytes symbols = symbol_bytes(syntax_cl);
    const TextPos from = options.backward ? TextPos{d.line_count, INT32_MAX} : TextPos{1, 0};
    for (auto _ : state) {
        SearchHit hit;
        benchmark::DoNotOptimize(find_match(p, symbols, from, false, hit));
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["lines"] = d.line_count;
    state.counters["jit"] = p.jit;
    reset_editor();
}
// Plain texts: a rare byte, a text of common bytes, both backwards, in
// either case (through PCRE2; one of the texts holds a letter with a partner
// outside ASCII), and as a whole symbol.
BENCHMARK_CAPTURE(BM_EngineMissing, zebra, "zebra", SearchOptions{})->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineMissing, common, "(cons nil)", SearchOptions{})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineMissing, common_B, "(cons nil)", SearchOptions{.backward = true})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineMissing, either_case_U, "(Defun Nil)",
                  SearchOptions{.ignore_case = true})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineMissing, either_case_s_U, "(Cons Nil)",
                  SearchOptions{.ignore_case = true})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineMissing, symbol_W, "zebra", SearchOptions{.whole_symbol = true})
    ->Unit(benchmark::kMillisecond);
// Patterns: one with a fixed byte to look for first, one case-folded, and
// one with none, so every line goes through PCRE2.
BENCHMARK_CAPTURE(BM_EngineMissing, regex_R, "\\(defun zz\\w+", SearchOptions{.regex = true})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineMissing, regex_RU, "\\(DEFUN ZZ\\w+",
                  SearchOptions{.ignore_case = true, .regex = true})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EngineMissing, regex_no_anchor_R, "\\d{7}", SearchOptions{.regex = true})
    ->Unit(benchmark::kMillisecond);

// Ctrl-Q F over the 100 MB document as loaded: a text in either case, and a
// pattern with nothing fixed to look for, neither of them there.
void BM_FindCommandLoaded(benchmark::State& state, const char* keys) {
    load_big_document();
    for (auto _ : state) {
        console::push_text(keys);
        find_command();
    }
    reset_editor();
}
BENCHMARK_CAPTURE(BM_FindCommandLoaded, either_case_U, "(Cons Nil)\rU\r ")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindCommandLoaded, regex_no_anchor_R, "\\d{7}\rR\r ")
    ->Unit(benchmark::kMillisecond);

// The process's peak resident memory in MB since the last reset_peak (the
// kernel's high-water mark, which writing 5 to clear_refs resets).
void reset_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}
double peak_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

// Ctrl-Q A with G and N over the 100 MB document: every "number 1" (the
// comments of the definitions whose number starts with 1, about 110,000)
// becomes a text as long, and back at the next iteration. The process's
// peak memory meanwhile is given against the document's size.
void BM_ReplaceEverywhere(benchmark::State& state) {
    load_big_document();
    const int64_t bytes = document_bytes();
    const char* texts[2] = {"number 1", "numbeR 1"};
    int round = 0;
    int64_t matches = 0;
    reset_peak();
    for (auto _ : state) {
        const std::string from = texts[round % 2];
        const std::string to = texts[(round + 1) % 2];
        console::push_text(from + "\r" + to + "\rGN\r");
        replace_command();
        state.PauseTiming();
        matches = std::stoll(cur_screen().notice.substr(1));
        history_clear();
        round++;
        state.ResumeTiming();
    }
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["doc_MB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["peak_MB"] = peak_mb(); // the document loaded, and the replacements
    reset_editor();
}
BENCHMARK(BM_ReplaceEverywhere)->Unit(benchmark::kMillisecond)->Iterations(4);

// Backwards through one 10 MB line that is a match at every byte: only the
// line's end is gone through.
void BM_EngineDenseLineBackward(benchmark::State& state) {
    bench_corpus::fresh_editor();
    const std::string text(10u << 20, 'x');
    clear_document();
    append_line(text.data(), static_cast<int32_t>(text.size()));
    SearchPattern p;
    PatternError error;
    compile_search("x+", SearchOptions{.backward = true, .regex = true}, p, error);
    const SymbolBytes symbols = symbol_bytes(syntax_cl);
    for (auto _ : state) {
        SearchHit hit;
        benchmark::DoNotOptimize(find_match(p, symbols, TextPos{1, INT32_MAX}, false, hit));
    }
    reset_editor();
}
BENCHMARK(BM_EngineDenseLineBackward)->Unit(benchmark::kMillisecond);

} // namespace
