// The block commands. Copying, moving, deleting and reading in are each one
// document operation, so each is one undo step and a failure leaves the
// text, the history and the marks as they were.
#include "shell/blocks.h"

#include "analysis/analyse.h"
#include "analysis/filters.h"
#include "analysis/lexer.h"
#include "analysis/nesting.h"
#include "analysis/syntax.h"
#include "console/console.h"
#include "screen/cursor.h"
#include "screen/rows.h"
#include "screen/status.h"
#include "screen/view.h"
#include "shell/documents.h"
#include "shell/edit.h"
#include "shell/files.h"
#include "shell/indent_keys.h"
#include "shell/message.h"
#include "shell/nesting.h"
#include "store/alloc.h"
#include "store/block.h"
#include "store/document.h"
#include "store/history.h"
#include "store/lines.h"
#include "store/save.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

// Bytes in a block from mem_alloc, released with the holder.
struct Scratch {
    char* data = nullptr;
    std::size_t size = 0;
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() { mem_free(data); }
    bool take(std::size_t n) {
        data = static_cast<char*>(mem_alloc(n));
        size = n;
        return data != nullptr;
    }
};

DocPos cursor_pos() {
    return DocPos{cursor_number(), std::min(cur_view().cursor.index, line_len(cursor_line()))};
}

bool before(const DocPos& a, const DocPos& b) {
    return a.number < b.number || (a.number == b.number && a.index < b.index);
}

void mark_text(const DocPos& at, std::size_t n) {
    Block& b = cur_block();
    DocPos end = doc_advance(at, n);
    block_put(BlockMark{at.number, at.index}, BlockMark{end.number, end.index});
    b.hidden = 0;
    b.is_form = 0;
}

// The block's bytes into `out` (from mem_alloc); false when memory ran out
// (no_memory then) or when the block spans lines while COM or MAT is on.
bool take_block(const DocPos& s, const DocPos& e, Scratch& out, bool& no_memory) {
    const std::size_t n = doc_distance(s, e);
    if (!cur_filters().full_edit() && s.number != e.number) return false;
    no_memory = !out.take(n);
    if (no_memory) return false;
    doc_read(s, n, out.data);
    return true;
}

// The same, after the notice when memory ran out.
bool read_block(const DocPos& s, const DocPos& e, Scratch& out) {
    bool no_memory = false;
    const bool read = take_block(s, e, out, no_memory);
    if (no_memory) report_no_memory();
    return read;
}

// The document other than the one shown that holds a valid block; null
// when the block lies here or nowhere.
Document* block_elsewhere() {
    Editor& ed = cur_editor();
    Document* doc = block_document(ed);
    if (doc == nullptr || doc == &ed.doc()) return nullptr;
    int valid = 0;
    with_document(ed, *doc, [&] { valid = block_valid(); });
    return valid ? doc : nullptr;
}

// The block of that document into `out`, and where it lies there; false
// after the notice when memory ran out, or under COM or MAT here when it
// spans lines.
bool read_block_of(Document& doc, Scratch& out, DocPos& s, DocPos& e) {
    Editor& ed = cur_editor();
    bool read = false, no_memory = false;
    with_document(ed, doc, [&] {
        s = block_pos(ed.block.start);
        e = block_pos(ed.block.end);
        read = take_block(s, e, out, no_memory);
    });
    if (no_memory) report_no_memory();
    return read;
}

// Ctrl-K C and V in another document than the block's: the block's text
// at the cursor becomes the block here; V deletes it there, one step of
// that document's history.
int bring_block(Document& from, bool move) {
    Editor& ed = cur_editor();
    Scratch text;
    DocPos s, e;
    if (!read_block_of(from, text, s, e)) return -1;
    const DocPos at = cursor_pos();
    if (done(doc_insert(at, text.data, text.size)) != 0) return -1;
    mark_text(at, text.size);
    follow_change(at);
    if (!move) return 0;
    int deleted = DOC_DONE;
    with_document(ed, from, [&] {
        history_close_step();
        deleted = doc_delete(s, text.size);
        history_close_step();
        // Its analysis goes on from the change when it is shown again.
        note_edits(cur_store().change);
        doc_change_clear();
        if (deleted == DOC_DONE) cur_store().saved = 0;
    });
    done(deleted);
    return 0;
}

