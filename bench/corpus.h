// A generated LISP corpus for the benchmarks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

#include "console/console.h"
#include "screen/colours.h"
#include "shell/editor.h"
#include "shell/nesting.h"
#include "shell/startup.h"
#include "store/lines.h"
#include "support/fresh_editor.h"

namespace bench_corpus {

// Starts the editor on a temporary file holding `content`.
inline void open_document(const std::string& content, const std::string& extension = ".lsp") {
    std::string path = "/tmp/tessaly-bench-" + std::to_string(getpid()) + extension;
    std::ofstream(path, std::ios::binary) << content;
    console::use_memory();
    reset_editor();
    cur_shell().exit_throws = 1;
    start_editor(path.c_str());
    bring_analysis_up_to_date();
    std::remove(path.c_str());
}

// An editor with an empty document on a fresh in-memory console, ending the
// program by a throw rather than an exit.
inline void fresh_editor() {
    console::use_memory();
    reset_editor();
    cur_shell().exit_throws = 1;
}

// A small deterministic generator, so every run measures the same text.
struct Lcg {
    uint32_t state = 12345;
    uint32_t next(uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % n;
    }
};

inline const char* const kWords[] = {"car",  "cdr",   "cons",   "list",  "setq",  "let",
                                     "cond", "eq",    "item",   "count", "total", "nil",
                                     "t",    "apply", "mapcar", "x"};

inline void add_form(std::string& out, Lcg& rng, int depth) {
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
inline std::string make_corpus(std::size_t bytes) {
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

// A corpus of about `bytes`, written once to a temporary file.
struct Corpus {
    std::string path;
    std::size_t size = 0;
    explicit Corpus(std::size_t bytes) {
        std::string text = make_corpus(bytes);
        size = text.size();
        path =
            "/tmp/tessaly-bench-" + std::to_string(getpid()) + "-" + std::to_string(bytes) + ".lsp";
        std::ofstream(path, std::ios::binary) << text;
    }
    ~Corpus() { std::remove(path.c_str()); }
};

// The 10 MB corpus the throughput benchmarks share.
inline const Corpus& corpus() {
    static const Corpus c(10u << 20);
    return c;
}

} // namespace bench_corpus
