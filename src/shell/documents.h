// Several documents in one editor: opening them, going from one to the
// next, listing and closing them, and the commands that read a document
// other than the one shown.
#pragma once

#include "shell/editor.h"

#include <cstdint>
#include <string>

// Points the store's, the analysis' and the search's bridges at doc, runs
// f, and points them back at the editor's current view. For commands that
// read or change a document other than the one shown; f shows nothing.
void point_document_bridges(Document& doc);
template <class F> void with_document(Editor& ed, Document& doc, F&& f) {
    struct Back {
        Editor& ed;
        ~Back() { point_bridges(ed); }
    } back{ed};
    point_document_bridges(doc);
    f();
}

// The position of doc in the editor's list (from 0).
int document_index(const Editor& ed, const Document& doc);
// The open document of that file (the same device and inode, or for a file
// not on disk the same path made absolute and plain); null when none is.
Document* document_of_file(Editor& ed, const std::string& name);
// The document the block lies in; null when no mark is set.
Document* block_document(Editor& ed);

// Makes a document of the named file, loaded as at start-up but not shown
// (when memory runs out, the empty document); it takes the filters given when first shown
// and opens at line, column (0: as loaded).
Document& add_document(Editor& ed, const std::string& name, const Filters& filters,
                       int32_t line = 0, int32_t column = 0);
// The current view shows doc: the place it had there before, or its start
// when shown for the first time. The rows, the status line and the window
// are drawn again.
void show_in_view(Editor& ed, Document& doc);

// F3: asks for a name and opens that file as a new document, or goes to it
// when it is open already. An empty name or Esc gives it up. True when a
// new document was opened, with the filters the view had.
bool open_command();
// Alt-N, Alt-P: the next or the previous document, round the list.
void next_document(int step);
// Alt-L: the open documents on the message line, one picked by its number.
void list_documents();
// Ctrl-K Q: closes the document shown, asking first when it has unsaved
// changes; closing the last one leaves the editor.
void close_document();
// The text of the mode line's list: each document's number, name and a
// star when it has unsaved changes.
std::string document_list(const Editor& ed);
