#include "store/lines.h"
#include "store/file_stamp.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "store/alloc.h"
#include "store/block.h"
#include "store/document.h"
#include "store/history.h"
#include "store/kept_codes.h"

// The lengths of loaded lines of long_line bytes or more, and the states
// kept by loaded lines, each in the order of the file (by offset).
struct LongLen {
    uint32_t at;
    int32_t len;
};
struct FileState {
    uint32_t at;
    LexCarry state;
};

namespace {

int32_t made(const DocStore& d) {
    return d.lines.cap - d.lines.gap_len;
}

template <typename T> T* find_at(T* table, int32_t count, uint32_t at) {
    T* p =
        std::lower_bound(table, table + count, at, [](const T& e, uint32_t a) { return e.at < a; });
    return p != table + count && p->at == at ? p : nullptr;
}

void release_file_block(DocStore& d) {
    FileLines& f = d.loaded;
    mem_free(d.file_block.data);
    d.file_block = FileBytes{};
    f.file_lines = 0;
    mem_free(f.longs);
    f.longs = nullptr;
    f.long_count = 0;
    mem_free(f.file_states);
    f.file_states = nullptr;
    f.file_state_count = 0;
    f.split.long_room = f.split.state_room = 0;
    f.split.end_waits = false;
}

// Takes an own entry from the free list (which must hold one).
int32_t take_entry(LineTable& t) {
    const int32_t e = t.own_free;
    t.own_free = t.owns[e].next_free;
    t.owns_spare--;
    t.owns[e] = Own{};
    return e;
}

void give_back_entry(LineTable& t, int32_t e) {
    mem_free(t.owns[e].text);
    t.owns[e] = Own{};
    t.owns[e].next_free = t.own_free;
    t.own_free = e;
    t.owns_spare++;
}

// Room for `more` own entries on the free list; false when memory ran out.
bool reserve_entries(LineTable& t, int32_t more) {
    if (t.owns_spare >= more) return true;
    const int64_t want = static_cast<int64_t>(t.own_cap) + (more - t.owns_spare);
    int64_t grown = t.own_cap < 64 ? 64 : t.own_cap + t.own_cap / 2;
    if (grown < want) grown = want;
    if (grown > INT32_MAX) return false;
    auto* fresh = static_cast<Own*>(mem_alloc(static_cast<std::size_t>(grown) * sizeof(Own)));
    if (fresh == nullptr) return false;
    for (int32_t i = 0; i < t.own_cap; i++)
        new (fresh + i) Own(t.owns[i]);
    mem_free(t.owns);
    t.owns = fresh;
    for (int32_t i = static_cast<int32_t>(grown) - 1; i >= t.own_cap; i--) {
        new (t.owns + i) Own{};
        t.owns[i].next_free = t.own_free;
        t.own_free = i;
        t.owns_spare++;
    }
    t.own_cap = static_cast<int32_t>(grown);
    return true;
}

// Lets go of the line's text: an own block and its entry are freed; one in
// the file's block counts one line fewer there.
void release_text(DocStore& d, Line* p) {
    if (p->own) {
        give_back_entry(d.lines, static_cast<int32_t>(p->at));
    } else if (--d.loaded.file_lines == 0 && !d.loaded.split.end_waits) {
        release_file_block(d);
    }
    p->own = 0;
}

// Moves the gap so that it starts after line n (0: before line 1).
void move_gap(LineTable& t, int32_t n) {
    if (n < t.gap_at) {
        const int32_t k = t.gap_at - n;
        std::memmove(t.slots + n + t.gap_len, t.slots + n,
                     static_cast<std::size_t>(k) * sizeof(Line));
    } else if (n > t.gap_at) {
        const int32_t k = n - t.gap_at;
        std::memmove(t.slots + t.gap_at, t.slots + t.gap_at + t.gap_len,
                     static_cast<std::size_t>(k) * sizeof(Line));
    }
    t.gap_at = n;
}

// A table of `count` slots with the lines as they are, the gap after line
// gap_at; false when memory ran out.
bool regrow(LineTable& t, int64_t count) {
    if (count > INT32_MAX) return false;
    auto* fresh = static_cast<Line*>(mem_alloc(static_cast<std::size_t>(count) * sizeof(Line)));
    if (fresh == nullptr) return false;
    const int32_t after = t.cap - t.gap_at - t.gap_len;
    if (t.gap_at > 0)
        std::memcpy(fresh, t.slots, static_cast<std::size_t>(t.gap_at) * sizeof(Line));
    if (after > 0)
        std::memcpy(fresh + count - after, t.slots + t.gap_at + t.gap_len,
                    static_cast<std::size_t>(after) * sizeof(Line));
    mem_free(t.slots);
    t.slots = fresh;
    t.gap_len = static_cast<int32_t>(count) - t.gap_at - after;
    t.cap = static_cast<int32_t>(count);
    return true;
}

// Frees the own entries and their text, and the slots.
void release_table(LineTable& t) {
    for (int32_t i = 0; i < t.own_cap; i++)
        mem_free(t.owns[i].text);
    mem_free(t.owns);
    mem_free(t.slots);
    t = LineTable{};
}

} // namespace

