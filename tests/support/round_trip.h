// What saving a loaded file writes when nothing was edited: the bytes read,
// with a line end added after a last line that had none (CR LF when every
// line break of the file was CR LF); an empty file becomes one empty line.
#pragma once

#include <string>

namespace testing_support {

inline std::string expected_round_trip(const std::string& in) {
    if (in.empty()) return "\n";
    if (in.back() == '\n') return in;
    bool any_break = false;
    for (std::size_t i = 0; i < in.size(); i++) {
        if (in[i] != '\n') continue;
        if (i == 0 || in[i - 1] != '\r') return in + "\n";
        any_break = true;
    }
    return in + (any_break ? "\r\n" : "\n");
}

} // namespace testing_support
