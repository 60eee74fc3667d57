// The commands that ask what to look for and show what the search engine
// found: find, replace, repeat, mark every match, and go to a line.
#include "shell/find.h"

#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "search/scan.h"
#include "shell/editor.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "store/document.h"
#include "store/lines.h"

#include <cstdlib>

namespace {

// The row a match in line number n goes to while the window keeps its lines:
// the line's own row, or, for a line without one (hidden under COMPRESS),
// the row of the next visible line.
int row_for(int32_t n) {
    int row = 1;
    while (row < cur_view().rows_shown && cur_view().row_number[row - 1] < n)
        row++;
    return row;
}

} // namespace

// Puts the cursor on a match: inside the window's range of line numbers the
// window stays, otherwise the match's line becomes the top row (or, when it
// is hidden under COMPRESS, a visible line next to it).
void show_match(const Match& found) {
    ShellState& sh = cur_shell();
    if (found.number >= top_number() && found.number <= bottom_number()) {
        set_row(row_for(found.number));
        set_col(found.index + 1);
    } else {
        build_rows(found.number);
        set_row(1);
        set_col(found.index + 1);
        refresh_view();
    }
    sh.rowless_match = RowlessMatch{};
    if (cursor_number() != found.number)
        sh.rowless_match = RowlessMatch{found, cursor_number(), cur_view().cursor.index};
}

namespace {

// Where a repeat starts: the cursor, or, while the cursor stays where `kept`
// left it, the place kept (`past` characters after it), so that a repeat
// neither skips nor finds again what lies between.
Match repeat_start(const RowlessMatch& kept, int32_t past) {
    const Match& m = kept.at;
    const Line* line = line_at(m.number);
    if (line != nullptr && cursor_number() == kept.cursor_number &&
        cur_view().cursor.index == kept.cursor_index && m.index <= line_len(line))
        return Match{m.number, m.index + past};
    return Match{cursor_number(), cur_view().cursor.index + past};
}

// find_next_match from a given place, also handing back where the match is.
int find_and_show(const Match& from, Match& found) {
    if (!next_match(line_at(from.number), from.number, from.index, cur_shell().search_text,
                    found)) {
        show_message(" Search string not found!   Press any key to continue...");
        return -1;
    }
    show_match(found);
    return 0;
}

// Finds from a place and replaces the match in the line it was found in,
// wherever the cursor ends.
int replace_from(const Match& from) {
    ShellState& sh = cur_shell();
    Match found;
    if (find_and_show(from, found) != 0) return -1;
    int spliced = replace_match(found, sh.search_text.size(), sh.replace_text);
    if (spliced != DOC_DONE) {
        if (spliced == DOC_NO_MEMORY) report_no_memory();
        return -1;
    }
    mark_modified();
    redraw_rows();
    // A repeat goes on after the replacement, which may itself hold a match.
    sh.replaced_end =
        ReplacedEnd{RowlessMatch{Match{found.number,
                                       found.index + static_cast<int32_t>(sh.replace_text.size())},
                                 cursor_number(), cur_view().cursor.index},
                    cur_store().line_serial};
    sh.last_search_kind = 2;
    return 0;
}

} // namespace

int find_next_match(Line* line, int32_t start) {
    Match found;
    return find_and_show(Match{line_number(line), start}, found);
}

int find_command() {
    ShellState& sh = cur_shell();
    if (!prompt_line(" Search for: ", sh.search_text, Prompt::search)) return 0;
    if (sh.search_text.empty()) return 0;
    find_next_match(cursor_line(), cur_view().cursor.index);
    sh.last_search_kind = 1;
    return 0;
}

int replace_command() {
    // A prompt cancelled leaves both texts and the last search as they were.
    ShellState& sh = cur_shell();
    std::string find = sh.search_text;
    std::string with = sh.replace_text;
    if (!prompt_line(" Search for: ", find, Prompt::search)) return -1;
    if (!prompt_line(" Replace with: ", with, Prompt::replace)) return -1;
    sh.search_text = find;
    sh.replace_text = with;
    sh.replaced_end = ReplacedEnd{};
    if (sh.search_text.empty()) return -1;
    return replace_from(Match{cursor_number(), cur_view().cursor.index});
}

int repeat_last() {
    ShellState& sh = cur_shell();
    Match found;
    if (sh.last_search_kind == 1) return find_and_show(repeat_start(sh.rowless_match, 1), found);
    if (sh.last_search_kind == 2)
        return replace_from(repeat_start(cur_store().line_serial == sh.replaced_end.serial
                                             ? sh.replaced_end.place
                                             : RowlessMatch{},
                                         0));
    return -1;
}

// The marks of a line stay until the analysis lexes it afresh.
int mark_all() {
    ShellState& sh = cur_shell();
    if (!prompt_line(" Search for: ", sh.search_text, Prompt::search)) return 0;
    if (sh.search_text.empty()) return 0;
    mark_matches(sh.search_text);
    refresh_view();
    sh.last_search_kind = 1;
    return 0;
}

int goto_line() {
    std::string reply;
    if (!prompt_line(" Goto line # ", reply, Prompt::line_number)) return 0;
    long n = std::strtol(reply.c_str(), nullptr, 10);
    if (n < 1 || n > cur_store().line_count) return 0;
    show_line_start_at_top(static_cast<int32_t>(n));
    return 0;
}