DocStore::~DocStore() {
    release_table(lines);
    release_file_block(*this);
}

// ---- Lines by number and by handle ----

int32_t long_len_of(const DocStore& d, const Line* line) {
    return find_at(d.loaded.longs, d.loaded.long_count, line->at)->len;
}

uint64_t line_key(const Line* line) {
    return line->own ? (uint64_t{1} << 32) | line->at : line->at;
}

// ---- The lexer's state at line starts ----

const LexCarry* held_state(const DocStore& d, const Line* line) {
    if (!line->held) return nullptr;
    if (line->own) return &d.lines.owns[line->at].state;
    return &find_at(d.loaded.file_states, d.loaded.file_state_count, line->at)->state;
}

void set_held_state(DocStore& d, Line* line, const LexCarry& state) {
    if (!line->held) return;
    if (line->own)
        d.lines.owns[line->at].state = state;
    else
        find_at(d.loaded.file_states, d.loaded.file_state_count, line->at)->state = state;
}

bool hold_state(DocStore& d, Line* line, const LexCarry& state) {
    if (!line->held) {
        // A loaded line takes a copy of its text into a block of its own.
        const int32_t n = line_len(d, line);
        LineBlocks b;
        if (!alloc_blocks(d, b, n)) return false;
        if (n > 0) std::memcpy(b.text, line_text(d, line), static_cast<std::size_t>(n));
        install_blocks(d, line, b);
    }
    set_held_state(d, line, state);
    return true;
}

// ---- Making the document ----

void clear_document(DocStore& d) {
    d.line_serial++;
    release_table(d.lines);
    release_file_block(d);
    kept_release(d.kept);
    d.line_count = 0;
}

bool reserve_lines(DocStore& d, int32_t more) {
    LineTable& t = d.lines;
    if (t.gap_len >= more) return true;
    const int64_t grown = static_cast<int64_t>(t.cap) + more + std::max<int64_t>(t.cap / 8, 1024);
    return regrow(t, grown);
}

bool append_line(DocStore& d, const char* text, int32_t n) {
    LineBlocks b;
    if (!reserve_lines(d, 1) || !alloc_blocks(d, b, n)) return false;
    if (n > 0) std::memcpy(b.text, text, static_cast<std::size_t>(n));
    replace_lines(d, made(d) + 1, 0, &b, 1);
    d.line_count++;
    return true;
}

bool alloc_blocks(DocStore& d, LineBlocks& b, int32_t n, int32_t room) {
    LineTable& t = d.lines;
    if (!reserve_entries(t, 1)) return false;
    room = std::max(room, n);
    const std::size_t size = static_cast<std::size_t>(room) + 1;
    b.text = static_cast<char*>(mem_alloc(size));
    if (b.text == nullptr) return false;
    b.entry = take_entry(t);
    b.len = n;
    b.room = room;
    return true;
}

