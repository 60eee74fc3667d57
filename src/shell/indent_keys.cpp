// The indentation keys. The column of a line comes from the indentation
// engine run over the lines of its top-level form only: the form's first
// line is found from the nearest line before it that the analysis left
// outside every form, string and comment, so a key costs what the form
// costs, whatever the document's length.
#include "shell/indent_keys.h"

#include "analysis/analyse.h"
#include "analysis/dialect.h"
#include "analysis/doc_analysis.h"
#include "analysis/indent.h"
#include "analysis/kinds.h"
#include "analysis/syntax.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/view.h"
#include "screen/word_motion.h"
#include "shell/edit.h"
#include "shell/nesting.h"
#include "store/block.h"
#include "store/document.h"
#include "store/history.h"
#include "store/lines.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What an empty line is indented as: the start of a list, which no style
// takes for a tag or a keyword.
constexpr std::string_view empty_line_stand_in = "(";

std::string_view text_of(const DocStore& d, const Line* line) {
    return {line_text(d, line), static_cast<std::size_t>(line_len(d, line))};
}

// A line's leading blanks as the engine takes them: their bytes, the column
// after them, and whether they are spaces and tabs only.
struct Lead {
    std::size_t bytes = 0;
    int32_t width = 0;
    bool plain = true;
};

Lead lead_of(std::string_view text, int tab_width) {
    Lead l;
    for (; l.bytes < text.size(); l.bytes++) {
        const char c = text[l.bytes];
        if (c != ' ' && c != '\t' && c != '\f' && c != '\r') break;
        l.width = c == '\t' ? (l.width / tab_width + 1) * tab_width : l.width + 1;
        if (c == '\f' || c == '\r') l.plain = false;
    }
    return l;
}

// A line already at its column keeps its bytes, tabs and all.
bool at_column(const Lead& l, int32_t column) {
    return l.plain && l.width == column;
}

// Whether a line that begins in this state begins outside every form,
// string and comment, with no datum left to discard.
bool at_top(const LexCarry& c) {
    return c.depth <= 0 && c.mode == 0 && c.block == 0 && c.skip == 0;
}

// The states where lines begin are those the text gives, through line
// `number`: the analysis is taken there first when it lags behind.
void analyse_through(int32_t number) {
    if (analysis_front() != 0 && analysis_front() <= number) advance_analysis(number, 0);
    if (!reanalysis_pending()) return;
    int32_t first = 0, last = 0;
    reanalyse(number, 0, &first, &last);
    // Lines shown got new codes: the window shows them.
    if (first != 0 && first <= bottom_number() && last >= top_number()) refresh_view();
}

// The first line of the top-level form around line `number`: the last line
// at or before it that begins outside every form, string and comment, and
// the state there.
struct FormStart {
    int32_t number = 1;
    LexCarry carry;
};

FormStart form_start(const DocStore& d, int32_t number) {
    // The nearest line before that keeps such a state, analysed...
    Line* line = line_at(d, number);
    FormStart s{number, initial_carry()};
    for (; s.number > 1; s.number--, line = prev_line(d, line)) {
        const LexCarry* held = held_state(line);
        if (held != nullptr && held->kinds != 0 && at_top(*held)) {
            s.carry = *held;
            break;
        }
    }
    // ... and the last such line from there on, lexed.
    LexPass pass;
    pass.start(cur_analysis().syntax, s.carry);
    std::vector<unsigned char> attr;
    for (int32_t k = s.number; k < number; k++, line = next_line(d, line)) {
        attr.resize(static_cast<std::size_t>(line_len(d, line)) + 1);
        pass.line(line_text(d, line), line_len(d, line), attr.data());
        if (at_top(pass.carry)) s = FormStart{k + 1, pass.carry};
    }
    return s;
}

// A line at or before `number` where nothing is open, near the start of the
// top-level form around it (any such line will do for the engine): the
// first line back from it that keeps such a state, or that begins with an
// opener in its first column and where the analysis finds nothing open. The
// way back is as long as the form, and the analysis lexes no more than the
// lines from the nearest line before that keeps a state.
int32_t near_start(const DocStore& d, int32_t number) {
    Line* line = line_at(d, number);
    for (int32_t k = number; k > 1; k--, line = prev_line(d, line)) {
        const LexCarry* held = held_state(line);
        if (held != nullptr && held->kinds != 0 && at_top(*held)) return k;
        if (line_len(d, line) > 0 && line_text(d, line)[0] == '(') {
            const LexCarry c = start_state(k);
            if (c.kinds != 0 && at_top(c)) return k;
            // In a string or a form: the lines before are lexed instead.
            return form_start(d, k).number;
        }
    }
    return 1;
}

