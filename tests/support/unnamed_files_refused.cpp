/*
 * Builds a small BPF program and hands it to the kernel, which then runs it on each system call of
 * the calling thread and of what that thread starts later. An openat with the O_TMPFILE bit gets
 * an error, and other calls pass.
 */
#include "tests/support/unnamed_files_refused.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/syscall.h>

namespace test_support {

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t k_architecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t k_architecture = AUDIT_ARCH_AARCH64;
#else
#error "refuse_unnamed_files knows the system call numbers of x86-64 and AArch64 only"
#endif

// O_TMPFILE is the kernel's bit 020000000 with O_DIRECTORY: that bit alone
// tells it (the C library's __O_TMPFILE holds O_DIRECTORY too).
constexpr std::uint32_t k_tmpfile_bit = O_TMPFILE & ~O_DIRECTORY;

// Each argument takes eight bytes, so argument 2 lies 16 bytes past the start of args.
constexpr std::uint32_t offset_of_argument(int index) {
    // The low 32 bits of the argument, on a little-endian machine.
    return static_cast<std::uint32_t>(offsetof(seccomp_data, args) + sizeof(std::uint64_t) * index);
}

sock_filter statement(std::uint16_t code, std::uint32_t value) { return BPF_STMT(code, value); }

sock_filter jump(std::uint16_t code, std::uint32_t value, std::uint8_t if_true, std::uint8_t if_false) {
    return BPF_JUMP(code, value, if_true, if_false);
}

}  // namespace

void refuse_unnamed_files() {
    // Jump counts are relative to the next instruction, so adding or removing one means recounting
    // them. Another architecture is let through, since its call numbers differ. A call other than
    // openat skips three instructions and flags without the bit skip one, both landing on the last
    // allow.
    const std::array program{
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        jump(BPF_JMP | BPF_JEQ | BPF_K, k_architecture, 1, 0),
        statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        // openat(dirfd, path, flags, mode): the flags are argument 2.
        jump(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        statement(BPF_LD | BPF_W | BPF_ABS, offset_of_argument(2)),
        jump(BPF_JMP | BPF_JSET | BPF_K, k_tmpfile_bit, 0, 1),
        statement(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (EOPNOTSUPP & SECCOMP_RET_DATA)),
        statement(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog filter{static_cast<unsigned short>(program.size()), const_cast<sock_filter*>(program.data())};
    // An unprivileged process may install a filter only once no_new_privs is set, so the order
    // matters. The kernel copies the program, which can therefore be a local.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        throw std::runtime_error("the kernel refused the seccomp filter that refuses unnamed files");
    }
}

}  // namespace test_support
