#pragma once

// A file system without unnamed temporary files, as far as this process
// and the programs it starts can tell: from the call on, every open with
// O_TMPFILE fails with EOPNOTSUPP, as on such a file system (a seccomp
// filter, which cannot be lifted and is inherited across fork and exec).
namespace test_support {

// Installs the filter; throws std::runtime_error when the kernel refuses it.
void refuse_unnamed_files();

}  // namespace test_support
