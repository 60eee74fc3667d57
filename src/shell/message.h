// The message and prompt line: row 25 lent to notices, questions and prompts.
#pragma once

#include <string>

constexpr int prompt_max = 63; // characters a prompt reply holds

// Shows text on the message line, waits for a key and returns it (0 for an
// extended key, whose scan code is read and dropped). Restores the mode line.
int show_message(const std::string& text);
// Shows a question (two bells first) and returns the key folded to upper case.
int ask_question(const std::string& text);
// Shows the prompt and reads a line into reply (at most prompt_max
// characters); cannot be cancelled. Returns 0.
int prompt_line(const std::string& prompt, std::string& reply);
int read_input(std::string& reply, int attr);
int report_no_memory();
// After the console changed size: the screen is laid out and drawn again,
// and a message, question or prompt that is up is drawn again with it.
void redraw_after_resize();
// Shortens a message to fit the message line (79 columns).
std::string fit_message(const std::string& text);
// The characters a message may hold (one column is left for the cursor).
int message_room();

// Forgets a message or prompt left up (a test that stopped inside one).
void message_reset();
