// The dialect lexers over the LISP sources Debian ships (skipped when they
// are not installed), and a keystroke in a 100 MB document, whose change
// stays within its line.
#include "analysis/dialect.h"
#include "analysis/syntax.h"
#include "console/console.h"
#include "corpus.h"
#include "screen/cursor.h"
#include "shell/loop.h"
#include "shell/startup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The output of a shell command (the sources come packed: .el.gz, a jar).
std::string command_output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// Every source of a dialect, one after the other.
const std::string& sources(int syntax) {
    static std::string texts[syntax_count];
    static bool read[syntax_count] = {};
    const char* cmds[syntax_count] = {
        "",
        "find /usr/share/emacs/*/lisp -name '*.el.gz' -exec zcat {} + 2>/dev/null",
        "find /usr/share/sbcl-source /usr/share/common-lisp/source -name '*.lisp' -exec cat {} + "
        "2>/dev/null",
        "find /usr/share/guile/3.0 -name '*.scm' -exec cat {} + 2>/dev/null",
        "for j in /usr/share/java/clojure*.jar; do unzip -p \"$j\" '*.clj' '*.cljc' 2>/dev/null; "
        "break; done",
    };
    if (!read[syntax]) {
        texts[syntax] = command_output(cmds[syntax]);
        read[syntax] = true;
    }
    return texts[syntax];
}

void BM_DialectLexer(benchmark::State& state) {
    const int syntax = static_cast<int>(state.range(0));
    const std::string& text = sources(syntax);
    if (text.empty()) {
        state.SkipWithError("the dialect's sources are not installed");
        return;
    }
    std::vector<std::pair<std::size_t, int32_t>> lines; // start and length
    for (std::size_t s = 0; s < text.size();) {
        std::size_t e = text.find('\n', s);
        if (e == std::string::npos) e = text.size();
        lines.emplace_back(s, static_cast<int32_t>(e - s));
        s = e + 1;
    }
    std::vector<unsigned char> attr(text.size() + 1);
    for (auto _ : state) {
        LexPass pass;
        pass.start(syntax, initial_carry());
        for (auto [s, n] : lines)
            pass.line(text.data() + s, n, attr.data() + s);
        benchmark::DoNotOptimize(pass.carry);
    }
    state.SetLabel(syntax_word(syntax));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_DialectLexer)->DenseRange(syntax_elisp, syntax_clojure)->Unit(benchmark::kMillisecond);

// A keystroke and the Backspace that takes it back in a 100 MB Emacs Lisp document,
// each with the analysis again from its line.
void BM_KeystrokeIn100MBDocument(benchmark::State& state) {
    std::string doc;
    doc.reserve(105u << 20);
    for (int i = 0; doc.size() < (100u << 20); i++)
        doc += "(defun f" + std::to_string(i) +
               " (x)\n  \"Doc.\"\n  (let ((y [x ?\\(]))\n    (g y)))\n";
    bench_corpus::open_document(doc, ".el");
    goto_bottom();
    set_col(8);
    for (auto _ : state) {
        dispatch_key('x');
        dispatch_key(8); // Backspace
    }
    state.SetItemsProcessed(state.iterations() * 2);
    reset_editor();
}
BENCHMARK(BM_KeystrokeIn100MBDocument)->Unit(benchmark::kMicrosecond);

} // namespace