int32_t line_room(const DocStore& d, const Line* line) {
    return line->own ? d.lines.owns[line->at].room : 0;
}

void set_own_len(DocStore& d, Line* line, int32_t n) {
    d.line_serial++;
    Own& o = d.lines.owns[line->at];
    o.len = n;
    o.text[n] = '\0';
}

void drop_blocks(DocStore& d, LineBlocks& b) {
    LineTable& t = d.lines;
    if (b.entry >= 0) {
        t.owns[b.entry].text = nullptr;
        give_back_entry(t, b.entry);
    }
    mem_free(b.text);
    b = LineBlocks{};
}

namespace {

// Puts the filled block, terminated at its length, into its entry (which
// holds a never-analysed state) and returns the entry; the block is used up.
int32_t fill_entry(LineTable& t, LineBlocks& b) {
    b.text[b.len] = '\0';
    const int32_t e = b.entry;
    t.owns[e].text = b.text;
    t.owns[e].len = b.len;
    t.owns[e].room = b.room;
    b = LineBlocks{};
    return e;
}

} // namespace

void install_blocks(DocStore& d, Line* line, LineBlocks& b) {
    LineTable& t = d.lines;
    d.line_serial++;
    if (line->own) {
        // The line keeps its entry, with its state and its key; the old
        // text goes back with the block's entry.
        const int32_t spare = fill_entry(t, b);
        Own& o = t.owns[line->at];
        std::swap(o.text, t.owns[spare].text);
        o.len = t.owns[spare].len;
        o.room = t.owns[spare].room;
        give_back_entry(t, spare);
        return;
    }
    const uint64_t old_key = line_key(line);
    const LexCarry* kept = held_state(d, line);
    const LexCarry state = kept != nullptr ? *kept : LexCarry{};
    const int32_t e = fill_entry(t, b);
    t.owns[e].state = state;
    release_text(d, line);
    line->own = 1;
    line->held = 1;
    line->long_len = 0;
    line->at = static_cast<uint32_t>(e);
    if (line->own_codes) kept_move(d, old_key, line);
}

Line* replace_lines(DocStore& d, int32_t n, int32_t gone, LineBlocks* blocks, int32_t count) {
    LineTable& t = d.lines;
    d.line_serial++;
#ifdef TESSALY_MOVING_TABLE
    // The table moves on every change (outside the allocation seam, so the
    // tests of it count as before): a handle kept across one then points
    // at freed memory.
    if (t.cap > 0) {
        auto* fresh =
            static_cast<Line*>(std::malloc(static_cast<std::size_t>(t.cap) * sizeof(Line)));
        std::memcpy(fresh, t.slots, static_cast<std::size_t>(t.cap) * sizeof(Line));
        std::free(t.slots);
        t.slots = fresh;
    }
#endif
    move_gap(t, n - 1);
    for (int32_t i = 0; i < gone; i++) {
        Line* p = t.slots + t.gap_at + t.gap_len;
        kept_drop(d, p);
        release_text(d, p);
        t.gap_len++;
    }
    for (int32_t i = 0; i < count; i++) {
        Line* p = t.slots + t.gap_at;
        *p = Line{};
        p->own = 1;
        p->held = 1;
        p->at = static_cast<uint32_t>(fill_entry(t, blocks[i]));
        t.gap_at++;
        t.gap_len--;
    }
    return line_at(d, n);
}

// ---- Reading a file ----

// Grows the block to hold at least `want` bytes (doubling its room, or to
// exactly `want` when asked); false when memory ran out.
static bool grow_bytes(FileBytes& fb, std::size_t& room, std::size_t want, bool exact = false) {
    std::size_t new_cap = room ? room : 65536;
    while (new_cap < want)
        new_cap *= 2;
    if (exact) new_cap = want;
    char* block = static_cast<char*>(mem_grow(fb.data, new_cap));
    if (block == nullptr) return false;
    fb.data = block;
    room = new_cap;
    return true;
}

