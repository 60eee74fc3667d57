// The wait for a key as one blocking read of the terminal, which a signal
// the editor acts on always ends, however close to the read it comes.
#pragma once

#include <csignal>
#include <cstddef>

namespace console::term {

// Where the read can be made to end so (x86-64 Linux). Elsewhere the editor
// waits in ppoll with its signals let through, and reads after it.
#if defined(__x86_64__) && defined(__linux__)
constexpr bool wait_in_read = true;
#else
constexpr bool wait_in_read = false;
#endif

// Reads up to n bytes from fd, waiting for the first. Returns the count, or
// -EINTR at once when *came is already set, or when a signal whose handler
// calls signal_in_wait comes before the read has taken anything; another
// error as minus its errno. Only where wait_in_read.
long wait_read(int fd, char* buf, std::size_t n, const volatile std::sig_atomic_t* came);

// For a signal handler (installed with SA_SIGINFO, and SA_RESTART so that
// every other call goes on): when the signal came inside wait_read before
// its system call ended, that read returns -EINTR as the handler returns.
// context is the handler's third argument.
void signal_in_wait(void* context);

} // namespace console::term
