// The commands that ask what to look for and show what the search engine
// found: find, replace, repeat, mark every match, and go to a line.
#include "shell/find.h"

#include "analysis/doc_analysis.h"
#include "screen/cursor.h"
#include "screen/found.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "search/scan.h"
#include "shell/editor.h"
#include "shell/loop.h"
#include "shell/message.h"
#include "store/document.h"
#include "store/history.h"
#include "store/lines.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

constexpr char not_found[] = " Search string not found!   Press any key to continue...";
constexpr char replace_question[] = " Replace (Y/N/A=all/Q=quit)? ";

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

TextPos cursor_pos() {
    return TextPos{cursor_number(), cur_view().cursor.index};
}

// Where a search of the whole document starts: line 1, or the last line's
// end backwards.
TextPos document_start(const SearchOptions& o) {
    return o.backward ? TextPos{cur_store().line_count, INT32_MAX} : TextPos{1, 0};
}

// Where a repeat starts: the cursor, or, while the cursor stays where `kept`
// left it, the place kept (`past` characters after it), so that a repeat
// neither skips nor finds again what lies between.
TextPos repeat_start(const RowlessMatch& kept, int32_t past) {
    const Match& m = kept.at;
    const Line* line = line_at(m.number);
    if (line != nullptr && cursor_number() == kept.cursor_number &&
        cur_view().cursor.index == kept.cursor_index && m.index <= line_len(line))
        return TextPos{m.number, m.index + past};
    return TextPos{cursor_number(), cur_view().cursor.index + past};
}

// The options typed after the search text; false when the prompt was left
// or a letter is no option (which the mode line then names).
bool ask_options(SearchOptions& options) {
    std::string reply;
    if (!prompt_line(options_prompt, reply, Prompt::search_options)) return false;
    const OptionsReply r = parse_search_options(reply);
    if (r.bad >= 0) {
        show_mode_notice(" No option " + reply.substr(static_cast<std::size_t>(r.bad), 1) +
                         ": the options are B U W R N G. ");
        return false;
    }
    options = r.options;
    return true;
}

// Makes the pattern; one that does not compile is named on the mode line
// with its column.
bool make_pattern(const std::string& text, const SearchOptions& options, SearchPattern& p) {
    PatternError error;
    if (compile_search(text, options, p, error)) return true;
    show_mode_notice(" " + error.message + " (column " + std::to_string(error.column) + "). ");
    return false;
}

// The pattern becomes the last search.
void take_search(const SearchOptions& options, SearchPattern& p) {
    LastSearch& last = cur_shell().search;
    last.options = options;
    last.pattern = std::move(p);
    last.ready = true;
}

bool search(TextPos from, bool wrap, SearchHit& hit) {
    const LastSearch& last = cur_shell().search;
    return last.ready &&
           find_match(last.pattern, symbol_bytes(cur_analysis().syntax), from, wrap, hit);
}

// Puts the cursor on a hit and shows it in the match colour until the next key.
void show_hit(const SearchHit& hit) {
    show_match(Match{hit.line, hit.match.start});
    show_found(FoundSpan{hit.line, hit.match.start, hit.match.end});
    if (hit.wrapped) show_mode_notice(" Search wrapped. ");
}

// The next match from a place, shown; or the notice that there is none.
int find_and_show(TextPos from, bool wrap, SearchHit& hit) {
    if (!search(from, wrap, hit)) {
        show_message(not_found);
        return -1;
    }
    show_hit(hit);
    return 0;
}

// ---- Replacing ----

// Says why an edit was not made, if it was not.
bool edit_done(int result) {
    if (result == DOC_NO_MEMORY) report_no_memory();
    if (result == DOC_TOO_LONG) report_too_long();
    return result == DOC_DONE;
}

// The place just after `text` once it is put in at (line, index).
TextPos after_text(int32_t line, int32_t index, const std::string& text) {
    const std::size_t last_break = text.rfind('\n');
    if (last_break == std::string::npos)
        return TextPos{line, index + static_cast<int32_t>(text.size())};
    const auto breaks = static_cast<int32_t>(std::count(text.begin(), text.end(), '\n'));
    return TextPos{line + breaks, static_cast<int32_t>(text.size() - last_break - 1)};
}

// Whether replacing the pattern's matches adds or removes lines: a match
// that takes its line break, or a replacement that puts one in.
bool changes_lines(const SearchPattern& p, const std::string& replacement) {
    return p.line_break ||
           expand_replacement(p, replacement, "", LineMatch{}).find('\n') != std::string::npos;
}

