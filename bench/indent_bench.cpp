// The indentation of 10 MB of each dialect's Debian sources (skipped when
// they are not installed), as --indent runs it: the whole text re-indented;
// and, beside it in the same run, Emacs's own indent-region over the same
// 10 MB (skipped without emacs), timed by Emacs around the call alone.
#include "analysis/syntax.h"
#include "corpus.h"
#include "debian_sources.h"
#include "shell/indent_files.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// 10 MB of a dialect's sources, ending at a line end (the sources repeated
// when they are fewer); empty, the benchmark skipped, when they are not
// installed.
std::string ten_megabytes(benchmark::State& state, int syntax) {
    const std::string& all = debian_sources::sources(syntax);
    if (all.empty()) {
        state.SkipWithError("sources not installed");
        return {};
    }
    std::string text;
    while (text.size() < 10'000'000)
        text += all.substr(0, 10'000'000 - text.size());
    text.resize(text.rfind('\n') + 1);
    return text;
}

void BM_Indent10MB(benchmark::State& state) {
    const int syntax = static_cast<int>(state.range(0));
    const std::string text = ten_megabytes(state, syntax);
    if (text.empty()) return;
    // The lexer reads its options from the editor, as --indent has one.
    bench_corpus::fresh_editor();
    for (auto _ : state)
        benchmark::DoNotOptimize(indent_text(text, syntax, 8));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Indent10MB)
    ->Arg(syntax_elisp)
    ->Arg(syntax_cl)
    ->Arg(syntax_scheme)
    ->Arg(syntax_clojure)
    ->Unit(benchmark::kMillisecond);

// The same text indented by `emacs -Q --batch` in the dialect's mode, with
// the settings the agreement test uses; the time is Emacs's own measure of
// its indent-region, without its start or the file's read.
void BM_EmacsIndent10MB(benchmark::State& state) {
    const int syntax = static_cast<int>(state.range(0));
    const std::string text = ten_megabytes(state, syntax);
    if (text.empty()) return;
    if (std::system("emacs --version >/dev/null 2>&1") != 0) {
        state.SkipWithError("emacs not installed");
        return;
    }
    char name[] = "/tmp/tessaly-indent-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        if (fd >= 0) ::close(fd);
        ::unlink(name);
        state.SkipWithError("no scratch file");
        return;
    }
    ::close(fd);
    const char* mode = syntax == syntax_elisp ? "emacs-lisp-mode"
                       : syntax == syntax_cl  ? "lisp-mode"
                                              : "scheme-mode";
    const std::string command =
        std::string("emacs -Q --batch --eval \"(progn (require 'cl-indent) (find-file \\\"") +
        name + "\\\") (" + mode +
        ") (setq indent-tabs-mode nil) (let ((inhibit-message t) (start (float-time))) "
        "(indent-region (point-min) (point-max)) (princ (- (float-time) start))))\" 2>/dev/null";
    for (auto _ : state) {
        const std::string out = debian_sources::command_output(command);
        char* end = nullptr;
        const double seconds = std::strtod(out.c_str(), &end);
        if (end == out.c_str()) {
            state.SkipWithError("emacs gave no time");
            break;
        }
        state.SetIterationTime(seconds);
    }
    ::unlink(name);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// Emacs Lisp alone: Emacs's Scheme indenter takes some twenty seconds over
// 10 MB, its Common Lisp one minutes.
BENCHMARK(BM_EmacsIndent10MB)
    ->Arg(syntax_elisp)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
