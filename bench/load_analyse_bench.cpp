// Throughput of loading a file into the line list and of the nesting analysis
// over it, on a generated LISP program of about 10 MB.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "analysis/lexer.h"
#include "store/lines.h"

namespace {

// A small deterministic generator, so every run measures the same text.
struct Lcg {
    uint32_t state = 12345;
    uint32_t next(uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

const char* const kWords[] = {"car",  "cdr",   "cons",  "list", "setq", "let",   "cond",   "eq",
                              "item", "count", "total", "nil",  "t",    "apply", "mapcar", "x"};

void add_form(std::string& out, Lcg& rng, int depth) {
    out += '(';
    out += kWords[rng.next(16)];
    int parts = 1 + static_cast<int>(rng.next(4));
    for (int i = 0; i < parts; i++) {
        out += ' ';
        uint32_t kind = rng.next(10);
        if (kind < 3 && depth < 12) {
            add_form(out, rng, depth + 1);
        } else if (kind == 3) {
            out += "\"say \\\"hi\\\" to c:\\\\dir\"";
        } else {
            out += kWords[rng.next(16)];
            out += std::to_string(rng.next(1000));
        }
    }
    out += ')';
}

// About `bytes` of definitions, nested forms, comments, strings and blank lines.
std::string make_corpus(std::size_t bytes) {
    std::string out;
    Lcg rng;
    int n = 0;
    while (out.size() < bytes) {
        out += ";;; Definition number " + std::to_string(n) + "\n";
        out += "(defun fn" + std::to_string(n++) + " (a b)\n";
        int body = 2 + static_cast<int>(rng.next(6));
        for (int i = 0; i < body; i++) {
            out += "  ";
            add_form(out, rng, 2);
            if (rng.next(4) == 0) out += "  ; note on this step";
            out += '\n';
        }
        out += "  nil)\n\n";
    }
    return out;
}

// The corpus, written once to a temporary file.
struct Corpus {
    std::string path;
    std::size_t size = 0;
    Corpus() {
        std::string text = make_corpus(10u << 20);
        size = text.size();
        path = "/tmp/tessaly-bench-" + std::to_string(getpid()) + ".lsp";
        std::ofstream(path, std::ios::binary) << text;
    }
    ~Corpus() { std::remove(path.c_str()); }
};

const Corpus& corpus() {
    static const Corpus c;
    return c;
}

Line* make_head() {
    Line* head = new_line_rec();
    init_list(head, nullptr);
    line_head = line_tail = head;
    return head;
}

void BM_LoadFile(benchmark::State& state) {
    const Corpus& c = corpus();
    Line* head = make_head();
    for (auto _ : state) {
        int32_t n = load_file(c.path, head);
        benchmark::DoNotOptimize(n);
        free_lines(head->next);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(c.size));
    free_lines(head);
    store_reset();
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

void BM_AnalyseLines(benchmark::State& state) {
    const Corpus& c = corpus();
    Line* head = make_head();
    state.counters["lines"] = load_file(c.path, head);
    for (auto _ : state) {
        int32_t r = analyse_lines(head->next, 0, 0);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(c.size));
    free_lines(head);
    store_reset();
}
BENCHMARK(BM_AnalyseLines)->Unit(benchmark::kMillisecond);

} // namespace
