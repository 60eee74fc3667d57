/*
 * Starts an editor with one document under both views, and aims the global bridges at the current
 * view.
 */
#include "shell/editor.h"

Editor* current_editor = nullptr;

Editor::Editor() {
    docs.push_back(std::make_unique<Document>());
    for (View& v : views)
        v.doc = docs.front().get();
}

void point_bridges(Editor& ed) {
    current_editor = &ed;
    View& v = ed.view();
    current_view = &v;
    current_screen = &ed.screen;
    current_filters = &v.filters;
    // These point into the document itself, so they dangle once it is destroyed, until the next
    // call.
    current_store = &v.doc->store;
    current_analysis = &v.doc->analysis;
    current_marks = &v.doc->marks;
    current_block = &ed.block;
}