// Replaces one hit; `end` is then the place after the replacement.
bool replace_hit(const SearchHit& hit, TextPos& end) {
    const ShellState& sh = cur_shell();
    const SearchPattern& p = sh.search.pattern;
    const std::string with =
        expand_replacement(p, sh.replace_text, line_text(line_at(hit.line)), hit.match);
    const auto removed =
        static_cast<std::size_t>(hit.match.end - hit.match.start) + (p.line_break ? 1 : 0);
    if (!edit_done(doc_edit(DocPos{hit.line, hit.match.start}, removed, with.data(), with.size())))
        return false;
    end = after_text(hit.line, hit.match.start, with);
    return true;
}

// The index of the character after the one at i (a match of no bytes at i
// leaves the next search there).
int32_t next_char(const char* text, int32_t len, int32_t i) {
    i++;
    while (i < len && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
        i++;
    return i;
}

// Where a search goes on after a match of no bytes at `at`, which it must
// not find again: the next character, or the next line's start.
TextPos step_past(TextPos at) {
    const Line* line = line_at(at.line);
    if (line != nullptr && at.index < line_len(line))
        return TextPos{at.line, next_char(line_text(line), line_len(line), at.index)};
    return TextPos{at.line + 1, 0};
}

// The answer to the replace question: Y, N, A or Q (Esc and Ctrl-G give Q).
int ask_replace() {
    for (;;) {
        int key = show_message(replace_question);
        if (key == 27 || key == 7) return 'Q';
        key = std::toupper(key);
        if (key == 'Y' || key == 'N' || key == 'A' || key == 'Q') return key;
    }
}

struct Replaced {
    int count = 0;
    SearchHit last; // the last hit replaced
    TextPos end;    // the place after its replacement
    bool failed = false;
};

// Every match of the document, each changed line rebuilt in one edit: the
// matches of a line are looked for in its old text, which the line's new
// text then replaces from the first match's start to the last one's end.
// For replacements that keep the lines as they are.
void replace_everywhere(Replaced& done) {
    const LastSearch& last = cur_shell().search;
    const SearchPattern& p = last.pattern;
    const SymbolBytes symbols = symbol_bytes(cur_analysis().syntax);
    const std::string& replacement = cur_shell().replace_text;
    std::string rebuilt;
    SearchHit hit;
    for (TextPos from{1, 0};
         from.line <= cur_store().line_count && find_match(p, symbols, from, false, hit);
         from = TextPos{hit.line + 1, 0}) {
        const Line* line = line_at(hit.line);
        const char* text = line_text(line);
        const int32_t len = line_len(line);
        const int32_t first = hit.match.start;
        int32_t copied = first;
        int count = 0;
        LineMatch m = hit.match;
        rebuilt.clear();
        for (;;) {
            rebuilt.append(text + copied, static_cast<std::size_t>(m.start - copied));
            const std::string with = expand_replacement(p, replacement, text, m);
            rebuilt += with;
            copied = m.end;
            count++;
            done.last = SearchHit{hit.line, m, false};
            done.end = TextPos{hit.line, first + static_cast<int32_t>(rebuilt.size())};
            const int32_t next = m.end > m.start ? m.end : next_char(text, len, m.start);
            if (next > len || !first_match(p, symbols, text, len, next, len, m)) break;
        }
        if (!edit_done(doc_edit(DocPos{hit.line, first}, static_cast<std::size_t>(copied - first),
                                rebuilt.data(), rebuilt.size()))) {
            done.failed = true;
            return;
        }
        done.count += count;
    }
}

// Replaces from a place by the last search's options: the next match, or
// with G every match of the document; without N each after asking, where A
// takes the rest without asking.
int replace_from(TextPos from) {
    ShellState& sh = cur_shell();
    const LastSearch& last = sh.search;
    const SearchOptions& o = last.options;
    if (!last.ready) {
        show_message(not_found);
        return -1;
    }
    if (!cur_filters().full_edit() && changes_lines(last.pattern, sh.replace_text)) {
        show_mode_notice(" Lines cannot be joined or split while COM or MAT hides lines. ");
        return -1;
    }
    history_close_step(); // the replacements are one step to undo
    Replaced done;
    bool every = o.global; // on after the first
    bool ask = !o.no_ask;
    bool wrap = !o.global;
    bool found_any = false;
    if (o.global && !ask && !changes_lines(last.pattern, sh.replace_text)) {
        replace_everywhere(done);
        found_any = done.count > 0;
    } else {
        if (o.global) from = document_start(o);
        SearchHit hit;
        for (;;) {
            if (from.line > cur_store().line_count) {
                if (!wrap) break;
                from = TextPos{1, 0};
            }
            if (!search(from, wrap, hit)) break;
            found_any = true;
            int answer = 'Y';
            if (ask) {
                show_hit(hit);
                answer = ask_replace();
                clear_found();
            }
            if (answer == 'Q') break;
            if (answer == 'N') {
                from = o.backward ? TextPos{hit.line, hit.match.start}
                                  : step_past(TextPos{hit.line, hit.match.start});
                continue;
            }
            if (answer == 'A') {
                every = true;
                ask = false;
                wrap = false; // the rest goes as far as the document's end
            }
            TextPos end;
            if (!replace_hit(hit, end)) break;
            if (done.count++ == 0) mark_modified();
            done.last = hit;
            done.end = end;
            if (!every) break;
            if (ask) refresh_view(); // the next question shows the text as it is now
            // Forwards the search goes on after the replacement (and past
            // the place of a match of no bytes); backwards from where it began.
            if (o.backward)
                from = TextPos{hit.line, hit.match.start};
            else
                from = hit.match.end > hit.match.start ? end : step_past(end);
        }
    }
    history_close_step();
    if (!found_any) {
        show_message(not_found);
        return -1;
    }
    if (done.count > 0) {
        mark_modified();
        refresh_view();
        show_match(Match{done.last.line, done.last.match.start});
        // A repeat goes on after the replacement, which may itself hold a
        // match (backwards from its start).
        const TextPos next = o.backward ? TextPos{done.last.line, done.last.match.start} : done.end;
        sh.replaced_end = ReplacedEnd{
            RowlessMatch{Match{next.line, next.index}, cursor_number(), cur_view().cursor.index},
            cur_store().line_serial};
        sh.last_search_kind = 2;
    }
    if (every) {
        show_mode_notice(" " + std::to_string(done.count) +
                         (done.count == 1 ? " replacement. " : " replacements. "));
    }
    return done.count > 0 ? 0 : -1;
}

} // namespace

