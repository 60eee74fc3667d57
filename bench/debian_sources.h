// The LISP sources Debian ships, read whole per dialect for the lexer
// benchmarks and tests (empty when they are not installed).
#pragma once

#include "analysis/syntax.h"

#include <cstdio>
#include <string>

namespace debian_sources {

// The output of a shell command (the sources come packed: .el.gz, a jar).
inline std::string command_output(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

// Every source of a dialect, one after the other; read once.
inline const std::string& sources(int syntax) {
    static std::string texts[syntax_count];
    static bool read[syntax_count] = {};
    const char* cmds[syntax_count] = {
        "",
        "find /usr/share/emacs/*/lisp -name '*.el.gz' -exec zcat {} + 2>/dev/null",
        "find /usr/share/sbcl-source /usr/share/common-lisp/source -name '*.lisp' -exec cat {} + "
        "2>/dev/null",
        "find /usr/share/guile/3.0 -name '*.scm' -exec cat {} + 2>/dev/null",
        "for j in /usr/share/java/clojure*.jar; do unzip -p \"$j\" '*.clj' '*.cljc' 2>/dev/null; "
        "break; done",
    };
    if (!read[syntax]) {
        texts[syntax] = command_output(cmds[syntax]);
        read[syntax] = true;
    }
    return texts[syntax];
}

} // namespace debian_sources
