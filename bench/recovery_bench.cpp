// What a recovery write of a 100 MB document costs the editor: the fork
// that hands the child its snapshot (the child's whole write is reported
// beside it), and a key typed while the child writes, whose first changes
// of pages shared with the child are copied.
#include "corpus.h"
#include "shell/loop.h"
#include "shell/startup.h"
#include "store/lines.h"
#include "store/recovery.h"
#include "support/fresh_editor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;

// The editor on a 100 MB document, analysed, its cursor in the middle.
void open_100_mb() {
    bench_corpus::open_document(bench_corpus::make_corpus(100u << 20));
    open_at(cur_store().line_count / 2, 5);
}

double ms_since(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void BM_RecoveryWriteEditorSide(benchmark::State& state) {
    open_100_mb();
    const std::string name = "/tmp/tessaly-bench-recovery-" + std::to_string(getpid()) + ".lsp";
    RecoveryWriter w;
    double child_ms = 0;
    for (auto _ : state) {
        const Clock::time_point t = Clock::now();
        if (!start_recovery_write(w, name)) state.SkipWithError(w.why.c_str());
        state.PauseTiming();
        if (wait_recovery_write(w) != RecoveryState::written) state.SkipWithError(w.why.c_str());
        child_ms += ms_since(t);
        state.ResumeTiming();
    }
    state.counters["whole_write_ms"] =
        child_ms / static_cast<double>(state.iterations() > 0 ? state.iterations() : 1);
    delete_recovery(w, name);
    reset_editor();
}
BENCHMARK(BM_RecoveryWriteEditorSide)->Unit(benchmark::kMillisecond)->Iterations(10);

// A typed character right after a recovery write began (arg 1), or with
// none running (arg 0).
void BM_KeyAfterRecoveryWriteBegan(benchmark::State& state) {
    open_100_mb();
    const std::string name = "/tmp/tessaly-bench-recovery-" + std::to_string(getpid()) + ".lsp";
    RecoveryWriter w;
    long faults = 0, switches = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (state.range(0) != 0 && !start_recovery_write(w, name))
            state.SkipWithError(w.why.c_str());
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        state.ResumeTiming();
        dispatch_key('x');
        state.PauseTiming();
        getrusage(RUSAGE_SELF, &after);
        faults += after.ru_minflt - before.ru_minflt;
        switches += after.ru_nivcsw - before.ru_nivcsw + after.ru_nvcsw - before.ru_nvcsw;
        wait_recovery_write(w);
        state.ResumeTiming();
    }
    state.counters["faults"] =
        benchmark::Counter(static_cast<double>(faults), benchmark::Counter::kAvgIterations);
    state.counters["switches"] =
        benchmark::Counter(static_cast<double>(switches), benchmark::Counter::kAvgIterations);
    delete_recovery(w, name);
    reset_editor();
}
BENCHMARK(BM_KeyAfterRecoveryWriteBegan)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20);

} // namespace
