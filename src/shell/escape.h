// Names and arguments as they may be printed on standard output and
// standard error: no byte of theirs reaches the terminal as a control.
#pragma once

#include <string>
#include <string_view>

// The text with its control bytes written out: C0 controls as \a \b \t \n
// \v \f \r \e or \xNN, DEL and the bytes of C1 controls and of invalid
// UTF-8 as \xNN. Printable ASCII and valid UTF-8 stay as they are. A text
// that needs no escape is returned unchanged, backslashes and all; in one
// that does, a backslash is written \\, so the escaped text reads back one
// way.
std::string escape_controls(std::string_view text);
