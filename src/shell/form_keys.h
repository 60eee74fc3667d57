// The structural keys: Alt-Right, Alt-Left, Alt-Up and Alt-Down move over,
// back over, out of and into forms; Alt-K, Alt-W, Alt-S, Alt-R, Alt-), Alt-(,
// Alt-}, Alt-{ and Alt-T kill, wrap, splice, raise, slurp, barf and
// transpose them; Alt-B turns balanced typing on and off. Where a command
// finds nothing to do, the mode line says why and nothing changes.
#pragma once

// Each returns 0 when the text changed, else -1 (motions: 0 when the cursor
// moved).
int form_over();
int form_back();
int form_out();
int form_into();

int form_kill();
int form_wrap();
int form_splice();
int form_raise();
int form_slurp_forward();
int form_slurp_backward();
int form_barf_forward();
int form_barf_backward();
int form_transpose();

// Alt-B.
void toggle_balanced();
// A typed key under balanced typing: an opener, a closer or '"' (key is the
// character), Backspace (8) or Delete (mode as delete_char's: 1 the
// character under the cursor, 0 the one before). True when balanced typing
// took the key (done, or refused with the reason shown); false when the key
// goes in as usual (balanced typing is off, or the cursor stands in a string
// or comment).
bool balanced_char(int key, int& result);
bool balanced_delete(int mode, int& result);
