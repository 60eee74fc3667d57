// The attribute codes a line shows, for tests that look at them.
#pragma once

#include "screen/shown_codes.h"
#include "store/lines.h"

#include <vector>

namespace testing_support {

// The codes of the line as drawing makes them: its own, or lexed from its
// state where it begins in the current syntax, with the marks painted; a 0 after them.
inline std::vector<unsigned char> codes_of(const Line* line) {
    const unsigned char* c = shown_codes(line);
    return std::vector<unsigned char>(c, c + line_len(line) + 1);
}

} // namespace testing_support
