#include "console/wait.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace console::term {

long wait_read(int fd, char* buf, std::size_t n, int timeout_ms, const sigset_t& waiting) {
    pollfd p{fd, POLLIN, 0};
    const timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    const int ready = ::ppoll(&p, 1, timeout_ms < 0 ? nullptr : &limit, &waiting);
    if (ready < 0) return -errno;
    if (ready == 0) return 0;
    // Readable, hung up or in error: the read says which, and never waits.
    const ssize_t got = ::read(fd, buf, n);
    return got < 0 ? -errno : got;
}

} // namespace console::term
