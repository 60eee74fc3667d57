// Text that arrives other than as one key: a character outside ASCII typed in
// a UTF-8 terminal, and pasted text.
#pragma once

// After the first byte of a typed UTF-8 sequence: reads the rest of it and
// types the character (nothing for a sequence that is no text).
void type_typed_character(int lead);
// The paste key: puts the terminal's pasted text in at the cursor as it
// stands and leaves the cursor after it. A paste holding a line break is
// refused with a notice while COM or MAT is on. 0 when text went in, else -1.
int paste_command();
