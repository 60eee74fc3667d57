// The structural keys over the forms the lexer reads: a motion puts the
// cursor where the form search says, as a search result is shown; an edit
// applies its plan and puts the lines it changed at their columns, all as
// one undo step.
#include "shell/form_keys.h"

#include "analysis/doc_analysis.h"
#include "analysis/forms.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "shell/edit.h"
#include "shell/find.h"
#include "shell/indent_keys.h"
#include "store/document.h"

#include <algorithm>
#include <string>

namespace {

DocPos cursor_pos() {
    return DocPos{cursor_number(), cur_view().cursor.index};
}

int say_why(const std::string& why) {
    show_mode_notice(" " + why + " ");
    return -1;
}

int go(Motion (*motion)(DocPos, int)) {
    const Motion m = motion(cursor_pos(), cur_analysis().syntax);
    if (m.to.number == 0) return say_why(m.why);
    show_match(Match{m.to.number, m.to.index});
    return 0;
}

// The lines a plan leaves changed, as numbers after it: from the first
// replacement's line to the last one's, moved by the line breaks gone and
// added.
void changed_lines(const Plan& plan, int32_t& first, int32_t& last) {
    int32_t moved = 0;
    for (const Replacement& r : plan.edits)
        moved += static_cast<int32_t>(std::count(r.bytes.begin(), r.bytes.end(), '\n')) -
                 (r.to.number - r.from.number);
    first = plan.edits.front().from.number;
    last = std::max(first, plan.edits.back().to.number + moved);
}

// Applies a plan: refused with its reason, or under COM or MAT when it
// would add or remove lines; else one undo step, with the changed lines put
// at their columns in it.
int apply(const Plan& plan, bool indent) {
    if (plan.refused) return say_why(plan.why);
    if (plan.edits.empty()) { // a step over a bracket or quote
        show_match(Match{plan.cursor.number, plan.cursor.index});
        return -1;
    }
    if (plan.lines_change && !cur_filters().full_edit())
        return refused_under_filters("joined or split");
    if (done(apply_plan(plan, indent)) != 0) return -1;
    follow_change(plan.cursor);
    if (indent) {
        int32_t first = 0, last = 0;
        changed_lines(plan, first, last);
        indent_range(first, last);
    }
    return 0;
}

int edit(FormEdit e) {
    return apply(plan_form_edit(e, cursor_pos(), cur_analysis().syntax), true);
}

// A typing plan: `plain` leaves the key to type as usual.
bool typed(const Plan& plan, int& result) {
    if (plan.plain) return false;
    result = apply(plan, false);
    return true;
}

} // namespace

int form_over() {
    return go(move_over_form);
}
int form_back() {
    return go(move_back_form);
}
int form_out() {
    return go(move_out_of_list);
}
int form_into() {
    return go(move_into_list);
}

int form_kill() {
    return edit(FormEdit::kill);
}
int form_wrap() {
    return edit(FormEdit::wrap);
}
int form_splice() {
    return edit(FormEdit::splice);
}
int form_raise() {
    return edit(FormEdit::raise);
}
int form_slurp_forward() {
    return edit(FormEdit::slurp_forward);
}
int form_slurp_backward() {
    return edit(FormEdit::slurp_backward);
}
int form_barf_forward() {
    return edit(FormEdit::barf_forward);
}
int form_barf_backward() {
    return edit(FormEdit::barf_backward);
}
int form_transpose() {
    return edit(FormEdit::transpose);
}

void toggle_balanced() {
    Screen& s = cur_screen();
    s.balanced = !s.balanced;
    s.dirty_syntax = 1;
    update_mode_bar();
}

bool balanced_char(int key, int& result) {
    if (!cur_screen().balanced) return false;
    const DocPos p = cursor_pos();
    const int syntax = cur_analysis().syntax;
    switch (key) {
    case '(':
    case '[':
    case '{':
        return typed(plan_type_opener(p, static_cast<char>(key), syntax), result);
    case ')':
    case ']':
    case '}':
        return typed(plan_type_closer(p, syntax), result);
    case '"':
        return typed(plan_type_quote(p, syntax), result);
    default:
        return false;
    }
}

bool balanced_delete(int mode, int& result) {
    if (!cur_screen().balanced) return false;
    const DocPos p = cursor_pos();
    const int syntax = cur_analysis().syntax;
    return typed(mode == 1 ? plan_delete(p, syntax) : plan_backspace(p, syntax), result);
}
