#include "store/lines.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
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

Line* line_head = nullptr;
Line* line_tail = nullptr;
int32_t line_count = 0;
Line* first_line = nullptr;
std::string file_name;
int crlf_file = 0;
int load_error = 0;
FileBytes file_block;

// ---- The line list ----

Line* init_list(Line* head, Line* first) {
    head->prev = nullptr;
    head->next = first;
    if (first != nullptr) {
        first->prev = head;
        first->next = nullptr;
    }
    return head;
}

// ---- Records and the file's blocks ----

namespace {

// A slab: this header, then `count` records. Records never handed out lie
// past `used`; released ones are chained through `next` from `free`.
struct alignas(Line) Slab {
    Line* free = nullptr;
    int32_t count = 0;
    int32_t used = 0;
    int32_t live = 0; // records handed out and not released
    Line* records() { return reinterpret_cast<Line*>(this + 1); }
    bool holds(const Line* p) {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        const auto base = reinterpret_cast<std::uintptr_t>(records());
        return at >= base && at < base + static_cast<std::size_t>(count) * sizeof(Line);
    }
};

constexpr int32_t slab_first = 256;    // records in the first slab
constexpr int32_t slab_most = 1 << 20; // records in the largest slab
constexpr int max_slabs = 256;         // enough for over 250 million lines

Slab* slabs[max_slabs]; // the slabs in use, in no order
int slab_count = 0;
Slab* alloc_hint = nullptr; // the slab the last record came from
Slab* free_hint = nullptr;  // the slab the last released record went to

int32_t file_lines = 0; // records whose text lies in file_block

// Each new slab holds as many records as all the others together, so a
// long load makes few of them.
Slab* add_slab() {
    if (slab_count == max_slabs) return nullptr;
    std::size_t held = 0;
    for (int i = 0; i < slab_count; i++)
        held += static_cast<std::size_t>(slabs[i]->count);
    const int32_t count = static_cast<int32_t>(
        held < slab_first ? slab_first : (held > slab_most ? slab_most : held));
    void* block = mem_alloc(sizeof(Slab) + static_cast<std::size_t>(count) * sizeof(Line));
    if (block == nullptr) return nullptr;
    Slab* s = new (block) Slab{};
    s->count = count;
    slabs[slab_count++] = s;
    return s;
}

void drop_slab(Slab* s) {
    for (int i = 0; i < slab_count; i++)
        if (slabs[i] == s) {
            slabs[i] = slabs[--slab_count];
            break;
        }
    if (alloc_hint == s) alloc_hint = nullptr;
    if (free_hint == s) free_hint = nullptr;
    s->~Slab();
    mem_free(s);
}

bool has_room(const Slab* s) {
    return s != nullptr && (s->free != nullptr || s->used < s->count);
}

Slab* slab_with_room() {
    if (has_room(alloc_hint)) return alloc_hint;
    for (int i = 0; i < slab_count; i++)
        if (has_room(slabs[i])) return slabs[i];
    return add_slab();
}

Slab* slab_of(const Line* p) {
    if (free_hint != nullptr && free_hint->holds(p)) return free_hint;
    for (int i = 0; i < slab_count; i++)
        if (slabs[i]->holds(p)) return slabs[i];
    return nullptr;
}

void release_file_block() {
    mem_free(file_block.data);
    file_block = FileBytes{};
    file_lines = 0;
}

// Lets go of the line's text: an own block is freed; one in the file's block
// counts one line fewer there.
void release_text(Line* p) {
    if (p->in_file) {
        p->in_file = 0;
        if (--file_lines == 0) release_file_block();
    } else {
        mem_free(p->text);
    }
    p->text = nullptr;
}

} // namespace

Line* new_line_rec() {
    Slab* s = slab_with_room();
    if (s == nullptr) return nullptr;
    alloc_hint = s;
    Line* rec = s->free;
    if (rec != nullptr)
        s->free = rec->next;
    else
        rec = s->records() + s->used++;
    s->live++;
    return new (rec) Line{};
}

int link_after(Line* p, Line* q) {
    if (p == nullptr) return -1;
    q->prev = p;
    q->next = p->next;
    if (p->next != nullptr) p->next->prev = q;
    p->next = q;
    if (p == line_tail) line_tail = q;
    return 0;
}

int unlink_line(Line* p) {
    if (p == line_tail) line_tail = p->prev;
    if (p->prev != nullptr) p->prev->next = p->next;
    if (p->next != nullptr) p->next->prev = p->prev;
    p->prev = nullptr;
    p->next = nullptr;
    return 0;
}

// Releases a record that is linked nowhere, with its blocks; its slab goes
// back with the last of its records.
static void release_record(Line* p) {
    release_text(p);
    kept_drop(p);
    Slab* s = slab_of(p);
    if (s == nullptr) return;
    free_hint = s;
    p->next = s->free;
    s->free = p;
    if (--s->live == 0) drop_slab(s);
}

int free_line(Line* p) {
    if (p == nullptr) return -1;
    if (p->prev != nullptr || p->next != nullptr) unlink_line(p);
    release_record(p);
    return 0;
}

int free_lines(Line* p) {
    if (p == nullptr) return -1;
    while (p != nullptr) {
        Line* next = p->next;
        free_line(p);
        p = next;
    }
    return 0;
}

Line* nth_line(int32_t n) {
    if (n < 0 || n > line_count) return nullptr;
    Line* p = line_head;
    for (int32_t i = 0; i < n && p != nullptr; i++)
        p = p->next;
    return p;
}

bool alloc_blocks(LineBlocks& b, int32_t n) {
    const std::size_t size = static_cast<std::size_t>(n) + 1;
    b.text = static_cast<char*>(mem_alloc(size));
    return b.text != nullptr;
}

