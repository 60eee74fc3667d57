// The document's operations. Each one works out the lines it touches,
// allocates and fills every new block and record, and only then links,
// installs and releases, so a failed allocation leaves the list as it was.
#include "store/document.h"

#include "store/alloc.h"
#include "store/block.h"
#include "store/history.h"
#include "store/kept_codes.h"
#include "store/lines.h"

#include <climits>
#include <cstring>

DocChange doc_change;
bool (*hold_codes)(Line* line) = nullptr;

namespace {

constexpr unsigned char plain_code = 0; // the lexer's code for plain text

void note_change(Line* line, int32_t number, int32_t added) {
    if (doc_change.line == nullptr || number <= doc_change.number) {
        doc_change.line = line;
        doc_change.number = number;
    }
    doc_change.added += added;
    if (added != 0) doc_change.structure = 1;
}

std::size_t count_breaks(const char* text, std::size_t n) {
    std::size_t k = 0;
    if (n == 0) return 0;
    const char* end = text + n;
    for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); p++)
        k++;
    return k;
}

// The length of the piece of text from p up to its next '\n' or the end.
std::size_t piece_length(const char* p, const char* end) {
    if (p == end) return 0;
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p));
    return static_cast<std::size_t>((nl ? nl : end) - p);
}

bool fits_line(std::size_t n) {
    return n <= static_cast<std::size_t>(INT32_MAX - 1);
}

// New records holding the pieces of text between its '\n' bytes, chained
// through their links but in no list. Null with nothing left allocated when
// memory ran out; `count` pieces are made (count > 0).
Line* make_chain(const char* text, std::size_t n, std::size_t count) {
    const char* end = text + n;
    const char* p = text;
    Line* head = nullptr;
    Line* last = nullptr;
    for (std::size_t i = 0; i < count; i++) {
        std::size_t len = piece_length(p, end);
        Line* rec = make_line(p, static_cast<int32_t>(len));
        if (rec == nullptr) {
            if (head != nullptr) free_lines(head);
            return nullptr;
        }
        if (last != nullptr) {
            last->next = rec;
            rec->prev = last;
        } else {
            head = rec;
        }
        last = rec;
        p += len + 1;
    }
    return head;
}

// Links the chain (from make_chain) after `after`; returns its last record,
// `after` itself for an empty chain.
Line* link_chain(Line* after, Line* chain) {
    while (chain != nullptr) {
        Line* next = chain->next;
        chain->prev = chain->next = nullptr;
        link_after(after, chain);
        after = chain;
        chain = next;
    }
    return after;
}

// n codes of a line from index `from` into out: its own, or plain ones
// when it holds none.
void copy_codes(unsigned char* out, const unsigned char* own, std::size_t from, std::size_t n) {
    if (own != nullptr)
        std::memcpy(out, own + from, n);
    else
        std::memset(out, plain_code, n);
}

// The code an inserted byte takes at offset j of the text, within one line
// whose own codes are `own`.
unsigned char inserted_code(const DocPos& at, const unsigned char* own, std::size_t removed,
                            std::size_t j, Codes codes) {
    if (own == nullptr) return plain_code;
    const Line* l = at.line;
    if (codes == Codes::neighbour && at.index < l->len)
        return own[at.index > 0 ? at.index - 1 : at.index];
    if (codes == Codes::kept && j < removed) return own[at.index + j];
    return plain_code;
}

// A block of n + 1 codes, plain ones from `plain` on; null when memory ran out.
unsigned char* codes_block(std::size_t n, std::size_t plain) {
    auto* b = static_cast<unsigned char*>(mem_alloc(n + 1));
    if (b != nullptr) std::memset(b + plain, plain_code, n + 1 - plain);
    return b;
}

// Gives each record of the chain plain codes of its own; false when memory
// ran out (room in the table is reserved).
bool plain_codes(Line* chain) {
    for (Line* l = chain; l != nullptr; l = l->next) {
        unsigned char* b = codes_block(static_cast<std::size_t>(l->len), 0);
        if (b == nullptr) return false;
        kept_give(l, b);
    }
    return true;
}

// Moves a block mark with an edit that replaced the bytes from `at` to `end`
// by text whose last line (after its last '\n', if any) is `last` bytes long.
void follow_mark(BlockMark& m, const DocPos& at, const DocPos& end, std::size_t breaks,
                 std::size_t last) {
    if (m.number == 0 || m.number < at.number || (m.number == at.number && m.index < at.index))
        return;
    if (m.number < end.number || (m.number == end.number && m.index < end.index)) {
        m = BlockMark{at.number, at.index}; // inside what went
        return;
    }
    if (m.number == end.number) {
        const std::size_t base = breaks == 0 ? static_cast<std::size_t>(at.index) + last : last;
        m = BlockMark{at.number + static_cast<int32_t>(breaks),
                      static_cast<int32_t>(base) + (m.index - end.index)};
        return;
    }
    m.number += static_cast<int32_t>(breaks) - (end.number - at.number);
}