// The last line of the form that begins at `s`: the first line from
// `number` on after which nothing is open (the last line of the document
// when the form never closes).
int32_t form_end(const DocStore& d, const FormStart& s, int32_t number) {
    LexPass pass;
    pass.start(cur_analysis().syntax, s.carry);
    std::vector<unsigned char> attr;
    int32_t k = s.number;
    for (Line* line = line_at(d, k); line != nullptr; line = next_line(d, line), k++) {
        attr.resize(static_cast<std::size_t>(line_len(d, line)) + 1);
        pass.line(line_text(d, line), line_len(d, line), attr.data());
        if (k >= number && at_top(pass.carry)) return k;
    }
    return d.line_count;
}

// The lines as the engine takes them: a span made from their pointer and
// count.
std::span<const std::string_view> span_of(const std::vector<std::string_view>& lines) {
    return {lines.data(), lines.size()};
}

// The text of lines first..last.
std::vector<std::string_view> lines_of(const DocStore& d, int32_t first, int32_t last) {
    std::vector<std::string_view> lines;
    lines.reserve(static_cast<std::size_t>(std::max(last - first + 1, 0)));
    Line* line = line_at(d, first);
    for (int32_t k = first; k <= last && line != nullptr; k++, line = next_line(d, line))
        lines.push_back(text_of(d, line));
    return lines;
}

// The styles the document is indented by. The text's own declarations are
// read from the whole text the first time, after a fresh analysis began,
// and with `fresh` when the text changed since they were read.
const IndentStyles& styles_of(bool fresh) {
    const DocStore& d = cur_store();
    IndentCache& c = cur_analysis().indent;
    const bool good = c.styles && c.styles->syntax() == cur_analysis().syntax &&
                      c.generation == kinds_generation() && (!fresh || c.serial == d.line_serial);
    if (good) return *c.styles;
    const std::vector<std::string_view> all = lines_of(d, 1, d.line_count);
    c.styles.emplace(cur_analysis().syntax, span_of(all));
    c.serial = d.line_serial;
    c.generation = kinds_generation();
    return *c.styles;
}

// The column line `number` goes to when `own` stands in its place (one line,
// or two for a line being broken), the last of them being the one indented;
// -1 when that one is left as it is.
int32_t column_of(const DocStore& d, int32_t number, std::span<const std::string_view> own) {
    const IndentStyles& styles = styles_of(false);
    std::vector<std::string_view> lines = lines_of(d, near_start(d, number), number - 1);
    lines.insert(lines.end(), own.begin(), own.end());
    return indent_column(span_of(lines), styles, cur_screen().tab_width,
                         static_cast<int32_t>(lines.size()) - 1);
}

// Where the cursor goes when its line's `lead` becomes `column` spaces: it
// keeps its place in the text, or goes to the first non-blank from the
// indentation.
int32_t index_after(int32_t index, const Lead& lead, int32_t column) {
    const auto bytes = static_cast<int32_t>(lead.bytes);
    return index < bytes ? column : index - bytes + column;
}

// Lines first..last go to their columns, read on from line `from`, where
// nothing is open. One undo step: when an edit fails, those done before it
// are taken back. 0 when a line changed.
int indent_lines(int32_t from, int32_t first, int32_t last) {
    DocStore& d = cur_store();
    View& v = cur_view();
    const int tab_width = cur_screen().tab_width;
    const IndentStyles& styles = styles_of(true);
    const std::vector<int32_t> columns = [&] {
        const std::vector<std::string_view> lines = lines_of(d, from, last);
        return indent_columns(span_of(lines), styles, tab_width, first - from, last - from + 1);
    }();
    const int32_t cursor = cursor_number();
    int32_t index = v.cursor.index;
    bool changed = false;
    for (int32_t n = first; n <= last; n++) {
        const int32_t column = columns[static_cast<std::size_t>(n - first)];
        if (column < 0) continue;
        const Lead lead = lead_of(text_of(d, line_at(d, n)), tab_width);
        if (at_column(lead, column)) continue;
        const std::string blanks(static_cast<std::size_t>(column), ' ');
        const int result = doc_edit(DocPos{n, 0}, lead.bytes, blanks.data(), blanks.size());
        if (result != DOC_DONE) {
            DocPos where;
            if (changed) history_undo(where);
            done(result);
            refresh_view();
            return -1;
        }
        if (n == cursor) index = index_after(index, lead, column);
        changed = true;
    }
    if (!changed) return -1;
    refresh_view();
    set_col(index + 1);
    return 0;
}

} // namespace

