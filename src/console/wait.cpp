// The key wait as one blocking read. A flag set by the handler and checked
// before the read is not enough by itself: a signal that comes after the
// check and before the read begins would leave the editor asleep until the
// next key. So the check and the system call are one short piece of code,
// and the handler looks where the signal found the editor: anywhere in that
// piece, the read has taken nothing yet, and the handler makes it return
// -EINTR at once. Past its system call, the read has ended by itself and
// what it took is kept.
#include "console/wait.h"

#include <cerrno>

#if defined(__x86_64__) && defined(__linux__)
#include <ucontext.h>

static_assert(sizeof(std::sig_atomic_t) == 4 && EINTR == 4);

// read(fd, buf, n) unless *came (rdi, rsi, rdx, rcx as called). A blocked
// read that a signal interrupts comes back to the handler rewound to the
// syscall instruction, to be made again (SA_RESTART): that is inside the
// piece too. wait_read_end is the instruction after the system call.
asm(R"(
        .text
        .globl  tessaly_wait_read_call
        .hidden tessaly_wait_read_call
        .type   tessaly_wait_read_call, @function
        .globl  tessaly_wait_read_end
        .hidden tessaly_wait_read_end
tessaly_wait_read_call:
        movl    (%rcx), %eax
        testl   %eax, %eax
        jnz     1f
        xorl    %eax, %eax
        syscall
tessaly_wait_read_end:
        ret
1:      movq    $-4, %rax
        ret
        .size   tessaly_wait_read_call, .-tessaly_wait_read_call
)");

extern "C" long tessaly_wait_read_call(int fd, char* buf, std::size_t n,
                                       const volatile std::sig_atomic_t* came);
extern "C" const char tessaly_wait_read_end[];

namespace console::term {

long wait_read(int fd, char* buf, std::size_t n, const volatile std::sig_atomic_t* came) {
    return tessaly_wait_read_call(fd, buf, n, came);
}

void signal_in_wait(void* context) {
    auto* uc = static_cast<ucontext_t*>(context);
    greg_t& ip = uc->uc_mcontext.gregs[REG_RIP];
    const auto start = reinterpret_cast<greg_t>(&tessaly_wait_read_call);
    const auto end = reinterpret_cast<greg_t>(tessaly_wait_read_end);
    if (ip >= start && ip < end) {
        ip = end;
        uc->uc_mcontext.gregs[REG_RAX] = -EINTR;
    }
}

} // namespace console::term

#else

namespace console::term {

long wait_read(int, char*, std::size_t, const volatile std::sig_atomic_t*) {
    return -ENOSYS;
}

void signal_in_wait(void*) {}

} // namespace console::term

#endif