// True when the file of `size` bytes open on fd holds a line longer than
// longest_line (the line feed not counted). A smaller file cannot; a larger
// one is read in small pieces from its start, up to the first such line, so
// a huge line is found without taking the file into memory.
static bool has_too_long_line(int fd, uint64_t size) {
    if (size <= static_cast<uint64_t>(longest_line)) return false;
    char piece[1 << 16];
    uint64_t run = 0; // the bytes since the last line feed
    off_t at = 0;
    for (;;) {
        // A hole of a sparse file reads as zero bytes: no line feed there.
        const off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data > at || (data < 0 && errno == ENXIO)) {
            const off_t to = data > at ? data : static_cast<off_t>(size);
            run += static_cast<uint64_t>(to - at);
            if (run > static_cast<uint64_t>(longest_line)) return true;
            if (data < 0) return false;
            at = to;
        }
        const ssize_t got = ::pread(fd, piece, sizeof piece, at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false; // a read error is for the read to report
        at += got;
        const char* p = piece;
        const char* const end = piece + got;
        while (const char* nl = static_cast<const char*>(std::memchr(p, '\n', end - p))) {
            if (run + static_cast<uint64_t>(nl - p) > static_cast<uint64_t>(longest_line))
                return true;
            run = 0;
            p = nl + 1;
        }
        run += static_cast<uint64_t>(end - p);
        if (run > static_cast<uint64_t>(longest_line)) return true;
    }
}

// Reads a regular file whole after the fb.size bytes fb holds already, and
// counts its line feeds into *breaks unless that is null. On a read error after some bytes, those
// bytes are kept and the result is unreadable. The bytes come in pieces a cache holds, each counted
// while it is still there: counting the whole file after the read took it from memory again.
static ReadResult read_whole(const std::string& name, FileBytes& fb, std::size_t* breaks,
                             uint64_t largest = UINT64_MAX) {
    constexpr std::size_t piece = std::size_t{1} << 20;
    if (breaks != nullptr) *breaks = 0;
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::missing : ReadResult::unreadable;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // errno 0: no regular file (a FIFO, a device).
        errno = S_ISDIR(st.st_mode) ? EISDIR : 0;
        return ReadResult::unreadable;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    const ReadResult fits = size > largest - fb.size      ? ReadResult::too_big
                            : has_too_long_line(fd, size) ? ReadResult::line_too_long
                                                          : ReadResult::ok;
    if (fits != ReadResult::ok) {
        ::close(fd);
        return fits;
    }
    ::lseek(fd, 0, SEEK_SET); // the search for holes moves the offset
    std::size_t room = fb.size;
    const std::size_t from = fb.size;
    ReadResult result = ReadResult::ok;
    // One byte beyond the stated size, so the end is seen without a regrowth;
    // bytes held already are not doubled.
    if (!grow_bytes(fb, room, from + static_cast<std::size_t>(st.st_size) + 1, from > 0))
        result = ReadResult::no_memory;
    else
        mem_hint_filled(fb.data + from, static_cast<std::size_t>(st.st_size));
    while (result == ReadResult::ok) {
        if (fb.size == room && !grow_bytes(fb, room, room * 2)) {
            result = ReadResult::no_memory;
            break;
        }
        ssize_t got = ::read(fd, fb.data + fb.size, std::min(room - fb.size, piece));
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            result = ReadResult::unreadable;
            break;
        }
        const char* came = fb.data + fb.size;
        if (breaks != nullptr)
            *breaks += static_cast<std::size_t>(std::count(came, came + got, '\n'));
        fb.size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return result;
}

// 1 when the bytes hold at least one line feed and every one follows a
// carriage return.
static int all_breaks_crlf(const char* data, std::size_t size) {
    if (size == 0) return 0;
    const char* end = data + size;
    const char* p = data;
    int breaks = 0;
    while ((p = static_cast<const char*>(std::memchr(p, '\n', end - p))) != nullptr) {
        if (p == data || p[-1] != '\r') return 0;
        breaks = 1;
        p++;
    }
    return breaks;
}

