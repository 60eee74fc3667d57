// Forms as the lexer reads the lines, and the structural commands on them:
// motion over, out of and into forms, edits given as plans (what to replace,
// where the cursor goes) and what balanced typing does with a key.
//
// A form is a list, a string, a character literal, a symbol or number, or a
// reader prefix (' ` , ,@ #' #( ...) with the form it prefixes; comments and
// blanks lie between forms. Every search starts from the lexer's state kept
// at line starts, so its cost follows the forms it crosses, not the
// document's length. The analysis must have reached the lines involved.
#pragma once

#include "store/document.h"

#include <cstdint>
#include <string>
#include <vector>

// A form's bytes: from its first one up to the position after its last.
struct FormSpan {
    DocPos from;
    DocPos to;
};

// What a search found: `found`, or the reason there is nothing, as the mode
// line says it ("No form after the cursor.").
struct FormFind {
    bool found = false;
    FormSpan span;
    std::string why;
    bool at_closer = false; // form_after: a closer comes first
    bool at_opener = false; // form_before: an opener comes first
};

// The form after p (the rest of a symbol p stands inside), skipping blanks
// and comments across lines; none at a closer, at the end, or with p inside
// a string or comment.
FormFind form_after(DocPos p, int syntax);
// The form before p (the part of a symbol before p), back across lines;
// none at an opener, at the start, or inside a string or comment.
FormFind form_before(DocPos p, int syntax);

// The list around p: from its first prefix to after its closer, its opener
// and closer themselves.
struct ListFind {
    bool found = false;
    DocPos from; // the first prefix before the opener, else the opener
    DocPos opener;
    DocPos closer;
    std::string why;
};
ListFind enclosing_list(DocPos p, int syntax);
// The opener of the next list after p within the list p stands in.
ListFind next_list(DocPos p, int syntax);

// Where a motion goes: `to`, or number 0 with the reason.
struct Motion {
    DocPos to;
    std::string why;
};
Motion move_over_form(DocPos p, int syntax); // to just after the next form, or out past a closer
Motion move_back_form(DocPos p,
                      int syntax); // to the start of the form before, or out before an opener
Motion move_out_of_list(DocPos p, int syntax); // onto the enclosing list's opener
Motion move_into_list(DocPos p, int syntax);   // just after the next list's opener

// One replacement of a plan: the bytes from `from` up to `to` (positions in
// the text before the plan) become `bytes`.
struct Replacement {
    DocPos from;
    DocPos to;
    std::string bytes;
};

// What a command does: replacements in the order of the text, none of them
// overlapping, and the cursor after them; or a refusal with its reason; or,
// for typing, `plain`: the key does what it does without balanced typing.
// A plan never leaves a bracket unmatched.
struct Plan {
    std::vector<Replacement> edits;
    DocPos cursor;
    bool refused = false;
    bool plain = false;
    bool lines_change = false; // it removes or adds line breaks
    std::string why;
};

enum class FormEdit {
    kill,           // deletes the form after the cursor
    wrap,           // wraps it in ( )
    splice,         // removes the brackets of the enclosing list
    raise,          // replaces the enclosing list by the form after the cursor
    slurp_forward,  // the closer moves over the form after the list
    slurp_backward, // the opener moves before the form before the list
    barf_forward,   // the list's last form moves out past its closer
    barf_backward,  // the list's first form moves out before its opener
    transpose,      // swaps the forms before and after the cursor
};
Plan plan_form_edit(FormEdit edit, DocPos p, int syntax);

// Balanced typing at p: an opener (inserts its pair), a closer (moves over
// the enclosing list's closer, dropping the blanks before it), a quote,
// Backspace and Delete (step over brackets and quotes, delete an empty pair
// whole). Inside strings and comments keys are plain.
Plan plan_type_opener(DocPos p, char opener, int syntax);
Plan plan_type_closer(DocPos p, int syntax);
Plan plan_type_quote(DocPos p, int syntax);
Plan plan_backspace(DocPos p, int syntax);
Plan plan_delete(DocPos p, int syntax);

// Applies a plan's replacements as one undo step through the document's
// operations, telling the analysis of each; doc_change then holds the whole
// change. DOC_DONE, or the operation's failure with the text as it was.
// With keep_open the step stays open, so that what the caller does next
// (re-indenting the lines) is part of it.
int apply_plan(const Plan& plan, bool keep_open = false);
