// Several documents in one editor. Each keeps its text, history, analysis
// and marks; a view shows one of them at a time and leaves a ViewPlace
// with the editor when it shows another, so the document comes back as it
// was left.
#include "shell/documents.h"

#include "analysis/analyse.h"
#include "analysis/syntax.h"
#include "console/console.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/shown_codes.h"
#include "screen/status.h"
#include "shell/files.h"
#include "shell/message.h"
#include "shell/nesting.h"
#include "shell/on_disk.h"
#include "shell/startup.h"
#include "store/block.h"
#include "store/file_stamp.h"
#include "store/lines.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

void point_document_bridges(Document& doc) {
    current_store = &doc.store;
    current_analysis = &doc.analysis;
    current_marks = &doc.marks;
}

int document_index(const Editor& ed, const Document& doc) {
    for (std::size_t i = 0; i < ed.docs.size(); i++)
        if (ed.docs[i].get() == &doc) return static_cast<int>(i);
    return -1;
}

namespace {

// The path made absolute and plain ("." and ".." and links of the part
// that exists resolved); the name itself when that fails.
std::string plain_path(const std::string& name) {
    std::error_code error;
    const std::filesystem::path p =
        std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
    return error ? name : p.string();
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    const bool on_disk_a = ::stat(a.c_str(), &sa) == 0;
    const bool on_disk_b = ::stat(b.c_str(), &sb) == 0;
    if (on_disk_a && on_disk_b) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return on_disk_a == on_disk_b && plain_path(a) == plain_path(b);
}

// The place kept for doc, made when there is none.
ViewPlace& kept_place(Editor& ed, const Document& doc) {
    for (KeptPlace& kept : ed.places)
        if (kept.doc == &doc) return kept.place;
    ed.places.push_back(KeptPlace{&doc, ViewPlace{}});
    return ed.places.back().place;
}

void forget_place(Editor& ed, const Document& doc) {
    std::erase_if(ed.places, [&](const KeptPlace& kept) { return kept.doc == &doc; });
}

ViewPlace place_of(const View& v) {
    ViewPlace p;
    p.shown = true;
    if (v.rows_shown > 0) {
        p.top = v.row_number[0];
        p.line = v.row_number[std::clamp(v.cursor.row, 1, v.rows_shown) - 1];
    }
    p.cursor = v.cursor;
    p.left_col = v.left_col;
    p.filters = v.filters;
    return p;
}

// The place to show doc at: the one it was left at, or that of another view
// showing it, or its start.
ViewPlace place_for(Editor& ed, const Document& doc) {
    for (const KeptPlace& kept : ed.places)
        if (kept.doc == &doc) return kept.place;
    for (int i = 0; i < ed.view_count; i++)
        if (i != ed.current && ed.views[i].doc == &doc) return place_of(ed.views[i]);
    return ViewPlace{};
}

// Lays out the window of a document shown before at its place, on lines
// analysed at least through the window.
void show_at(const ViewPlace& p) {
    View& v = cur_view();
    const int32_t count = cur_store().line_count;
    const int32_t top = std::clamp(p.top, 1, count);
    const int32_t line = std::clamp(p.line, 1, count);
    // A hiding filter needs every line's flags before the rows are laid out.
    if (v.filters.hide_comments || v.filters.hide_matched)
        bring_analysis_up_to_date();
    else
        advance_analysis(top + v.text_rows, 0);
    v.cursor = p.cursor;
    v.left_col = p.left_col;
    v.pair_marks = {};
    text_window();
    build_rows(top);
    v.cursor.row = v.rows_shown;
    for (int i = 0; i < v.rows_shown; i++)
        if (v.row_number[i] >= line) {
            v.cursor.row = i + 1;
            break;
        }
    mark_all_dirty();
    redraw_rows();
    update_status();
    update_mode_bar();
    set_display_col(p.cursor.col);
    v.cursor.goal = p.cursor.goal;
    nesting_new_document();
}

// Loads the named file into the document the bridges point at: a file
// that cannot be had leaves it empty under its name; when memory runs out
// it is the empty document.
void load_into_document(std::string name) {
    DocStore& d = cur_store();
    for (;;) {
        d.line_count = load_file(name, 2 * cur_view().text_rows + 2);
        if (d.line_count != 0) break;
        show_message(" There is not enough free memory to load this file!  Press any key... ");
        name.clear();
    }
    d.file_name = name;
    report_load(name, d.load_error);
    if (d.file_name.empty()) d.file_name = "noname.lsp";
    d.saved = 1;
}

// Loads the shown document's file again, from the top.
void reload_shown(Editor& ed) {
    Document& doc = ed.doc();
    const std::string name = doc.store.file_name;
    clear_document();
    // The row table names lines that are gone; nothing may draw from it
    // until the document is set up again.
    ed.view().rows_shown = 0;
    whole_window();
    console::clrscr();
    load_into_document(name);
    offer_recovery();
    doc.analysis.syntax = syntax_for_document(-1);
    mark_all_dirty();
    show_document();
}

} // namespace

Document* document_of_file(Editor& ed, const std::string& name) {
    for (auto& doc : ed.docs)
        if (!is_unnamed(doc->store.file_name) && same_file(doc->store.file_name, name))
            return doc.get();
    return nullptr;
}

Document* block_document(Editor& ed) {
    for (auto& doc : ed.docs)
        if (&doc->store == ed.block.store) return doc.get();
    return nullptr;
}