// Ctrl-K C: a copy of the block at the cursor becomes the block.
int copy_block() {
    Block& b = cur_block();
    if (Document* from = block_elsewhere()) return bring_block(*from, false);
    if (!block_valid()) return -1;
    Scratch text;
    if (!read_block(block_pos(b.start), block_pos(b.end), text)) return -1;
    const DocPos at = cursor_pos();
    if (done(doc_insert(at, text.data, text.size)) != 0) return -1;
    mark_text(at, text.size);
    follow_change(at);
    return 0;
}

// Ctrl-K V: the block moves to the cursor (outside it). The bytes from the
// nearer end of the block to the cursor are written again beside it, so
// the move is one operation.
int move_block() {
    Block& b = cur_block();
    if (Document* from = block_elsewhere()) return bring_block(*from, true);
    if (!block_valid()) return -1;
    const DocPos s = block_pos(b.start);
    const DocPos e = block_pos(b.end);
    const DocPos at = cursor_pos();
    // Within the block, or at its end, where it stands already.
    if ((!before(at, s) && before(at, e)) || (at.number == e.number && at.index == e.index)) {
        show_mode_notice(" Cannot move a block into itself. ");
        return -1;
    }
    Scratch block;
    if (!read_block(s, e, block)) return -1;
    const bool forward = !before(at, s);
    const DocPos from = forward ? e : at;
    const std::size_t between = doc_distance(from, forward ? at : s);
    Scratch text;
    if (!text.take(between + block.size)) {
        report_no_memory();
        return -1;
    }
    char* middle = text.data + (forward ? 0 : block.size);
    doc_read(from, between, middle);
    std::memcpy(text.data + (forward ? between : 0), block.data, block.size);
    const DocPos start = forward ? s : at;
    if (done(doc_edit(start, between + block.size, text.data, text.size)) != 0) return -1;
    const DocPos moved = forward ? doc_advance(start, between) : start;
    mark_text(moved, block.size);
    follow_change(moved);
    return 0;
}

// Ctrl-K Y: the block goes; the cursor goes to where it was.
int delete_block() {
    Block& b = cur_block();
    if (!block_valid()) return -1;
    const DocPos s = block_pos(b.start);
    const DocPos e = block_pos(b.end);
    if (!cur_filters().full_edit() && s.number != e.number) return -1;
    if (done(doc_delete(s, doc_distance(s, e))) != 0) return -1;
    block_clear();
    follow_change(s);
    return 0;
}

// The opener of the form around the bytes before `from`; number 0 when
// there is none. The lines are lexed afresh, so brackets typed since the
// last analysis count and character literals such as ?\( do not.
DocPos open_before(DocPos from) {
    BracketAt open;
    if (!find_enclosing(line_at(from.number), from.number, from.index, cur_analysis().syntax, open))
        return DocPos{};
    return DocPos{open.number, open.index};
}

// The position just after the closer of the form opened at `open`.
DocPos close_after(DocPos open) {
    BracketAt close;
    if (!find_partner(line_at(open.number), open.number, open.index, cur_analysis().syntax, close))
        return DocPos{};
    return DocPos{close.number, close.index + 1};
}

// Ctrl-K T: the innermost form around the cursor becomes the block; pressed
// again with the cursor where it was, the next enclosing form.
void mark_form() {
    Block& b = cur_block();
    DocPos from = cursor_pos();
    const bool widen = b.is_form && block_valid() && b.form_cursor.number == from.number &&
                       b.form_cursor.index == from.index;
    b.form_cursor = BlockMark{from.number, from.index};
    if (widen) {
        from = block_pos(b.start);
    } else if (from.index < line_len(cursor_line())) {
        const char c = line_text(cursor_line())[from.index];
        // On an opener: its own form (the bracket of a literal opens none).
        if (c == '(' || c == '[' || c == '{') from.index++;
    }
    bring_analysis_up_to_date();
    const DocPos open = open_before(from);
    if (open.number == 0) return;
    const DocPos close = close_after(open);
    if (close.number == 0) return;
    block_put(BlockMark{open.number, open.index}, BlockMark{close.number, close.index});
    b.hidden = 0;
    b.is_form = 1;
    refresh_view();
}