int find_command() {
    ShellState& sh = cur_shell();
    std::string text = sh.search_text;
    if (!prompt_line(" Search for: ", text, Prompt::search)) return 0;
    if (text.empty()) {
        sh.search_text.clear();
        sh.search.ready = false;
        return 0;
    }
    SearchOptions options;
    SearchPattern p;
    if (!ask_options(options) || !make_pattern(text, options, p)) return 0;
    take_search(options, p);
    sh.search_text = text;
    sh.last_search_kind = 1;
    SearchHit hit;
    find_and_show(options.global ? document_start(options) : cursor_pos(), true, hit);
    return 0;
}

int replace_command() {
    // A prompt cancelled leaves both texts and the last search as they were.
    ShellState& sh = cur_shell();
    std::string find = sh.search_text;
    std::string with = sh.replace_text;
    if (!prompt_line(" Search for: ", find, Prompt::search)) return -1;
    if (!prompt_line(" Replace with: ", with, Prompt::replace)) return -1;
    if (find.empty()) {
        sh.search_text.clear();
        sh.replace_text = with;
        sh.search.ready = false;
        return -1;
    }
    SearchOptions options;
    if (!ask_options(options)) return -1;
    SearchPattern p;
    if (!make_pattern(find, options, p)) return -1;
    const std::string bad = replacement_error(p, with);
    if (!bad.empty()) {
        show_mode_notice(" " + bad + ". ");
        return -1;
    }
    take_search(options, p);
    sh.search_text = find;
    sh.replace_text = with;
    sh.replaced_end = ReplacedEnd{};
    return replace_from(cursor_pos());
}

int repeat_last() {
    ShellState& sh = cur_shell();
    const bool backward = sh.search.options.backward;
    SearchHit hit;
    if (sh.last_search_kind == 1)
        return find_and_show(repeat_start(sh.rowless_match, backward ? 0 : 1), true, hit);
    if (sh.last_search_kind == 2)
        return replace_from(repeat_start(cur_store().line_serial == sh.replaced_end.serial
                                             ? sh.replaced_end.place
                                             : RowlessMatch{},
                                         0));
    return -1;
}

// The marks of a line stay until the analysis lexes it afresh. A repeat
// then finds the marked text, in either case.
int mark_all() {
    ShellState& sh = cur_shell();
    std::string text = sh.search_text;
    if (!prompt_line(" Search for: ", text, Prompt::search)) return 0;
    sh.search_text = text;
    if (text.empty()) {
        sh.search.ready = false;
        return 0;
    }
    const SearchOptions either_case{.ignore_case = true};
    SearchPattern p;
    if (make_pattern(text, either_case, p)) take_search(either_case, p);
    mark_matches(text);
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
