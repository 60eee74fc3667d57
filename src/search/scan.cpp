#include "search/scan.h"

#include "analysis/lexer.h"
#include "search/match.h"
#include "search/search.h"
#include "store/lines.h"

#include <cstring>

bool next_match(Line* line, int32_t number, int32_t start, Match& found) {
    lower_pattern(search_text);
    int32_t s = start < 0 ? 0 : start;
    for (; line != nullptr; line = line->next, number++, s = 0) {
        if (s > line->len) continue;
        int32_t m = match_lowered(line->text + s, line->len - s, search_text);
        if (m >= 0) {
            found = Match{line, number, s + m};
            return true;
        }
    }
    return false;
}

void mark_matches(Line* first) {
    lower_pattern(search_text);
    const auto k = search_text.size();
    for (Line* line = first; line != nullptr; line = line->next) {
        MatchScan scan(line->text, line->len, search_text);
        for (int32_t m = scan.next(0); m >= 0; m = scan.next(m + 1))
            std::memset(line->attr + m, ATTR_FOUND, k);
    }
}