Document& add_document(Editor& ed, const std::string& name, const Filters& filters, int32_t line,
                       int32_t column) {
    ed.docs.push_back(std::make_unique<Document>());
    Document& doc = *ed.docs.back();
    ViewPlace& p = kept_place(ed, doc);
    p.filters = filters;
    p.open_line = line;
    p.open_column = column;
    p.offer_recovery = true;
    // The notices wait until the bridges are back on the document shown.
    bool no_memory = false;
    with_document(ed, doc, [&] {
        DocStore& d = doc.store;
        d.hold_codes = hold_shown_codes;
        d.file_name = name;
        d.line_count = load_file(name, 2 * cur_view().text_rows + 2);
        no_memory = d.line_count == 0;
        if (no_memory) d.line_count = load_file("", 1);
        doc.analysis.syntax = syntax_for_document(ed.forced_syntax);
    });
    if (no_memory) {
        show_message(" There is not enough free memory to load this file!  Press any key... ");
        doc.store.file_name = "noname.lsp";
    }
    report_load(name, doc.store.load_error);
    return doc;
}

void show_in_view(Editor& ed, Document& doc) {
    View& v = ed.view();
    if (v.doc == &doc) return;
    const ViewPlace p = place_for(ed, doc);
    kept_place(ed, *v.doc) = place_of(v);
    forget_place(ed, doc);
    v.doc = &doc;
    v.filters = p.filters;
    point_bridges(ed);
    ed.shell.drag_anchor = {};
    if (p.shown) {
        show_at(p);
        return;
    }
    if (p.offer_recovery) offer_recovery();
    show_document();
    open_at(p.open_line, p.open_column);
}

bool open_command() {
    Editor& ed = cur_editor();
    std::string name;
    if (!prompt_line(" New file name? ", name, Prompt::open_name) || name.empty()) return false;
    if (Document* open = document_of_file(ed, name)) {
        // The name of the document shown, whose file another program
        // changed while it has no unsaved change, loads it again.
        if (open == &ed.doc() && open->store.saved &&
            file_changed(open->store.disk.stamp, open->store.file_name)) {
            reload_shown(ed);
            return true;
        }
        show_in_view(ed, *open);
        return false;
    }
    // A file the document cannot hold is not opened.
    if (const ReadResult fits = fits_document(name); fits != ReadResult::ok) {
        report_refused(name, fits);
        return false;
    }
    // The view shows the new document while it loads, so the notices of the
    // loading stand over it.
    View& v = ed.view();
    ed.docs.push_back(std::make_unique<Document>());
    Document& doc = *ed.docs.back();
    kept_place(ed, *v.doc) = place_of(v);
    v.doc = &doc;
    v.rows_shown = 0;
    point_bridges(ed);
    ed.shell.drag_anchor = {};
    doc.store.hold_codes = hold_shown_codes;
    load_into_document(name);
    offer_recovery();
    // --syntax is for the files of the command line only.
    doc.analysis.syntax = syntax_for_document(-1);
    mark_all_dirty();
    show_document();
    return true;
}

void next_document(int step) {
    Editor& ed = cur_editor();
    const int count = static_cast<int>(ed.docs.size());
    const int i = document_index(ed, ed.doc());
    show_in_view(ed, *ed.docs[static_cast<std::size_t>(((i + step) % count + count) % count)]);
}

std::string document_list(const Editor& ed) {
    std::string list;
    for (std::size_t i = 0; i < ed.docs.size(); i++) {
        const std::string& name = ed.docs[i]->store.file_name;
        const std::size_t slash = name.rfind('/');
        list += (i == 0 ? " " : "  ") + std::to_string(static_cast<int>(i) + 1) + " " +
                (slash == std::string::npos ? name : name.substr(slash + 1)) +
                (ed.docs[i]->store.saved ? "" : "*");
    }
    return list;
}

void list_documents() {
    Editor& ed = cur_editor();
    const int count = static_cast<int>(ed.docs.size());
    // Digits make the number; the list waits for a further one only while
    // it could still name a document.
    int number = 0;
    for (;;) {
        const std::string typed = number > 0 ? std::to_string(number) : "";
        const int key = show_message(fit_message(document_list(ed) + "  Go to: " + typed));
        if (key >= '0' && key <= '9' && number * 10 + (key - '0') <= count) {
            number = number * 10 + (key - '0');
            if (number > 0 && number * 10 > count) break;
            continue;
        }
        if (key == 13 && number > 0) break;
        return;
    }
    show_in_view(ed, *ed.docs[static_cast<std::size_t>(number - 1)]);
}

void close_document() {
    Editor& ed = cur_editor();
    if (!settle_changes()) return;
    // Changes given up are given up in the recovery file too.
    drop_recovery(ed.doc());
    if (ed.docs.size() == 1) shutdown_editor();
    Document& doc = ed.doc();
    const int i = document_index(ed, doc);
    Document& next = *ed.docs[static_cast<std::size_t>(
        i + 1 < static_cast<int>(ed.docs.size()) ? i + 1 : i - 1)];
    if (ed.block.store == &doc.store) block_clear();
    show_in_view(ed, next);
    // Another view showing the document shows the next one as well.
    for (int k = 0; k < ed.view_count; k++)
        if (ed.views[k].doc == &doc) ed.views[k].doc = &next;
    forget_place(ed, doc);
    ed.docs.erase(ed.docs.begin() + i);
}