void follow_marks(const DocPos& at, const DocPos& end, const char* text, std::size_t n,
                  std::size_t breaks) {
    std::size_t last = n;
    if (breaks > 0)
        last = static_cast<std::size_t>(text + n -
                                        (static_cast<const char*>(memrchr(text, '\n', n)) + 1));
    follow_mark(block_start, at, end, breaks, last);
    follow_mark(block_end, at, end, breaks, last);
}

} // namespace

void doc_change_clear() {
    doc_change = DocChange{};
}

Line* line_from(Line* known, int32_t known_number, int32_t n) {
    Line* l = known;
    for (int32_t at = known_number; l != nullptr && at > n; at--)
        l = l->prev;
    for (int32_t at = known_number; l != nullptr && at < n; at++)
        l = l->next;
    return l;
}

DocPos doc_advance(DocPos at, std::size_t n) {
    Line* l = at.line;
    int32_t number = at.number;
    std::size_t index = static_cast<std::size_t>(at.index);
    while (l != nullptr && n > static_cast<std::size_t>(l->len) - index) {
        n -= static_cast<std::size_t>(l->len) - index + 1;
        l = l->next;
        number++;
        index = 0;
    }
    if (l == nullptr) return DocPos{};
    return DocPos{l, number, static_cast<int32_t>(index + n)};
}

std::size_t doc_distance(DocPos from, DocPos to) {
    std::size_t d = 0;
    Line* l = from.line;
    int32_t index = from.index;
    for (int32_t n = from.number; n < to.number && l != nullptr; n++, l = l->next) {
        d += static_cast<std::size_t>(l->len - index) + 1;
        index = 0;
    }
    return d + static_cast<std::size_t>(to.index - index);
}

bool doc_read(DocPos at, std::size_t n, char* out) {
    if (at.line == nullptr || doc_advance(at, n).line == nullptr) return false;
    Line* l = at.line;
    std::size_t index = static_cast<std::size_t>(at.index);
    while (n > 0) {
        if (l == nullptr) return false;
        std::size_t take = static_cast<std::size_t>(l->len) - index;
        if (take > n) take = n;
        std::memcpy(out, l->text + index, take);
        out += take;
        n -= take;
        if (n == 0) break;
        if (l->next == nullptr) return false;
        *out++ = '\n';
        n--;
        l = l->next;
        index = 0;
    }
    return true;
}

namespace {

// doc_edit once the range is known to lie in the document (it ends at `end`).
int change_lines(DocPos at, DocPos end, std::size_t remove, const char* text, std::size_t n,
                 std::size_t breaks, Codes codes) {
    Line* first = at.line;
    const int32_t gone = end.number - at.number;

    // The first line keeps its record: its text up to the position, the
    // first piece of the text and, when the text holds no '\n', the rest of
    // the end line. Further pieces become new records, the last one with the
    // rest of the end line.
    const std::size_t prefix = static_cast<std::size_t>(at.index);
    const std::size_t suffix = static_cast<std::size_t>(end.line->len - end.index);
    const std::size_t piece0 = piece_length(text, text + n);
    const char* last_nl = breaks > 0 ? static_cast<const char*>(memrchr(text, '\n', n)) : nullptr;
    const std::size_t tail_piece =
        breaks > 0 ? static_cast<std::size_t>(text + n - (last_nl + 1)) : 0;
    const std::size_t head_len = prefix + piece0 + (breaks == 0 ? suffix : 0);
    if (!fits_line(head_len) || !fits_line(tail_piece + suffix)) return DOC_REFUSED;

    // Lines that show codes of their own pass them on to what replaces them.
    if (hold_codes != nullptr && (!hold_codes(first) || !hold_codes(end.line)))
        return DOC_NO_MEMORY;
    const unsigned char* first_codes = kept_codes(first);
    const unsigned char* end_codes = kept_codes(end.line);
    const bool keep = first_codes != nullptr || end_codes != nullptr;

    LineBlocks head;
    unsigned char* head_codes = nullptr;
    if (!alloc_blocks(head, static_cast<int32_t>(head_len))) return DOC_NO_MEMORY;
    if (keep &&
        (!kept_reserve(breaks + 1) || (head_codes = codes_block(head_len, head_len)) == nullptr)) {
        mem_free(head.text);
        return DOC_NO_MEMORY;
    }
    Line* chain = nullptr;
    Line* tail = nullptr;
    if (breaks > 0) {
        // The middle pieces, then the last one with the rest of the end line.
        const char* middle = text + piece0 + 1;
        if (breaks > 1)
            chain = make_chain(middle, static_cast<std::size_t>(last_nl - middle), breaks - 1);
        LineBlocks tb;
        const std::size_t tail_len = tail_piece + suffix;
        tail = (breaks == 1 || chain != nullptr) ? new_line_rec() : nullptr;
        unsigned char* tail_codes = nullptr;
        if (tail == nullptr || !alloc_blocks(tb, static_cast<int32_t>(tail_len)) ||
            (keep && (!plain_codes(chain) || (tail_codes = codes_block(tail_len, 0)) == nullptr))) {
            if (tail != nullptr) free_line(tail);
            if (chain != nullptr) free_lines(chain);
            mem_free(tb.text);
            mem_free(head.text);
            mem_free(head_codes);
            return DOC_NO_MEMORY;
        }
        std::memcpy(tb.text, last_nl + 1, tail_piece);
        std::memcpy(tb.text + tail_piece, end.line->text + end.index, suffix);
        install_blocks(tail, tb, static_cast<int32_t>(tail_len));
        if (keep) {
            copy_codes(tail_codes + tail_piece, end_codes, static_cast<std::size_t>(end.index),
                       suffix);
            kept_give(tail, tail_codes);
        }
    }

    std::memcpy(head.text, first->text, prefix);
    if (piece0 > 0) std::memcpy(head.text + prefix, text, piece0);
    if (breaks == 0) std::memcpy(head.text + prefix + piece0, end.line->text + end.index, suffix);
    if (keep) {
        copy_codes(head_codes, first_codes, 0, prefix);
        const std::size_t in_line = static_cast<std::size_t>(first->len) - prefix;
        const std::size_t removed_here = remove < in_line ? remove : in_line;
        for (std::size_t j = 0; j < piece0; j++)
            head_codes[prefix + j] =
                breaks == 0 ? inserted_code(at, first_codes, removed_here, j, codes) : plain_code;
        if (breaks == 0)
            copy_codes(head_codes + prefix + piece0, end_codes, static_cast<std::size_t>(end.index),
                       suffix);
    }

    // Lines made anew in the place of as many old ones keep their analysis
    // flags until the next analysis, as edited lines do.
    Line* made = chain != nullptr ? chain : tail;
    for (Line* old = first->next; made != nullptr && old != nullptr && old != end.line->next;
         old = old->next,
               made = made->next != nullptr ? made->next : (made == tail ? nullptr : tail)) {
        made->no_code = old->no_code;
        made->depth_drop = old->depth_drop;
    }
    install_blocks(first, head, static_cast<int32_t>(head_len));
    if (keep) kept_give(first, head_codes);
    for (int32_t i = 0; i < gone; i++)
        free_line(first->next);
    if (breaks > 0) link_after(link_chain(first, chain), tail);
    const int32_t added = static_cast<int32_t>(breaks) - gone;
    line_count += added;
    note_change(first, at.number, added);
    return DOC_DONE;
}

} // namespace