int indent_tab() {
    if (cur_analysis().syntax == syntax_classic) {
        tab_align();
        return -1;
    }
    DocStore& d = cur_store();
    View& v = cur_view();
    const int32_t number = cursor_number();
    analyse_through(number);
    const std::string_view text = text_of(d, line_at(d, number));
    const Lead lead = lead_of(text, cur_screen().tab_width);
    const bool blank = lead.bytes == text.size();
    const std::string_view own[] = {blank ? empty_line_stand_in : text.substr(lead.bytes)};
    const int32_t column = column_of(d, number, own);
    if (column < 0) {
        tab_align();
        return -1;
    }
    const auto bytes = static_cast<int32_t>(lead.bytes);
    if (at_column(lead, column) || text.empty()) {
        // The cursor goes to the first non-blank, or beyond the end of an
        // empty line, to the column.
        set_col((text.empty() ? column : blank ? bytes : std::max(v.cursor.index, bytes)) + 1);
        return -1;
    }
    // A blank line keeps no blanks: the cursor stands at the column beyond its end.
    const int32_t index = blank ? column : index_after(v.cursor.index, lead, column);
    const std::string blanks(blank ? 0 : static_cast<std::size_t>(column), ' ');
    if (done(doc_edit(DocPos{number, 0}, lead.bytes, blanks.data(), blanks.size())) != 0) return -1;
    draw_line_after_key(number);
    set_col(index + 1);
    return 0;
}

int indent_enter() {
    if (cur_analysis().syntax == syntax_classic || !cur_filters().full_edit() ||
        !cur_screen().insert_mode)
        return break_line();
    DocStore& d = cur_store();
    const int32_t number = cursor_number();
    analyse_through(number);
    const std::string_view text = text_of(d, line_at(d, number));
    // Blanks between the end and the cursor are not stored.
    const auto at = static_cast<std::size_t>(
        std::min<int32_t>(cur_view().cursor.index, static_cast<int32_t>(text.size())));
    // The blanks before the break, but one escaped by a backslash (a
    // character literal such as ?\ ).
    std::size_t head = at;
    while (head > 0 && (text[head - 1] == ' ' || text[head - 1] == '\t') &&
           !(head > 1 && text[head - 2] == '\\'))
        head--;
    const std::string_view rest = text.substr(at);
    const Lead lead = lead_of(rest, cur_screen().tab_width);
    const std::string_view after = rest.substr(lead.bytes);
    const std::string_view own[] = {text.substr(0, head),
                                    after.empty() ? empty_line_stand_in : after};
    const int32_t column = column_of(d, number, own);
    if (column < 0) return break_line();
    // The blanks on either side of the break give way to the new line's
    // indentation; an empty new line has none.
    std::string put = "\n";
    if (!after.empty()) put.append(static_cast<std::size_t>(column), ' ');
    if (done(doc_edit(DocPos{number, static_cast<int32_t>(head)}, at - head + lead.bytes,
                      put.data(), put.size())) != 0)
        return -1;
    refresh_view();
    move_cursor(0, 1);
    set_col(column + 1);
    return 0;
}

int indent_form() {
    if (cur_analysis().syntax == syntax_classic) return -1;
    const DocStore& d = cur_store();
    const int32_t number = cursor_number();
    analyse_through(number);
    const FormStart s = form_start(d, number);
    return indent_lines(s.number, s.number, form_end(d, s, number));
}

int indent_block() {
    if (cur_analysis().syntax == syntax_classic || !block_valid()) return -1;
    const DocPos start = block_pos(cur_block().start);
    const DocPos end = block_pos(cur_block().end);
    const int32_t last = end.index == 0 && end.number > start.number ? end.number - 1 : end.number;
    return indent_range(start.number, last);
}

int indent_range(int32_t first, int32_t last) {
    if (cur_analysis().syntax == syntax_classic) return -1;
    analyse_through(first);
    return indent_lines(near_start(cur_store(), first), first, last);
}