namespace {

// Gives a loaded line its length.
void set_file_len(FileLines& f, Line* line, int32_t len) {
    if (len < long_line) {
        line->len16 = static_cast<uint16_t>(len);
        return;
    }
    if (line->long_len) {
        find_at(f.longs, f.long_count, line->at)->len = len;
        return;
    }
    // Kept in the order of the file; the line may come before others kept.
    LongLen* p = std::lower_bound(f.longs, f.longs + f.long_count, line->at,
                                  [](const LongLen& e, uint32_t a) { return e.at < a; });
    std::memmove(p + 1, p, static_cast<std::size_t>(f.longs + f.long_count - p) * sizeof(LongLen));
    *p = LongLen{line->at, len};
    f.long_count++;
    line->long_len = 1;
}

// Puts a line whose text lies in file_block at the start of the table's
// gap, keeping a never-analysed state where `held`.
void put_file_line(DocStore& d, uint32_t at, int32_t len, bool held) {
    LineTable& t = d.lines;
    FileLines& f = d.loaded;
    Line* rec = t.slots + t.gap_at;
    *rec = Line{};
    rec->at = at;
    set_file_len(f, rec, len);
    if (held) {
        rec->held = 1;
        f.file_states[f.file_state_count++] = FileState{at, LexCarry{}};
    }
    t.gap_at++;
    t.gap_len--;
    f.file_lines++;
}

// Cuts the block into lines at its line feeds, from split.rest on, puts them
// after the last line and ends each in place with '\0' (the block holds a
// byte past its size for a last line without a line end); `most` lines at
// most (0: all). While every break so far is CR LF the CR is cut off too;
// the first bare line feed puts those CRs back, and the result is 1 then.
// The slots and tables must have been reserved.
int split_lines(DocStore& d, int32_t most) {
    Split& split = d.loaded.split;
    d.line_serial++;
    char* const base = d.file_block.data;
    char* const end = base + d.file_block.size;
    char* p = split.rest;
    int restored = 0;
    int32_t count = 0;
    while (p < end && (most == 0 || count < most)) {
        char* nl = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        char* stop = nl ? nl : end;
        if (nl && split.crlf && (nl == base || nl[-1] != '\r')) {
            split.crlf = false;
            for (Line* l = line_at(d, 1); l != nullptr; l = next_line(d, l)) {
                const int32_t len = line_len(d, l);
                line_text(d, l)[len] = '\r';
                set_file_len(d.loaded, l, len + 1);
                restored = 1;
            }
        }
        if (nl) split.breaks = true;
        if (nl && split.crlf) stop--;
        *stop = '\0';
        if (nl) *nl = '\0';
        put_file_line(d, static_cast<uint32_t>(p - base), static_cast<int32_t>(stop - p),
                      d.lines.gap_at % state_spacing == 0);
        count++;
        p = nl ? nl + 1 : end;
    }
    split.rest = p;
    split.waits = p < end;
    d.crlf_file = split.crlf && split.breaks ? 1 : 0;
    // The window opens on the first lines, and the first changes are made
    // there most often: once every line is made, the table's gap moves to
    // them, with the rest of the load, rather than on the first change.
    if (!split.waits) move_gap(d.lines, 0);
    return restored;
}

// The tables for a load of `lines` lines from `size` bytes; false when
// memory ran out (nothing is left allocated then).
bool reserve_load(DocStore& d, std::size_t lines, std::size_t size) {
    const std::size_t spare = lines / 64 + 1024;
    const std::size_t states = (lines + state_spacing - 1) / state_spacing;
    const std::size_t long_room = size / long_line + 1;
    if (lines + spare > INT32_MAX || size >= (std::size_t{1} << 32)) return false;
    auto* table = static_cast<Line*>(mem_alloc((lines + spare) * sizeof(Line)));
    auto* st = static_cast<FileState*>(mem_alloc(states * sizeof(FileState)));
    auto* lg = static_cast<LongLen*>(mem_alloc(long_room * sizeof(LongLen)));
    if (table == nullptr || st == nullptr || lg == nullptr) {
        mem_free(table);
        mem_free(st);
        mem_free(lg);
        return false;
    }
    // The table is filled as the lines are made, most of it after the first
    // screen. The file's bytes are not hinted: they are all read before
    // that screen, and a system that hands free memory back to its host
    // (as virtual machines do) makes a huge page's first use slow.
    mem_hint_huge(table, (lines + spare) * sizeof(Line));
    LineTable& t = d.lines;
    mem_free(t.slots);
    t.slots = table;
    t.cap = t.gap_len = static_cast<int32_t>(lines + spare);
    t.gap_at = 0;
    d.loaded.file_states = st;
    d.loaded.split.state_room = static_cast<int32_t>(states);
    d.loaded.longs = lg;
    d.loaded.split.long_room = static_cast<int32_t>(long_room);
    return true;
}

} // namespace

