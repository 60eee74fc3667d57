// Two views on the screen: Ctrl-O 2 splits the text window, Ctrl-O 1 goes
// back to one view, Ctrl-O O gives the keys to the other view. A view
// without the keys follows what the keys change in the document it shows.
#pragma once

#include "store/block.h"
#include "store/doc_store.h"

#include <cstdint>

struct Document;
struct Editor;

// The Ctrl-O prefix: reads the second key and runs its command.
void views_command();

// What a key's command starts from, for the other view to follow it.
struct KeyStart {
    int current = 0;               // the view that had the keys
    Document* doc = nullptr;       // the document of the view with the keys
    Document* other_doc = nullptr; // the other view's
    DocStore* following = nullptr; // holds the other view's places as followers
    Block block;                   // the block as it stood
    int colour_on = 1;             // the depth colours were on
    uint64_t serial = 0;           // the line_serial of the keys' document
};
// Before a key's command: the other view's cursor and top line go to its
// document's followers when it shows the same document.
KeyStart views_before_key();
// After the key (or a step of the analysis while no key waits): the other
// view, if shown, takes the places its document moved, rebuilds and draws
// the rows that changed and its status line.
void views_after_key(const KeyStart& start, const DocChange& change);
// After a step of the analysis while no key waits: the other view draws the
// rows that got new colours.
void views_after_analysis();

// Draws every view shown again, whole (F5).
void redraw_views();
// The console changed size: the rows are shared between the views again
// (below the size for two, only the current view shows).
void resize_views();
// The mouse over screen row y: the view under it gets the keys when it had
// them not; true when the row is in a view's window or status line.
bool take_view_at(int y);
// The wheel over screen row y scrolls the view under it by count lines
// (negative: towards line 1); false when that is the current view, which the
// keys scroll.
bool scroll_other_view_at(int y, int count);

// The console's idle hook: the rows of every view shown that were left
// undrawn while keys waited.
void draw_waiting_views();
