// A view: a window on one document, with its own cursor, rows, gutter and
// filters. The screen's state that no view owns (colours, the mode line,
// the scratch rows) is the Screen's.
#pragma once

#include "analysis/doc_analysis.h"
#include "search/document.h"

struct View {
    Document* doc = nullptr; // the document shown; never null in an editor's view
    Filters filters;
};

struct Screen {};

// The view and the screen the commands work on now: set by the shell
// whenever it shows another view (bridges while the screen's functions are
// not yet handed their objects).
extern View* current_view;
extern Screen* current_screen;
inline View& cur_view() {
    return *current_view;
}
inline Screen& cur_screen() {
    return *current_screen;
}
