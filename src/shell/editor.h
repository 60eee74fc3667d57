// The editor: every open document, the views on them, the one block, and
// the state of the commands. main makes one; a test makes a fresh one.
#pragma once

#include "screen/view.h"
#include "search/document.h"
#include "shell/find.h"
#include "shell/message.h"
#include "shell/nesting.h"
#include "shell/view_place.h"
#include "store/block.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What the shell's commands keep between keys: prompts and their replies,
// the search strings, the drag, what the last key left to draw. The search
// strings are the editor's: every document is searched with the same ones.
struct ShellState {
    MessageLine message_line;
    // The search string, set by the " Search for: " prompt of find, replace
    // and mark all, with its options and the pattern made from both.
    std::string search_text;
    std::string replace_text; // the replacement; set by the replace prompt
    LastSearch search;
    // What Ctrl-L repeats: 0 nothing, 1 find, 2 replace; set by find, mark
    // all and a successful replace.
    int last_search_kind = 0;
    RowlessMatch rowless_match;
    ReplacedEnd replaced_end;
    BlockMark drag_anchor; // where the left button went down on text; unset otherwise
    NestingAfterKey nesting;
    // The way out, which tests replace: with exit_throws 1, end_program
    // throws ProgramExit, and write_stdout writes into stdout_capture.
    int exit_throws = 0;
    std::string stdout_capture;
    // The clock of what is done while no key waits, in ms: the steady
    // clock, or frozen_ms while clock_frozen (tests move it by hand).
    bool clock_frozen = false;
    int64_t frozen_ms = 0;
};

struct Editor {
    std::vector<std::unique_ptr<Document>> docs; // every open document, at least one
    View views[2];
    int view_count = 1; // views shown: 1, or 2 after Ctrl-O 2
    int current = 0;    // the view the keys go to
    // Where each document stood when a view stopped showing it, and the
    // start of each not shown yet.
    std::vector<KeptPlace> places;
    Block block; // the one block, in at most one document
    Screen screen;
    ShellState shell;
    int forced_syntax = -1; // the syntax --syntax gives the file of the command line, or -1

    Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    View& view() { return views[current]; }
    Document& doc() { return *views[current].doc; }
};

// Points the bridges at the editor's current view, its document and the
// editor's block and screen. Called after making an editor and whenever the
// current view or its document changes.
void point_bridges(Editor& ed);

// The editor the commands work on (a bridge while they are not yet handed it).
extern Editor* current_editor;
inline Editor& cur_editor() {
    return *current_editor;
}
// The shell's state of that editor.
inline ShellState& cur_shell() {
    return current_editor->shell;
}
