// The key decoder: turns what a terminal sends (bytes, escape sequences,
// terminfo key capability names) into the PC key codes the editor's key
// tables use. Pure functions; the terminal backend feeds them.
#pragma once

#include "console/console.h"

#include <string>
#include <string_view>
#include <vector>

namespace console::keys {

// Result of decoding: a character code 1..255, an extended key as
// `extended | scan_code` (delivered as 0 and then the scan code), or
// `unknown` for input that is swallowed.
constexpr int unknown = -1;
constexpr int extended = 0x100;

// The PC's cursor and function keys, in the order of the scan code table.
enum class Named { home, up, pgup, left, right, end, down, pgdn, ins, del, f1 };
// F2..F12 are `f1 + n`; named_f(5) is F5.
constexpr Named named_f(int n) {
    return static_cast<Named>(static_cast<int>(Named::f1) + n - 1);
}

// Modifier bits as xterm numbers them (its parameter is 1 + these bits).
constexpr int mod_shift = 1;
constexpr int mod_alt = 2;
constexpr int mod_ctrl = 4;

// Scan code of a named key with modifiers, as `extended | scan`, or unknown
// when the PC has no code for that combination.
int scan_code(Named key, int mods);

// A single byte typed outside an escape sequence (not Esc itself).
int decode_byte(int byte);

// A terminfo key capability name such as "kcuu1", "kf53" or "kLFT5".
int decode_capability(std::string_view name);

// Every capability name decode_capability knows, for the terminal backend
// to look up in terminfo.
std::vector<std::string> capability_names();

// How many bytes of `seq` (which starts with Esc) form one key: 0 while
// more bytes are needed, otherwise the length of the sequence, which is
// shorter than seq.size() when a byte that cannot belong to it arrived
// (that byte starts the next key).
int sequence_end(std::string_view seq);

// Decodes one whole escape sequence (as delimited by sequence_end, or what
// had arrived when the escape delay ran out). A lone Esc is 27; sequences
// the editor has no key for are unknown, so they are swallowed whole.
int decode_sequence(std::string_view seq);

// The key with Alt held, for a key sent with an Esc in front of its own
// sequence (as rxvt sends Alt with a cursor or function key); a key without
// an Alt form is itself.
int with_alt(int key);

// Decodes an xterm SGR mouse report, ESC [ < button ; column ; row and M
// (press or motion) or m (release). False for anything else, including
// buttons and coordinates that make no sense.
bool decode_mouse(std::string_view seq, MouseEvent& event);

} // namespace console::keys