// Ctrl-K W: the block into a file, saved as F2 saves the document.
void write_block() {
    if (!block_valid()) return;
    // (R)ename asks for another name; an empty name or Esc gives up.
    std::string name;
    for (Overwrite answer = Overwrite::rename; answer == Overwrite::rename;) {
        if (!prompt_line(" Write block to file: ", name, Prompt::write_block) || name.empty())
            return;
        answer = file_exists(name) ? ask_overwrite(name) : Overwrite::yes;
        if (answer == Overwrite::cancel) return;
    }
    const DocPos s = block_pos(cur_block().start);
    const DocPos e = block_pos(cur_block().end);
    std::string bytes(doc_distance(s, e), '\0');
    doc_read(s, bytes.size(), bytes.data());
    if (cur_store().crlf_file) {
        std::string crlf;
        for (char c : bytes)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        bytes = crlf;
    }
    written_asking(
        name, syntax_for_name(name) != syntax_classic,
        [&bytes](const std::string& to, SaveWay& way) { return save_bytes(to, bytes, way); });
}

// Ctrl-K R: a file read in at the cursor becomes the block.
int read_block_file() {
    std::string name;
    if (!prompt_line(" Read file: ", name, Prompt::read_block) || name.empty()) return -1;
    // The file is read onto the end of the document's own block, where its
    // lines keep their text.
    std::size_t from = 0, size = 0;
    const ReadResult read = read_text_to_block(name, from, size);
    const int read_errno = errno;
    if (read == ReadResult::no_memory) report_no_memory();
    if (read == ReadResult::missing)
        show_message(with_name(" File ", name, " not found.  Press any key... "));
    if (read == ReadResult::unreadable) report_unread(read_errno);
    if (read == ReadResult::line_too_long || read == ReadResult::too_big)
        report_refused(name, read);
    if (read != ReadResult::ok) return -1;
    if (size == 0 || (!cur_filters().full_edit() &&
                      std::memchr(cur_store().file_block.data + from, '\n', size) != nullptr)) {
        drop_block_end(from);
        return -1;
    }
    const DocPos at = cursor_pos();
    if (done(doc_insert_read(at, from, size)) != 0) return -1;
    mark_text(at, size);
    follow_change(at);
    return 0;
}

// Ctrl-Q B and K go to the block's document first when another is shown.
int goto_mark(const BlockMark& mark) {
    Editor& ed = cur_editor();
    if (Document* doc = block_document(ed); doc != nullptr && doc != &ed.doc())
        show_in_view(ed, *doc);
    if (mark.number < 1 || mark.number > cur_store().line_count) return -1;
    doc_change_clear();
    follow_change(block_pos(mark));
    return 0;
}

} // namespace

int block_command() {
    show_pending_keys("^K");
    int k = console::getch();
    show_pending_keys("");
    if (k == 0) {
        console::getch();
        return -1;
    }
    if ((k >= 1 && k <= 31) || k == 127) k += 64;
    k = std::tolower(k);
    // Y, W, I and H work on the block only in its document; C and V bring
    // it from another.
    const bool here = block_valid();
    if ((k == 'y' || k == 'w' || k == 'i' ||
         ((k == 'c' || k == 'v') && block_elsewhere() == nullptr)) &&
        !here) {
        show_mode_notice(" No block marked. ");
        return -1;
    }
    switch (k) {
    case 'b':
        block_set_start(cursor_number(),
                        std::min(cur_view().cursor.index, line_len(cursor_line())));
        refresh_view();
        return -1;
    case 'k':
        block_set_end(cursor_number(), std::min(cur_view().cursor.index, line_len(cursor_line())));
        refresh_view();
        return -1;
    case 'h':
        if (block_here() || cur_block().store == nullptr) {
            cur_block().hidden = cur_block().hidden ? 0 : 1;
            refresh_view();
        }
        return -1;
    case 'q':
        close_document();
        return -1;
    case 't':
        mark_form();
        return -1;
    case 'w':
        write_block();
        return -1;
    case 'c':
        return copy_block();
    case 'v':
        return move_block();
    case 'y':
        return delete_block();
    case 'r':
        return read_block_file();
    case 'i':
        return indent_block();
    default:
        return -1;
    }
}

int goto_block_start() {
    return goto_mark(cur_block().start);
}

int goto_block_end() {
    return goto_mark(cur_block().end);
}
