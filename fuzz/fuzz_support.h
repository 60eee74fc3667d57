// What both fuzz targets need: a private scratch directory, the editor set
// to its start values on the memory console, and a loud stop on a fault.
#pragma once

#include "console/console.h"
#include "shell/editor.h"
#include "shell/startup.h"
#include "support/fresh_editor.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fuzz_support {

inline void remove_scratch();

// A directory of this process's own, in memory when /dev/shm exists (the
// writer syncs every file it writes), removed when the process ends. It
// holds the home directory too, where an emergency copy goes when the
// document's directory takes no new file.
inline const std::string& scratch_dir() {
    static const std::string dir = [] {
        std::string templ = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        templ += "/tessaly-fuzz-XXXXXX";
        if (mkdtemp(templ.data()) == nullptr) std::abort();
        const std::string home = templ + "/home";
        if (mkdir(home.c_str(), 0700) != 0 || setenv("HOME", home.c_str(), 1) != 0) std::abort();
        return templ;
    }();
    static const bool removed_at_exit = std::atexit(remove_scratch) == 0;
    (void)removed_at_exit;
    return dir;
}

inline void remove_scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_dir(), ignored);
}

// Removes the emergency copies a run that ended left in the scratch
// directory and its home: each run starts without them, so none falls back
// to another directory for want of a free name.
inline void remove_emergency_copies() {
    for (const std::string& dir : {scratch_dir(), scratch_dir() + "/home"}) {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(dir, ignored))
            if (entry.path().filename().string().find(".save") != std::string::npos)
                std::filesystem::remove(entry.path(), ignored);
    }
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
    console::use_memory();
    reset_editor();
    cur_shell().exit_throws = 1;
}

[[noreturn]] inline void fault(const std::string& what) {
    std::fprintf(stderr, "FAULT: %s\n", what.c_str());
    remove_scratch();
    std::abort();
}

} // namespace fuzz_support
