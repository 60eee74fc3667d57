// The wait for input from the terminal. The signals the editor acts on are
// held back while it works on a key and let through only in this wait, so a
// signal that comes however close before it ends it at once, and none is
// ever missed between a look at the flags and the wait.
#pragma once

#include <csignal>
#include <cstddef>

namespace console::term {

// Waits up to timeout_ms (for ever when negative) for input on fd, with the
// signal mask `waiting` in place during the wait only, then reads up to n
// bytes of what has come. Returns the count; 0 when nothing came in time or
// the input has ended; -EINTR when a signal let through by `waiting` ended
// the wait; another error as minus its errno.
long wait_read(int fd, char* buf, std::size_t n, int timeout_ms, const sigset_t& waiting);

} // namespace console::term