int32_t load_file(DocStore& d, Block& block, const std::string& name, int32_t first_lines) {
    if (made(d) > 0) return 0; // the document must be empty
    history_clear(d);          // a loaded document starts a new history, without a block
    if (block_here(block, d)) block_clear(block);
    d.crlf_file = 0;
    d.bom_file = 0;
    d.load_error = 0;
    d.loaded.split = Split{};
    // Taken before the read: a change made while it reads shows as one.
    d.disk.stamp = stamp_file(name);
    FileBytes fb;
    // A file the document cannot hold is refused before anything of it is read.
    std::size_t breaks = 0;
    ReadResult read =
        name.empty() ? ReadResult::missing : read_whole(name, fb, &breaks, largest_file);
    const int read_errno = errno;
    int32_t count = 0;
    bool memory_ok = read != ReadResult::no_memory;
    // A byte order mark is kept aside, to be written again on save.
    if (memory_ok && fb.size >= utf8_bom_len && std::memcmp(fb.data, utf8_bom, utf8_bom_len) == 0)
        d.bom_file = 1;
    const std::size_t skip = d.bom_file ? utf8_bom_len : 0;
    if (memory_ok && fb.size > skip) {
        // The file's bytes become the lines' text where they lie; every
        // slot is had before the first line is made.
        const std::size_t lines = breaks + (fb.data[fb.size - 1] != '\n' ? 1 : 0);
        memory_ok = lines <= INT32_MAX && reserve_load(d, lines, fb.size);
        if (memory_ok) {
            d.file_block = fb;
            fb = FileBytes{};
            d.loaded.split.rest = d.file_block.data + skip;
            split_lines(d, first_lines);
            count = static_cast<int32_t>(lines);
        }
    }
    mem_free(fb.data);
    if (d.loaded.file_lines == 0) release_file_block(d);
    if (memory_ok && count == 0) {
        memory_ok = append_line(d, "", 0);
        d.line_count = 0;
        count = 1;
    }
    if (!memory_ok) {
        clear_document(d);
        d.crlf_file = 0;
        d.bom_file = 0;
        d.loaded.split = Split{};
        return 0;
    }
    d.load_error = read == ReadResult::line_too_long ? load_too_long
                   : read == ReadResult::too_big     ? load_too_big
                   : read != ReadResult::unreadable  ? 0
                   : read_errno != 0                 ? read_errno
                                                     : -1;
    d.line_count = count;
    return count;
}

int finish_load(DocStore& d) {
    if (!d.loaded.split.waits) return 0;
    return split_lines(d, 0);
}

bool load_waits(const DocStore& d) {
    return d.loaded.split.waits;
}

