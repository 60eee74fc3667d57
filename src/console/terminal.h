// The terminal backend's side of the console (used by console.cpp only).
#pragma once

#include <string>

namespace console::term {

bool start(); // raw mode, keypad, colours; false when no terminal
void stop();  // restore the terminal's normal mode (idempotent)
bool active();
bool takes_utf8();          // the locale the terminal was started in is UTF-8
void clear_normal_screen(); // after stop(): clear the normal screen, cursor home
void flush();               // hand the changed cells to the terminal
// The cell screen's whole rows top..bottom (1-based) moved to start at
// dest_top; the next flush scrolls the terminal to match.
void rows_moved(int top, int bottom, int dest_top);
// One PC key code (0 then scan code for extended keys), or -1 for input
// that meant no key: the caller then draws what is undrawn before it asks
// again, as no more input may wait.
int read_key();
bool input_waiting(); // part of a key has arrived and not been read yet
// Waits up to timeout_ms for input; true when read_key has something to
// act on: input, a signal, the end of the input.
bool wait_input(int timeout_ms);
void bell();
std::string take_paste(); // the text of the paste read last

} // namespace console::term
