/*
 * Keeps marks as numbers: a line's marked field holds the 1-based place, in the shared pattern
 * list, of the first pattern found in it. mark_matches sets it, and paint_marks searches the line
 * again from that pattern on to write the codes.
 */
#include "search/scan.h"

#include "analysis/analyse.h"
#include "analysis/lexer.h"
#include "search/document.h"
#include "search/match.h"
#include "store/lines.h"

#include <algorithm>
#include <cstring>

void mark_matches(std::string& pattern) {
    std::vector<std::string>& patterns = cur_marks().patterns;
    lower_pattern(pattern);
    advance_analysis(INT32_MAX, 0);
    Line* first = line_at(1);
    // Lines still showing earlier marks keep their patterns.
    bool earlier = false;
    for (const Line* line = first; line != nullptr && !earlier; line = next_line(line))
        earlier = line->marked != 0;
    // Clearing while a line is still marked would leave its number pointing at another pattern.
    if (!earlier) patterns.clear();
    patterns.push_back(pattern);
    // A flag holds up to 255; past that a line shows the patterns from the 255th on.
    const auto flag = static_cast<uint8_t>(std::min<std::size_t>(patterns.size(), 255));
    for (Line* line = first; line != nullptr; line = next_line(line)) {
        // The lower number stays, and paint_marks still reaches the new pattern, as it runs to the
        // list's end.
        if (line->marked != 0) continue;
        MatchScan scan(line_text(line), line_len(line), pattern);
        if (scan.next(0) >= 0) line->marked = flag;
    }
}

void paint_marks(const Line* line, unsigned char* codes) {
    if (line->marked == 0) return;
    const std::vector<std::string>& patterns = cur_marks().patterns;
    for (std::size_t p = line->marked - 1u; p < patterns.size(); p++) {
        const std::string& pattern = patterns[p];
        MatchScan scan(line_text(line), line_len(line), pattern);
        // Stepping by one finds "aa" in "aaa" at 0 and 1.
        for (int32_t m = scan.next(0); m >= 0; m = scan.next(m + 1))
            std::memset(codes + m, ATTR_FOUND, pattern.size());
    }
}
