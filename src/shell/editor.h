// The editor: every open document, the views on them, the one block, and
// the state of the commands. main makes one; a test makes a fresh one.
#pragma once

#include "screen/view.h"
#include "search/document.h"
#include "store/block.h"

#include <memory>
#include <vector>

// What the shell's commands keep between keys: prompts and their replies,
// the search strings, the drag, what the last key left to draw.
struct ShellState {};

struct Editor {
    std::vector<std::unique_ptr<Document>> docs; // every open document, at least one
    View views[2];
    int view_count = 1; // views shown: 1, or 2 after Ctrl-O 2
    int current = 0;    // the view the keys go to
    Block block;        // the one block, in at most one document
    Screen screen;
    ShellState shell;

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