int doc_edit(DocPos at, std::size_t remove, const char* text, std::size_t n, Codes codes) {
    Line* first = at.line;
    if (first == nullptr || first->text == nullptr || at.index < 0 || at.index > first->len)
        return DOC_REFUSED;
    if (remove == 0 && n == 0) return DOC_DONE;
    const DocPos end = doc_advance(at, remove);
    if (end.line == nullptr) return DOC_REFUSED;
    const std::size_t breaks = count_breaks(text, n);
    if (static_cast<int64_t>(line_count) - (end.number - at.number) + static_cast<int64_t>(breaks) >
        INT32_MAX)
        return DOC_REFUSED;
    int result = history_prepare(at, remove, text, n);
    if (result != DOC_DONE) return result;
    result = change_lines(at, end, remove, text, n, breaks, codes);
    if (result == DOC_DONE) follow_marks(at, end, text, n, breaks);
    if (result == DOC_DONE)
        history_commit();
    else
        history_cancel();
    return result;
}

int doc_insert(DocPos at, const char* bytes, std::size_t n, Codes codes) {
    return doc_edit(at, 0, bytes, n, codes);
}

int doc_delete(DocPos at, std::size_t n) {
    return doc_edit(at, n, nullptr, 0);
}

int doc_split(DocPos at) {
    return doc_edit(at, 0, "\n", 1);
}

int doc_join(Line* line, int32_t number) {
    if (line == nullptr || line->next == nullptr) return DOC_REFUSED;
    return doc_edit(DocPos{line, number, line->len}, 1, nullptr, 0);
}

int doc_delete_line(Line* line, int32_t number) {
    if (line == nullptr || line_count <= 1) return DOC_REFUSED;
    if (line->next != nullptr) {
        // The record itself goes and the next line keeps its own, so nothing
        // is copied.
        int recorded = history_prepare(DocPos{line, number, 0},
                                       static_cast<std::size_t>(line->len) + 1, nullptr, 0);
        if (recorded != DOC_DONE) return recorded;
        history_commit();
        follow_marks(DocPos{line, number, 0}, DocPos{line->next, number + 1, 0}, nullptr, 0, 0);
        Line* next = line->next;
        free_line(line);
        line_count--;
        note_change(next, number, -1);
        return DOC_DONE;
    }
    // The last line goes with the line end before it.
    Line* above = line->prev;
    return doc_edit(DocPos{above, number - 1, above->len}, static_cast<std::size_t>(line->len) + 1,
                    nullptr, 0);
}
