// The message and prompt line: row 25 lent to notices, questions and prompts.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

constexpr int prompt_max = 63; // characters a prompt reply holds

// The prompts, each with its own replies to recall and offer.
enum class Prompt {
    search,
    replace,
    line_number,
    save_name,
    open_name,
    write_block,
    read_block,
    search_options
};
constexpr std::size_t prompt_kinds = 8;

// The replies given to one prompt since the editor started, oldest first,
// none empty and no two in a row alike.
struct PromptHistory {
    std::vector<std::string> replies;
    void add(const std::string& reply);
};
// The histories of every prompt, which the shell holds.
struct PromptHistories {
    std::array<PromptHistory, prompt_kinds> of;
    PromptHistory& operator[](Prompt p) { return of[static_cast<std::size_t>(p)]; }
};

struct ReplyLine; // a reply being typed, the line editor's own

// The message line's state. While it is lent out, what it shows, so a
// resize can draw it again: the text, and for a prompt the reply typed so
// far. And the replies to every prompt since the editor started.
struct MessageLine {
    bool up = false;
    std::string shown;
    ReplyLine* reply = nullptr;
    PromptHistories histories;
};

// The key that answers a question when Esc or Ctrl-G abandons it.
constexpr int answer_cancel = 27;

// Shows text on the message line, waits for a key and returns it (0 for an
// extended key, whose scan code is read and dropped). Restores the mode line.
int show_message(const std::string& text);
// Shows a question (two bells first) and returns the key folded to upper
// case; Esc and Ctrl-G both give answer_cancel.
int ask_question(const std::string& text);
// Shows the prompt and reads a line into reply (at most prompt_max
// characters), offering the prompt's last reply and recalling its earlier
// ones. False when Esc or Ctrl-G cancelled it: reply is then untouched.
bool prompt_line(const std::string& prompt, std::string& reply, Prompt kind);
// The line editor of a prompt whose text ends at the cursor: the reply is
// echoed in attr, the offered reply in the block colour; Enter adds the
// reply to the history.
bool read_input(std::string& reply, int attr, PromptHistory& history);
int report_no_memory();
// Says that an edit was refused: a line would pass the longest a line can be.
int report_too_long();
// After the console changed size: the screen is laid out and drawn again,
// and a message, question or prompt that is up is drawn again with it.
void redraw_after_resize();
// Shortens a message to fit the message line (79 columns).
std::string fit_message(const std::string& text);
// The characters a message may hold (one column is left for the cursor).
int message_room();
