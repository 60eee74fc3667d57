#include "console/wait.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace {

using console::term::wait_read;

volatile std::sig_atomic_t came = 0;

void noted(int) {
    came = 1;
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe() {
        close(fd[0]);
        if (fd[1] >= 0) close(fd[1]);
    }
};

// SIGUSR1 held back, as the editor holds its signals while it works on a
// key, and the mask of the wait that lets it through.
struct HeldSignal {
    struct sigaction old {};
    sigset_t before{}, waiting{};
    HeldSignal() {
        struct sigaction sa {};
        sa.sa_handler = noted;
        sigemptyset(&sa.sa_mask);
        sigaction(SIGUSR1, &sa, &old);
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &held, &before);
        waiting = before;
        sigdelset(&waiting, SIGUSR1);
    }
    ~HeldSignal() {
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        sigaction(SIGUSR1, &old, nullptr);
    }
};

TEST(WaitRead, TakesWhatHasComeAndSaysWhenNothingDid) {
    HeldSignal held;
    Pipe p;
    char buf[16];
    EXPECT_EQ(wait_read(p.fd[0], buf, sizeof buf, 0, held.waiting), 0);
    EXPECT_EQ(wait_read(p.fd[0], buf, sizeof buf, 20, held.waiting), 0);
    ASSERT_EQ(write(p.fd[1], "abc", 3), 3);
    ASSERT_EQ(wait_read(p.fd[0], buf, sizeof buf, -1, held.waiting), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    close(p.fd[1]);
    p.fd[1] = -1;
    EXPECT_EQ(wait_read(p.fd[0], buf, sizeof buf, -1, held.waiting), 0);
    const int closed = dup(p.fd[0]);
    close(closed);
    EXPECT_EQ(wait_read(closed, buf, sizeof buf, -1, held.waiting), -EBADF);
}

// A signal sent at any moment, while it is held back before the wait or
// while the wait goes on, ends the wait with -EINTR and reaches its handler.
// Should the wait ever miss one, a byte written a while later ends it
// instead, and the test fails without hanging.
TEST(WaitRead, ASignalAtAnyMomentEndsTheWait) {
    HeldSignal held;
    const pthread_t reader = pthread_self();
    for (int i = 0; i < 300; i++) {
        Pipe p;
        came = 0;
        std::atomic<bool> done{false};
        std::thread sender([&] {
            const auto delay = std::chrono::microseconds(i % 3 == 0 ? 0 : i * 7 % 400);
            std::this_thread::sleep_for(delay);
            pthread_kill(reader, SIGUSR1);
            for (int t = 0; t < 2000 && !done; t++)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (!done) {
                EXPECT_EQ(write(p.fd[1], "x", 1), 1);
            }
        });
        char buf[4];
        // The editor's own work between two waits.
        if (i % 2) std::this_thread::sleep_for(std::chrono::microseconds(i % 200));
        const long got = wait_read(p.fd[0], buf, sizeof buf, -1, held.waiting);
        done = true;
        sender.join();
        ASSERT_EQ(got, -EINTR) << "signal " << i;
        ASSERT_EQ(came, 1) << "signal " << i;
    }
}

} // namespace
