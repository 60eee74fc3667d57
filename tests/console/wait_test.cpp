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

using console::term::wait_in_read;
using console::term::wait_read;

volatile std::sig_atomic_t came = 0;

void noted(int, siginfo_t*, void* context) {
    came = 1;
    console::term::signal_in_wait(context);
}

struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fd), 0); }
    ~Pipe() {
        close(fd[0]);
        close(fd[1]);
    }
};

TEST(WaitRead, TakesWhatHasComeAndLeavesItWhenASignalCameFirst) {
    if (!wait_in_read) GTEST_SKIP() << "the key wait is a poll here";
    Pipe p;
    ASSERT_EQ(write(p.fd[1], "abc", 3), 3);
    char buf[16];
    came = 1;
    EXPECT_EQ(wait_read(p.fd[0], buf, sizeof buf, &came), -EINTR);
    came = 0;
    ASSERT_EQ(wait_read(p.fd[0], buf, sizeof buf, &came), 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    close(p.fd[1]);
    p.fd[1] = -1;
    EXPECT_EQ(wait_read(p.fd[0], buf, sizeof buf, &came), 0);
    EXPECT_EQ(wait_read(-1, buf, sizeof buf, &came), -EBADF);
}

// A signal sent at any moment around the read, before it, as it begins or
// while it waits, ends it with -EINTR, though the handler asks for calls to
// be made again. Should the read ever miss one, a byte written a while later
// ends it instead, and the test fails without hanging.
TEST(WaitRead, ASignalAtAnyMomentEndsTheWait) {
    if (!wait_in_read) GTEST_SKIP() << "the key wait is a poll here";
    struct sigaction sa {};
    struct sigaction old {};
    sa.sa_sigaction = noted;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    ASSERT_EQ(sigaction(SIGUSR1, &sa, &old), 0);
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
        const long got = wait_read(p.fd[0], buf, sizeof buf, &came);
        done = true;
        sender.join();
        ASSERT_EQ(got, -EINTR) << "signal " << i;
    }
    sigaction(SIGUSR1, &old, nullptr);
}

} // namespace
