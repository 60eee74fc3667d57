// Signals: a termination, a stop, a continue or a resize is noted by its
// handler and acted on between keys; a crash puts the terminal back at once.
// Stopping gives the terminal back, and continuing takes it again.
#include "console/tty.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

namespace console::term {

// At file level: a signal handler reaches nothing else (see tty.h).
SignalsCame signals_came;

namespace {

constexpr int signals_terminate[] = {SIGTERM, SIGHUP, SIGINT};
constexpr int signals_fatal[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
constexpr int signals_job[] = {SIGTSTP, SIGCONT, SIGWINCH};
static_assert(std::size(signals_terminate) + std::size(signals_fatal) + std::size(signals_job) ==
              signal_count);

void on_terminate_signal(int sig) {
    signals_came.terminate = sig;
}

void on_job_signal(int sig) {
    if (sig == SIGTSTP)
        signals_came.stop = 1;
    else if (sig == SIGCONT)
        signals_came.resume = 1;
    else
        signals_came.resize = 1;
}

// A crash: put the terminal back with async-signal-safe calls only, then
// die as the signal would have killed us.
void on_fatal_signal(int sig) {
    const Terminal& t = tty(); // made before the handlers went in
    ssize_t ignored = write(STDOUT_FILENO, t.reset_bytes, t.reset_length);
    (void)ignored;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &t.saved_termios);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

} // namespace

void Terminal::install_signals() {
    // A termination, a stop, a continue or a resize is acted on between
    // keys: its handler notes it. These signals are held back while a key
    // is worked on and let through only in the key wait, whose ppoll they
    // end at once (no SA_RESTART), however close before it they come.
    int i = 0;
    auto install = [&](int sig, void (*handler)(int)) {
        struct sigaction sa {};
        sa.sa_handler = handler;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, &old_actions[i++]);
    };
    for (int sig : signals_terminate)
        install(sig, on_terminate_signal);
    for (int sig : signals_fatal)
        install(sig, on_fatal_signal);
    for (int sig : signals_job)
        install(sig, on_job_signal);
    sigset_t held;
    sigemptyset(&held);
    for (int sig : signals_terminate)
        sigaddset(&held, sig);
    for (int sig : signals_job)
        sigaddset(&held, sig);
    sigprocmask(SIG_BLOCK, &held, &start_mask);
    wait_mask = start_mask;
    for (int sig : signals_terminate)
        sigdelset(&wait_mask, sig);
    for (int sig : signals_job)
        sigdelset(&wait_mask, sig);
}

void Terminal::restore_signals() {
    // What came meanwhile reaches our handlers, before the old ones return.
    sigprocmask(SIG_SETMASK, &start_mask, nullptr);
    int i = 0;
    for (int sig : signals_terminate)
        sigaction(sig, &old_actions[i++], nullptr);
    for (int sig : signals_fatal)
        sigaction(sig, &old_actions[i++], nullptr);
    for (int sig : signals_job)
        sigaction(sig, &old_actions[i++], nullptr);
}

void Terminal::act_on_signals() {
    if (signals_came.terminate) die_by_signal(signals_came.terminate);
    // A signal that ends the editor while it was stopped wins over taking
    // the terminal again.
    while (signals_came.stop) {
        suspend();
        if (signals_came.terminate) die_by_signal(signals_came.terminate);
    }
    if (signals_came.resume) resume();
    if (signals_came.resize) {
        signals_came.resize = 0;
        take_terminal_size();
    }
}

void Terminal::die_by_signal(int sig) {
    if (con.terminate_hook) con.terminate_hook(sig);
    stop();
    std::signal(sig, SIG_DFL);
    sigset_t just_it;
    sigemptyset(&just_it);
    sigaddset(&just_it, sig);
    sigprocmask(SIG_UNBLOCK, &just_it, nullptr);
    std::raise(sig);
    std::_Exit(128 + sig);
}

// SIGTSTP: the terminal goes back to the mode it had before the editor
// (the same as on leaving, without giving up the screen's cells), then the
// editor stops. Once continued, the SIGCONT flag brings the terminal back.
void Terminal::suspend() {
    signals_came.stop = 0;
    paint_done();
    terminal_modes(false);
    endwin();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_termios);
    struct sigaction dfl {};
    struct sigaction ours {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(SIGTSTP, &dfl, &ours);
    // The stop and the continue are taken now, not held back to the key wait.
    sigset_t stop_and_go;
    sigemptyset(&stop_and_go);
    sigaddset(&stop_and_go, SIGTSTP);
    sigaddset(&stop_and_go, SIGCONT);
    sigprocmask(SIG_UNBLOCK, &stop_and_go, nullptr);
    raise(SIGTSTP);
    // In an orphaned process group (no job-control shell above it, as under
    // `sh -c`) the kernel drops a stop by SIGTSTP; SIGSTOP always stops.
    if (!signals_came.resume) raise(SIGSTOP);
    sigprocmask(SIG_BLOCK, &stop_and_go, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
}

// SIGCONT: raw mode, the screen and the mouse again, every cell redrawn,
// at the terminal's present size.
void Terminal::resume() {
    signals_came.resume = 0;
    reset_prog_mode();
    // Curses takes the screen again (the alternate screen, keypad mode).
    doupdate();
    terminal_modes(true);
    take_terminal_size();
}

// Curses takes the terminal's present size; everything is drawn again.
void Terminal::take_terminal_size() {
    struct winsize ws {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0 &&
        is_term_resized(ws.ws_row, ws.ws_col))
        resize_term(ws.ws_row, ws.ws_col);
    resized();
}

} // namespace console::term
