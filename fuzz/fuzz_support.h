// What both fuzz targets need: a private scratch directory, the editor set
// to its start values on the memory console, and a loud stop on a fault.
#pragma once

#include "console/console.h"
#include "shell/startup.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fuzz_support {

// A directory of this process's own, in memory when /dev/shm exists (the
// writer syncs every file it writes).
inline const std::string& scratch_dir() {
    static const std::string dir = [] {
        std::string templ = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        templ += "/tessaly-fuzz-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr) std::abort();
        return templ;
    }();
    return dir;
}

inline std::string write_scratch(const std::string& leaf, const std::string& bytes) {
    std::string path = scratch_dir() + "/" + leaf;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

inline std::string read_scratch(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void fresh_editor() {
    exit_throws = 1;
    console::use_memory();
    reset_editor();
}

[[noreturn]] inline void fault(const std::string& what) {
    std::fprintf(stderr, "FAULT: %s\n", what.c_str());
    std::abort();
}

} // namespace fuzz_support