void install_blocks(Line* line, LineBlocks& b, int32_t n) {
    b.text[n] = '\0';
    release_text(line);
    line->text = b.text;
    line->len = n;
}

Line* make_line(const char* text, int32_t n) {
    Line* rec = new_line_rec();
    if (rec == nullptr) return nullptr;
    LineBlocks b;
    if (!alloc_blocks(b, n)) {
        release_record(rec);
        return nullptr;
    }
    if (n > 0) std::memcpy(b.text, text, static_cast<std::size_t>(n));
    install_blocks(rec, b, n);
    return rec;
}

// ---- Reading a file ----

// Grows the block to hold at least `want` bytes; false when memory ran out.
static bool grow_bytes(FileBytes& fb, std::size_t& cap, std::size_t want) {
    std::size_t new_cap = cap ? cap : 65536;
    while (new_cap < want)
        new_cap *= 2;
    char* block = static_cast<char*>(mem_alloc(new_cap));
    if (block == nullptr) return false;
    if (fb.size > 0) std::memcpy(block, fb.data, fb.size);
    mem_free(fb.data);
    fb.data = block;
    cap = new_cap;
    return true;
}

// Reads a regular file whole. On a read error after some bytes, those bytes
// are kept and the result is unreadable.
static ReadResult read_whole(const std::string& name, FileBytes& fb) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return (errno == ENOENT || errno == ENOTDIR) ? ReadResult::missing : ReadResult::unreadable;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ReadResult::unreadable;
    }
    std::size_t cap = 0;
    ReadResult result = ReadResult::ok;
    // One byte beyond the stated size, so the end is seen without a regrowth.
    if (!grow_bytes(fb, cap, static_cast<std::size_t>(st.st_size) + 1))
        result = ReadResult::no_memory;
    while (result == ReadResult::ok) {
        if (fb.size == cap && !grow_bytes(fb, cap, cap * 2)) {
            result = ReadResult::no_memory;
            break;
        }
        ssize_t got = ::read(fd, fb.data + fb.size, cap - fb.size);
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            result = ReadResult::unreadable;
            break;
        }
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

// Cuts the block into lines at its line feeds, links them after `after`
// and ends each in place with '\0' (the block holds a byte past `size` for a
// last line without a line end). While every break so far is CR LF the CR
// is cut off too; the first bare line feed puts those CRs back. False when
// memory ran out (the lines made so far stay linked).
static bool split_into_lines(char* data, std::size_t size, Line* after, int32_t& count) {
    char* const end = data + size;
    char* p = data;
    Line* at = after;
    bool crlf = true;
    bool breaks = false;
    while (p < end) {
        char* nl = static_cast<char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        char* stop = nl ? nl : end;
        if (nl && crlf && (nl == data || nl[-1] != '\r')) {
            crlf = false;
            for (Line* l = after->next; l != nullptr; l = l->next)
                l->text[l->len++] = '\r';
        }
        if (nl) breaks = true;
        if (nl && crlf) stop--;
        Line* rec = new_line_rec();
        if (rec == nullptr) return false;
        *stop = '\0';
        if (nl) *nl = '\0';
        rec->text = p;
        rec->len = static_cast<int32_t>(stop - p);
        rec->in_file = 1;
        file_lines++;
        link_after(at, rec);
        at = rec;
        count++;
        p = nl ? nl + 1 : end;
    }
    crlf_file = crlf && breaks ? 1 : 0;
    return true;
}

int32_t load_file(const std::string& name, Line* after) {
    if (file_lines > 0) return 0; // lines of an earlier load still hold its block
    history_clear();              // a loaded document starts a new history, without a block
    block_clear();
    crlf_file = 0;
    load_error = 0;
    line_tail = after;
    FileBytes fb;
    ReadResult read = name.empty() ? ReadResult::missing : read_whole(name, fb);
    int32_t count = 0;
    bool memory_ok = read != ReadResult::no_memory;
    if (memory_ok && fb.size > 0) {
        // The file's bytes become the lines' text where they lie.
        file_block = fb;
        fb = FileBytes{};
        memory_ok = split_into_lines(file_block.data, file_block.size, after, count);
    }
    mem_free(fb.data);
    if (file_lines == 0) release_file_block();
    if (memory_ok && count == 0) {
        Line* rec = make_line("", 0);
        memory_ok = rec != nullptr;
        if (memory_ok) link_after(after, rec);
        count = 1;
    }
    if (!memory_ok) {
        if (after->next != nullptr) free_lines(after->next);
        line_tail = after;
        crlf_file = 0;
        return 0;
    }
    load_error = read == ReadResult::unreadable ? 1 : 0;
    first_line = after->next;
    return count;
}

ReadResult read_text(const std::string& name, FileBytes& fb) {
    ReadResult read = name.empty() ? ReadResult::missing : read_whole(name, fb);
    if (read != ReadResult::ok || !all_breaks_crlf(fb.data, fb.size)) return read;
    // Every line feed follows a carriage return: the pairs become '\n'.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < fb.size; i++)
        if (!(fb.data[i] == '\r' && i + 1 < fb.size && fb.data[i + 1] == '\n'))
            fb.data[kept++] = fb.data[i];
    fb.size = kept;
    return read;
}

void store_reset() {
    while (slab_count > 0)
        drop_slab(slabs[0]);
    release_file_block();
    line_head = nullptr;
    line_tail = nullptr;
    line_count = 0;
    first_line = nullptr;
    file_name.clear();
    crlf_file = 0;
    load_error = 0;
    kept_reset();
    hold_codes = nullptr;
}