namespace {

// The bytes of fb from `from` on, read as read_text reads them: a byte
// order mark marks the file's start and is no text to put in; when every
// line break among them is CR LF, the pairs become '\n'.
void take_read_bytes(FileBytes& fb, std::size_t from) {
    char* const p = fb.data + from;
    if (fb.size - from >= utf8_bom_len && std::memcmp(p, utf8_bom, utf8_bom_len) == 0) {
        fb.size -= utf8_bom_len;
        std::memmove(p, p + utf8_bom_len, fb.size - from);
    }
    const std::size_t n = fb.size - from;
    if (!all_breaks_crlf(p, n)) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; i++)
        if (!(p[i] == '\r' && i + 1 < n && p[i + 1] == '\n')) p[kept++] = p[i];
    fb.size = from + kept;
}

} // namespace

ReadResult fits_document(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return ReadResult::ok;
    struct stat st;
    ReadResult result = ReadResult::ok;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const auto size = static_cast<uint64_t>(st.st_size);
        if (size > largest_file)
            result = ReadResult::too_big;
        else if (has_too_long_line(fd, size))
            result = ReadResult::line_too_long;
    }
    ::close(fd);
    return result;
}

ReadResult read_text(const std::string& name, FileBytes& fb) {
    ReadResult read = name.empty() ? ReadResult::missing : read_whole(name, fb, nullptr);
    if (read == ReadResult::ok) take_read_bytes(fb, 0);
    return read;
}

ReadResult read_text_to_block(DocStore& d, const std::string& name, std::size_t& at,
                              std::size_t& n) {
    if (name.empty()) return ReadResult::missing;
    if (d.loaded.split.waits) return ReadResult::no_memory;
    // After the last byte and the one past it that ends a last line.
    at = d.file_block.data != nullptr ? d.file_block.size + 1 : 0;
    FileBytes fb{d.file_block.data, at};
    // The block holds a byte past the last line, and its offsets are 32 bits.
    const ReadResult read = read_whole(name, fb, nullptr, largest_file);
    d.file_block.data = fb.data;
    if (read != ReadResult::ok || fb.size > largest_file) {
        const int read_errno = errno; // says why, as after read_text
        drop_block_end(d, at);
        errno = read_errno;
        return read == ReadResult::ok ? ReadResult::too_big : read;
    }
    take_read_bytes(fb, at);
    d.file_block.size = fb.size;
    n = fb.size - at;
    d.loaded.split.end_waits = true;
    return read;
}

void drop_block_end(DocStore& d, std::size_t at) {
    d.loaded.split.end_waits = false;
    d.file_block.size = at > 0 ? at - 1 : 0;
    if (d.loaded.file_lines == 0) release_file_block(d);
}

void keep_block_end(DocStore& d) {
    d.loaded.split.end_waits = false;
}

namespace {

// Room for `want` entries in the table (which has room for `room`); false
// when memory ran out.
template <typename T> bool room_for_entries(T*& table, int32_t& room, int64_t want) {
    if (want <= room) return true;
    auto* grown = static_cast<T*>(mem_grow(table, static_cast<std::size_t>(want) * sizeof(T)));
    if (grown == nullptr) return false;
    table = grown;
    room = static_cast<int32_t>(want);
    return true;
}

} // namespace

bool reserve_block_lines(DocStore& d, int32_t count, int32_t long_count_more) {
    return room_for_entries(d.loaded.file_states, d.loaded.split.state_room,
                            int64_t{d.loaded.file_state_count} + count / state_spacing + 1) &&
           room_for_entries(d.loaded.longs, d.loaded.split.long_room,
                            int64_t{d.loaded.long_count} + long_count_more);
}

void insert_block_lines(DocStore& d, int32_t n, std::size_t from, std::size_t to, int32_t count) {
    d.line_serial++;
    move_gap(d.lines, n - 1);
    char* p = d.file_block.data + from;
    char* const end = d.file_block.data + to;
    for (int32_t i = 0; i < count; i++) {
        char* nl = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        *nl = '\0';
        put_file_line(d, static_cast<uint32_t>(p - d.file_block.data), static_cast<int32_t>(nl - p),
                      i % state_spacing == 0);
        p = nl + 1;
    }
}
