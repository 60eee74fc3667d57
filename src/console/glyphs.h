// What a cell's byte looks like on the terminal: every byte is one visible
// glyph, so no byte of a file can act as a control code.
#pragma once

namespace console {

// The character shown for cell byte `c`: printable ASCII as itself, the
// rest as the PC's code page 437 pictures when the terminal takes UTF-8,
// else '?'.
char32_t cell_glyph(unsigned char c, bool utf8);

} // namespace console
