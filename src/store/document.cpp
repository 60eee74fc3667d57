// The document's operations. Each one works out the lines it touches,
// allocates and fills every new block and slot, and only then installs,
// puts in place and releases, so a failed allocation leaves the lines as they were.
#include "store/document.h"

#include "store/alloc.h"
#include "store/block.h"
#include "store/history.h"
#include "store/kept_codes.h"
#include "store/lines.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

namespace {

constexpr unsigned char plain_code = 0; // the lexer's code for plain text

void note_change(DocStore& d, int32_t number, int32_t added) {
    if (d.change.number == 0 || number <= d.change.number) d.change.number = number;
    d.change.added += added;
    if (added != 0) d.change.structure = 1;
    d.change.changes++;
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

bool fits_line(std::size_t n, int32_t longest) {
    return n <= static_cast<std::size_t>(longest);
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
// (of length len) whose own codes are `own`.
unsigned char inserted_code(const DocPos& at, int32_t len, const unsigned char* own,
                            std::size_t removed, std::size_t j, Codes codes) {
    if (own == nullptr) return plain_code;
    if (codes == Codes::neighbour && at.index < len)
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

// The bytes of the text after its last '\n' (all of them when it holds none).
std::size_t last_piece(const char* text, std::size_t n, std::size_t breaks) {
    if (breaks == 0) return n;
    return static_cast<std::size_t>(text + n -
                                    (static_cast<const char*>(memrchr(text, '\n', n)) + 1));
}

void follow_marks(DocStore& d, Block& block, const DocPos& at, const DocPos& end,
                  std::size_t breaks, std::size_t last) {
    for (TextPlace& p : d.followers) {
        BlockMark m{p.number, p.index};
        follow_mark(m, at, end, breaks, last);
        p = TextPlace{m.number, m.index};
    }
    // The marks of a block in another document stay where they are.
    if (!block_here(block, d)) return;
    follow_mark(block.start, at, end, breaks, last);
    follow_mark(block.end, at, end, breaks, last);
}

} // namespace

void doc_change_clear(DocStore& d) {
    d.change = DocChange{};
}

DocPos doc_advance(const DocStore& d, DocPos at, std::size_t n) {
    const Line* l = line_at(d, at.number);
    int32_t number = at.number;
    std::size_t index = static_cast<std::size_t>(at.index);
    while (l != nullptr && n > static_cast<std::size_t>(line_len(d, l)) - index) {
        n -= static_cast<std::size_t>(line_len(d, l)) - index + 1;
        l = next_line(d, l);
        number++;
        index = 0;
    }
    if (l == nullptr) return DocPos{};
    return DocPos{number, static_cast<int32_t>(index + n)};
}

std::size_t doc_distance(const DocStore& d, DocPos from, DocPos to) {
    std::size_t k = 0;
    const Line* l = line_at(d, from.number);
    int32_t index = from.index;
    for (int32_t n = from.number; n < to.number && l != nullptr; n++, l = next_line(d, l)) {
        k += static_cast<std::size_t>(line_len(d, l) - index) + 1;
        index = 0;
    }
    return k + static_cast<std::size_t>(to.index - index);
}

bool doc_read(const DocStore& d, DocPos at, std::size_t n, char* out) {
    if (line_at(d, at.number) == nullptr || doc_advance(d, at, n).number == 0) return false;
    const Line* l = line_at(d, at.number);
    std::size_t index = static_cast<std::size_t>(at.index);
    while (n > 0) {
        if (l == nullptr) return false;
        std::size_t take = static_cast<std::size_t>(line_len(d, l)) - index;
        if (take > n) take = n;
        std::memcpy(out, line_text(d, l) + index, take);
        out += take;
        n -= take;
        if (n == 0) break;
        if (next_line(d, l) == nullptr) return false;
        *out++ = '\n';
        n--;
        l = next_line(d, l);
        index = 0;
    }
    return true;
}

namespace {

// The blocks an edit makes before it changes anything: the first line's new
// text, one block for each further line (the middle pieces, then the last
// with the rest of the end line), and their codes when lines keep their own.
struct Made {
    LineBlocks head;
    unsigned char* head_codes = nullptr;
    LineBlocks* lines = nullptr;     // `count` blocks
    unsigned char** codes = nullptr; // `count` code blocks, when kept
    uint8_t* flags = nullptr;        // the analysis flags the new lines take
    std::size_t count = 0;
};

void release_made(DocStore& d, Made& m) {
    drop_blocks(d, m.head);
    mem_free(m.head_codes);
    for (std::size_t i = 0; i < m.count; i++) {
        if (m.lines != nullptr) drop_blocks(d, m.lines[i]);
        if (m.codes != nullptr) mem_free(m.codes[i]);
    }
    mem_free(m.lines);
    mem_free(m.codes);
    mem_free(m.flags);
    m = Made{};
}

template <typename T> T* zeroed(std::size_t n) {
    auto* p = static_cast<T*>(mem_alloc(n * sizeof(T)));
    if (p != nullptr)
        for (std::size_t i = 0; i < n; i++)
            new (p + i) T{};
    return p;
}

// The room a block takes for a line of n bytes that is being edited: a
// quarter more, so that typing on in it, or deleting, changes it in place.
int32_t room_for(std::size_t n) {
    const std::size_t room = n + n / 4 + 16;
    return static_cast<int32_t>(std::min<std::size_t>(room, longest_line));
}

// An edit within one line (the text holds no '\n'): the bytes after the
// range move, in the line's own block while it has room, else into a new
// one with room to spare; so do its own codes.
int edit_in_line(DocStore& d, Line* line, DocPos at, std::size_t remove, const char* text,
                 std::size_t n, Codes codes, int32_t longest) {
    const std::size_t len = static_cast<std::size_t>(line_len(d, line));
    const std::size_t prefix = static_cast<std::size_t>(at.index);
    const std::size_t suffix = len - prefix - remove;
    const std::size_t new_len = prefix + n + suffix;
    if (!fits_line(new_len, longest)) return DOC_TOO_LONG;
    unsigned char* own = kept_codes(d, line);
    const char* old_text = line_text(d, line);
    // Bytes that come from the line itself are taken before it changes.
    const bool from_line = text != nullptr && text + n > old_text && text < old_text + len + 1;
    const bool text_fits =
        line->own && !from_line && static_cast<std::size_t>(line_room(d, line)) >= new_len;
    const bool codes_fit = own == nullptr || kept_room(d, line) >= new_len;
    const uint64_t serial = d.line_serial;

    LineBlocks fresh;
    unsigned char* fresh_codes = nullptr;
    if (!text_fits && !alloc_blocks(d, fresh, static_cast<int32_t>(new_len), room_for(new_len)))
        return DOC_NO_MEMORY;
    if (!codes_fit) {
        fresh_codes = codes_block(static_cast<std::size_t>(room_for(new_len)), new_len);
        if (fresh_codes == nullptr) {
            drop_blocks(d, fresh);
            return DOC_NO_MEMORY;
        }
    }

    // The codes first: the inserted bytes' codes are read from the old ones.
    if (own != nullptr) {
        unsigned char* out = codes_fit ? own : fresh_codes;
        if (!codes_fit) std::memcpy(out, own, prefix);
        std::memmove(out + prefix + n, own + prefix + remove, suffix);
        for (std::size_t j = 0; j < n; j++)
            out[prefix + j] = inserted_code(at, static_cast<int32_t>(len), own, remove, j, codes);
        out[new_len] = 0;
        if (!codes_fit)
            kept_give(d, line, fresh_codes, static_cast<std::size_t>(room_for(new_len)));
    }
    if (text_fits) {
        char* t = line_text(d, line);
        std::memmove(t + prefix + n, t + prefix + remove, suffix);
        if (n > 0) std::memcpy(t + prefix, text, n);
        set_own_len(d, line, static_cast<int32_t>(new_len));
    } else {
        std::memcpy(fresh.text, old_text, prefix);
        if (n > 0) std::memcpy(fresh.text + prefix, text, n);
        std::memcpy(fresh.text + prefix + n, old_text + prefix + remove, suffix);
        install_blocks(d, line, fresh);
    }
    if (d.change.changes == 0) {
        d.change.line_index = at.index;
        d.change.line_removed = static_cast<int32_t>(remove);
        d.change.line_inserted = static_cast<int32_t>(n);
        d.change.serial_before = serial;
        d.change.serial_after = d.line_serial;
    }
    note_change(d, at.number, 0);
    return DOC_DONE;
}

// doc_edit once the range is known to lie in the document (it ends at `end`).
int change_lines(DocStore& d, DocPos at, DocPos end, std::size_t remove, const char* text,
                 std::size_t n, std::size_t breaks, Codes codes, int32_t longest) {
    const int32_t gone = end.number - at.number;
    // Room for the lines added first: it may move the table, and with it
    // every handle.
    if (static_cast<int64_t>(breaks) > gone &&
        !reserve_lines(d, static_cast<int32_t>(static_cast<int64_t>(breaks) - gone)))
        return DOC_NO_MEMORY;
    Line* first = line_at(d, at.number);
    Line* end_line = line_at(d, end.number);

    // The first line keeps its place: its text up to the position, the
    // first piece of the text and, when the text holds no '\n', the rest of
    // the end line. Further pieces become new lines, the last one with the
    // rest of the end line.
    const std::size_t prefix = static_cast<std::size_t>(at.index);
    const std::size_t suffix = static_cast<std::size_t>(line_len(d, end_line) - end.index);
    const std::size_t piece0 = piece_length(text, text + n);
    const char* last_nl = breaks > 0 ? static_cast<const char*>(memrchr(text, '\n', n)) : nullptr;
    const std::size_t tail_piece =
        breaks > 0 ? static_cast<std::size_t>(text + n - (last_nl + 1)) : 0;
    const std::size_t head_len = prefix + piece0 + (breaks == 0 ? suffix : 0);
    if (!fits_line(head_len, longest) || !fits_line(tail_piece + suffix, longest))
        return DOC_TOO_LONG;
    // The pieces between the first line break and the last one become
    // whole lines of their own (there are none without two breaks, and no
    // text at all for a deletion).
    if (breaks > 1) {
        for (const char* p = text + piece0 + 1; p < last_nl;) {
            const std::size_t len = piece_length(p, last_nl);
            if (!fits_line(len, longest)) return DOC_TOO_LONG;
            p += len + 1;
        }
    }

    // Lines that show codes of their own pass them on to what replaces them.
    if (d.hold_codes != nullptr && (!d.hold_codes(first, false) || !d.hold_codes(end_line, false)))
        return DOC_NO_MEMORY;
    if (d.hold_codes != nullptr && next_line(d, end_line) != nullptr &&
        !d.hold_codes(next_line(d, end_line), true))
        return DOC_NO_MEMORY;
    if (breaks == 0 && gone == 0)
        return edit_in_line(d, first, at, remove, text, n, codes, longest);
    const unsigned char* first_codes = kept_codes(d, first);
    const unsigned char* end_codes = kept_codes(d, end_line);
    const bool keep = first->own_codes || end_line->own_codes;
    const char* first_text = line_text(d, first);
    const char* end_text = line_text(d, end_line);

    Made m;
    bool ok = alloc_blocks(d, m.head, static_cast<int32_t>(head_len));
    if (ok && keep)
        ok = kept_reserve(d, breaks + 1) &&
             (m.head_codes = codes_block(head_len, head_len)) != nullptr;
    if (ok && breaks > 0) {
        m.count = breaks;
        ok = (m.lines = zeroed<LineBlocks>(breaks)) != nullptr &&
             (m.flags = zeroed<uint8_t>(breaks)) != nullptr &&
             (!keep || (m.codes = zeroed<unsigned char*>(breaks)) != nullptr);
        const char* p = text + piece0 + 1;
        for (std::size_t i = 0; ok && i < breaks; i++) {
            const bool last = i + 1 == breaks;
            const std::size_t len = last ? tail_piece + suffix : piece_length(p, text + n);
            ok = alloc_blocks(d, m.lines[i], static_cast<int32_t>(len)) &&
                 (!keep || (m.codes[i] = codes_block(len, 0)) != nullptr);
            if (!ok) break;
            if (last) {
                std::memcpy(m.lines[i].text, last_nl + 1, tail_piece);
                std::memcpy(m.lines[i].text + tail_piece, end_text + end.index, suffix);
                if (keep)
                    copy_codes(m.codes[i] + tail_piece, end_codes,
                               static_cast<std::size_t>(end.index), suffix);
            } else {
                if (len > 0) std::memcpy(m.lines[i].text, p, len);
                p += len + 1;
            }
        }
    }
    if (!ok) {
        release_made(d, m);
        return DOC_NO_MEMORY;
    }

    std::memcpy(m.head.text, first_text, prefix);
    if (piece0 > 0) std::memcpy(m.head.text + prefix, text, piece0);
    if (breaks == 0) std::memcpy(m.head.text + prefix + piece0, end_text + end.index, suffix);
    if (keep) {
        copy_codes(m.head_codes, first_codes, 0, prefix);
        const std::size_t in_line = static_cast<std::size_t>(line_len(d, first)) - prefix;
        const std::size_t removed_here = remove < in_line ? remove : in_line;
        for (std::size_t j = 0; j < piece0; j++)
            m.head_codes[prefix + j] =
                breaks == 0
                    ? inserted_code(at, line_len(d, first), first_codes, removed_here, j, codes)
                    : plain_code;
        if (breaks == 0)
            copy_codes(m.head_codes + prefix + piece0, end_codes,
                       static_cast<std::size_t>(end.index), suffix);
    }

    // Lines made anew in the place of as many old ones keep their analysis
    // flags until the next analysis, as edited lines do.
    const Line* old = next_line(d, first);
    for (std::size_t i = 0; i < breaks && static_cast<int32_t>(i) < gone;
         i++, old = next_line(d, old))
        m.flags[i] = static_cast<uint8_t>(old->no_code | (old->moves << 1));

    install_blocks(d, first, m.head);
    if (keep) kept_give(d, first, m.head_codes);
    m.head_codes = nullptr;
    replace_lines(d, at.number + 1, gone, m.lines, static_cast<int32_t>(breaks));
    Line* l = line_at(d, at.number + 1);
    for (std::size_t i = 0; i < breaks; i++, l = next_line(d, l)) {
        if (static_cast<int32_t>(i) < gone) {
            l->no_code = m.flags[i] & 1;
            l->moves = (m.flags[i] >> 1) & 1;
        }
        if (keep) {
            kept_give(d, l, m.codes[i]);
            m.codes[i] = nullptr;
        }
    }
    release_made(d, m);
    const int32_t added = static_cast<int32_t>(breaks) - gone;
    d.line_count += added;
    note_change(d, at.number, added);
    return DOC_DONE;
}

} // namespace

int doc_edit(DocStore& d, Block& block, DocPos at, std::size_t remove, const char* text,
             std::size_t n, Codes codes, int32_t longest) {
    const Line* first = line_at(d, at.number);
    if (first == nullptr || at.index < 0 || at.index > line_len(d, first)) return DOC_REFUSED;
    if (remove == 0 && n == 0) return DOC_DONE;
    const DocPos end = doc_advance(d, at, remove);
    if (end.number == 0) return DOC_REFUSED;
    const std::size_t breaks = count_breaks(text, n);
    if (static_cast<int64_t>(d.line_count) - (end.number - at.number) +
            static_cast<int64_t>(breaks) >
        INT32_MAX)
        return DOC_REFUSED;
    int result = history_prepare(d, block, at, remove, text, n);
    if (result != DOC_DONE) return result;
    result = change_lines(d, at, end, remove, text, n, breaks, codes, longest);
    if (result == DOC_DONE) follow_marks(d, block, at, end, breaks, last_piece(text, n, breaks));
    if (result == DOC_DONE)
        history_commit(d, block);
    else
        history_cancel(d);
    return result;
}

int doc_insert(DocStore& d, Block& block, DocPos at, const char* bytes, std::size_t n,
               Codes codes) {
    return doc_edit(d, block, at, 0, bytes, n, codes);
}

namespace {

// doc_insert_read once the position is known to lie in the document and the
// text to hold at least two line ends: the first piece joins the text
// before the position, the last one the text after it, each in a block of
// its own, and the pieces between them stay in file_block.
int insert_read_lines(DocStore& d, DocPos at, const char* text, std::size_t n, std::size_t breaks,
                      int32_t longest) {
    const auto middle = static_cast<int32_t>(breaks - 1);
    if (!reserve_lines(d, static_cast<int32_t>(breaks))) return DOC_NO_MEMORY;
    Line* first = line_at(d, at.number);
    if (d.hold_codes != nullptr && !d.hold_codes(first, false)) return DOC_NO_MEMORY;
    if (d.hold_codes != nullptr && next_line(d, first) != nullptr &&
        !d.hold_codes(next_line(d, first), true))
        return DOC_NO_MEMORY;
    const std::size_t prefix = static_cast<std::size_t>(at.index);
    const std::size_t suffix = static_cast<std::size_t>(line_len(d, first)) - prefix;
    const std::size_t piece0 = piece_length(text, text + n);
    const std::size_t tail_piece = last_piece(text, n, breaks);
    const std::size_t middle_from = piece0 + 1, middle_to = n - tail_piece;
    if (!fits_line(prefix + piece0, longest) || !fits_line(tail_piece + suffix, longest))
        return DOC_TOO_LONG;
    int32_t longs = 0;
    for (std::size_t p = middle_from; p < middle_to;) {
        const std::size_t len = piece_length(text + p, text + middle_to);
        if (!fits_line(len, longest)) return DOC_TOO_LONG;
        longs += len >= static_cast<std::size_t>(long_line) ? 1 : 0;
        p += len + 1;
    }
    const unsigned char* first_codes = kept_codes(d, first);
    const bool keep = first->own_codes;
    LineBlocks head, last;
    unsigned char* head_codes = nullptr;
    unsigned char* last_codes = nullptr;
    bool ok = reserve_block_lines(d, middle, longs) &&
              alloc_blocks(d, head, static_cast<int32_t>(prefix + piece0)) &&
              alloc_blocks(d, last, static_cast<int32_t>(tail_piece + suffix));
    if (ok && keep)
        ok = kept_reserve(d, 2) &&
             (head_codes = codes_block(prefix + piece0, prefix + piece0)) != nullptr &&
             (last_codes = codes_block(tail_piece + suffix, 0)) != nullptr;
    if (!ok) {
        drop_blocks(d, head);
        drop_blocks(d, last);
        mem_free(head_codes);
        mem_free(last_codes);
        return DOC_NO_MEMORY;
    }
    const char* first_text = line_text(d, first);
    std::memcpy(head.text, first_text, prefix);
    std::memcpy(head.text + prefix, text, piece0);
    std::memcpy(last.text, text + middle_to, tail_piece);
    std::memcpy(last.text + tail_piece, first_text + prefix, suffix);
    if (keep) {
        copy_codes(head_codes, first_codes, 0, prefix);
        copy_codes(last_codes + tail_piece, first_codes, prefix, suffix);
    }
    // The lines in file_block come first: while the first line lets go of
    // its text there, the block is still in use.
    const std::size_t from = static_cast<std::size_t>(text - d.file_block.data);
    replace_lines(d, at.number + 1, 0, &last, 1);
    if (keep) kept_give(d, line_at(d, at.number + 1), last_codes);
    insert_block_lines(d, at.number + 1, from + middle_from, from + middle_to, middle);
    first = line_at(d, at.number);
    install_blocks(d, first, head);
    if (keep) kept_give(d, first, head_codes);
    // The lines between keep plain codes of their own until the next whole
    // analysis, as lines put in by any edit of such a line do.
    if (keep) {
        Line* l = line_at(d, at.number + 1);
        for (int32_t i = 0; i < middle; i++, l = next_line(d, l))
            kept_plain(d, l);
    }
    d.line_count += static_cast<int32_t>(breaks);
    note_change(d, at.number, static_cast<int32_t>(breaks));
    return DOC_DONE;
}

} // namespace

int doc_insert_read(DocStore& d, Block& block, DocPos at, std::size_t from, std::size_t n,
                    int32_t longest) {
    const char* text = d.file_block.data + from;
    const std::size_t breaks = count_breaks(text, n);
    const Line* first = line_at(d, at.number);
    int result = DOC_REFUSED;
    if (breaks < 2 || first == nullptr || at.index < 0 || at.index > line_len(d, first) ||
        static_cast<int64_t>(d.line_count) + static_cast<int64_t>(breaks) > INT32_MAX) {
        // No line could keep its text where it lies.
        if (first != nullptr && at.index >= 0 && at.index <= line_len(d, first))
            result = doc_edit(d, block, at, 0, text, n, Codes::plain, longest);
        drop_block_end(d, from);
        return result;
    }
    result = history_prepare(d, block, at, 0, text, n);
    const std::size_t last = last_piece(text, n, breaks);
    if (result == DOC_DONE) result = insert_read_lines(d, at, text, n, breaks, longest);
    if (result != DOC_DONE) {
        history_cancel(d);
        drop_block_end(d, from);
        return result;
    }
    follow_marks(d, block, at, at, breaks, last);
    history_commit(d, block);
    keep_block_end(d);
    return DOC_DONE;
}

int doc_delete(DocStore& d, Block& block, DocPos at, std::size_t n) {
    return doc_edit(d, block, at, n, nullptr, 0);
}

int doc_split(DocStore& d, Block& block, DocPos at) {
    return doc_edit(d, block, at, 0, "\n", 1);
}

int doc_join(DocStore& d, Block& block, int32_t number, int32_t longest) {
    const Line* line = line_at(d, number);
    if (line == nullptr || next_line(d, line) == nullptr) return DOC_REFUSED;
    return doc_edit(d, block, DocPos{number, line_len(d, line)}, 1, nullptr, 0, Codes::plain,
                    longest);
}

int doc_delete_line(DocStore& d, Block& block, int32_t number) {
    const Line* line = line_at(d, number);
    if (line == nullptr || d.line_count <= 1) return DOC_REFUSED;
    if (next_line(d, line) != nullptr) {
        // The line goes and the next one keeps its own text, so nothing is
        // copied. That one is lexed again from the end of the line before;
        // the re-analysis compares states from the line after it on.
        if (d.hold_codes != nullptr) {
            Line* next = next_line(d, line);
            if (!d.hold_codes(next, false)) return DOC_NO_MEMORY;
            if (next_line(d, next) != nullptr && !d.hold_codes(next_line(d, next), true))
                return DOC_NO_MEMORY;
        }
        int recorded = history_prepare(d, block, DocPos{number, 0},
                                       static_cast<std::size_t>(line_len(d, line)) + 1, nullptr, 0);
        if (recorded != DOC_DONE) return recorded;
        history_commit(d, block);
        follow_marks(d, block, DocPos{number, 0}, DocPos{number + 1, 0}, 0, 0);
        replace_lines(d, number, 1, nullptr, 0);
        d.line_count--;
        note_change(d, number, -1);
        return DOC_DONE;
    }
    // The last line goes with the line end before it.
    const Line* above = prev_line(d, line);
    return doc_edit(d, block, DocPos{number - 1, line_len(d, above)},
                    static_cast<std::size_t>(line_len(d, line)) + 1, nullptr, 0);
}
