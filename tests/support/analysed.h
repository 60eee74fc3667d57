// What the analysis gave every line of the document, to compare one way of
// analysing it with another.
#pragma once

#include "analysis/analyse.h"
#include "analysis/kinds.h"
#include "store/lines.h"
#include "support/codes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct LineAnalysis {
    std::string codes;
    // The state at the line start, its kind node spelled out as the open
    // brackets' bytes (node numbers depend on the order nodes were made in).
    int32_t depth, skip_depth;
    int block, mode, skip;
    std::string kinds;
    int no_code, live_no_code;
    int moves;
    bool operator==(const LineAnalysis&) const = default;
};

// Which parts of a line to compare.
enum Parts : int { states = 1, codes = 2, flags = 4, live_flags = 8, everything = 15 };

inline std::vector<LineAnalysis> every_line(int parts = everything) {
    std::vector<LineAnalysis> all;
    for (const Line* l = line_at(1); l != nullptr; l = next_line(l)) {
        const LexCarry c = start_state(line_number(l));
        LineAnalysis a{};
        if (parts & codes) {
            const std::vector<unsigned char> shown = codes_of(l);
            a.codes.assign(shown.begin(), shown.end() - 1);
        }
        if (parts & states) {
            a.depth = c.depth;
            a.skip_depth = c.skip_depth;
            a.block = c.block;
            a.mode = c.mode;
            a.skip = c.skip;
            if (c.kinds == 0) a.kinds = "never analysed";
            for (uint32_t k = c.kinds; k > kind_root; k = kind_parent(k))
                a.kinds.insert(a.kinds.begin(), static_cast<char>(kind_top(k)));
        }
        if (parts & flags) {
            a.no_code = l->no_code;
            a.moves = l->moves;
        }
        if (parts & live_flags) a.live_no_code = l->live_no_code;
        all.push_back(a);
    }
    return all;
}

// The number of the first line where the two differ (0: none; past the
// shorter one's end when only their lengths differ).
inline int32_t first_difference(const std::vector<LineAnalysis>& a,
                                const std::vector<LineAnalysis>& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        i++;
    return i == a.size() && i == b.size() ? 0 : static_cast<int32_t>(i + 1);
}

} // namespace testing_support
