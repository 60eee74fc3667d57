// Ctrl-Q V: every occurrence of a string shows in the colour of a match.
#include "analysis/analyse.h"
#include "screen/rows.h"
#include "search/scan.h"
#include "search/search.h"
#include "shell/message.h"
#include "store/lines.h"

// The marks of a line stay until the analysis lexes it afresh.
int mark_all() {
    if (!prompt_line(" Search for: ", search_text, Prompt::search)) return 0;
    if (search_text.empty()) return 0;
    // The analysis reaches every line first, so no codes come over the marks.
    advance_analysis(INT32_MAX, 0);
    mark_matches(line_at(1));
    refresh_view();
    last_search_kind = 1;
    return 0;
}
